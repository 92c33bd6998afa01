#pragma once
// The DOS part of the structure report: the overview of the DOS header and stub regions, the
// 19 fields of IMAGE_DOS_HEADER, and the stub with its valid part and a DOS-runnable listing.

#include <cstdint>
#include <string>

#include "core/image/ImageFile.h"

namespace vantle {

// The 64 bytes at offset 0; bytes the file does not hold are 0.
struct DosHeader {
    uint8_t bytes[64] = {};
    uint16_t Word(unsigned offset) const { return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8); }
    uint32_t e_lfanew() const {
        return uint32_t{bytes[0x3C]} | uint32_t{bytes[0x3D]} << 8 | uint32_t{bytes[0x3E]} << 16 |
               uint32_t{bytes[0x3F]} << 24;
    }
};

DosHeader ReadDosHeader(const ImageFile& file);

void ReportDosRegions(const ImageFile& file, std::string& out);
void ReportDosHeader(const ImageFile& file, std::string& out);
void ReportDosStub(const ImageFile& file, std::string& out);

}  // namespace vantle

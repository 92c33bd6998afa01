#pragma once
// The DOS part of the structure report: the overview of the DOS header and stub regions, the
// 19 fields of IMAGE_DOS_HEADER, and the stub with its valid part and a DOS-runnable listing.

#include <cstdint>
#include <string>

#include "core/image/ImageFile.h"
#include "core/report/HeaderFields.h"
#include "core/report/TextSink.h"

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

// The values of `field` in `header` as the report prints them after "[数据:0x": four upper-case
// digits per word, eight for e_lfanew.
std::string FormatDosHeaderValue(const DosHeader& header, const DosHeaderField& field);

DosHeader ReadDosHeader(const ImageFile& file);

// Length of the DOS stub for an e_lfanew: e_lfanew - 64, or 0 when e_lfanew taken as a signed
// 32-bit number is below 64.
uint32_t DosStubLength(uint32_t lfanew);

// The listing of a file DOS could run: the file's first `length` bytes (fewer when the file
// ends before), 16 to a line, each line opened by "\r\n" and each byte written as "%02X ". The
// fifth byte (the low byte of e_cp) shows as 01 whatever the file holds.
void AppendDosRunnableListing(const ImageFile& file, uint64_t length, std::string& out);

// Each appends its piece of the report to `out`: the overview of the two regions, the header's
// fields, and the stub with its valid part (up to the first '$') and the DOS-runnable listing.
void ReportDosRegions(const ImageFile& file, std::string& out);
void ReportDosHeader(const ImageFile& file, std::string& out);
void ReportDosStub(const ImageFile& file, std::string& out);
// The same text handed to `sink` block by block on the way (see TextBuffer); what is not yet
// handed on is left in `out`.
void ReportDosStub(const ImageFile& file, std::string& out, TextSink& sink);

}  // namespace vantle

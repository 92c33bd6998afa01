#pragma once
// The NT headers part of the structure report: the overview of signature, file header and
// optional header, the PE signature, and IMAGE_FILE_HEADER with its machine description,
// characteristics decomposition and the characteristics reference table.

#include <cstdint>
#include <string>

#include "core/image/ImageFile.h"
#include "core/report/HeaderFields.h"

namespace vantle {

// The 20-byte IMAGE_FILE_HEADER at e_lfanew + 4; bytes the file does not hold are 0.
struct FileHeader {
    uint8_t bytes[20] = {};

    // The little-endian field of `width` bytes at `offset` within the file header.
    uint32_t Field(unsigned offset, unsigned width) const {
        uint32_t value = 0;
        for (unsigned i = width; i-- > 0;) value = value << 8 | bytes[offset + i];
        return value;
    }
    uint16_t Machine() const { return static_cast<uint16_t>(Field(0x00, 2)); }
    uint16_t NumberOfSections() const { return static_cast<uint16_t>(Field(0x02, 2)); }
    uint32_t TimeDateStamp() const { return Field(0x04, 4); }
    uint32_t PointerToSymbolTable() const { return Field(0x08, 4); }
    uint32_t NumberOfSymbols() const { return Field(0x0C, 4); }
    uint16_t SizeOfOptionalHeader() const { return static_cast<uint16_t>(Field(0x10, 2)); }
    uint16_t Characteristics() const { return static_cast<uint16_t>(Field(0x12, 2)); }
};

// Sizes of the whole NT headers (signature, file header, standard optional header).
inline constexpr uint32_t kNtHeaders32Size = 248;
inline constexpr uint32_t kNtHeaders64Size = 264;

// Reads the whole NT headers at e_lfanew (248 or 264 bytes by the bitness) over zeros and
// returns the file header within them.
FileHeader ReadFileHeader(const ImageFile& file);

void ReportNtHeadersRegions(const ImageFile& file, std::string& out);
void ReportSignature(const ImageFile& file, std::string& out);
void ReportFileHeader(const ImageFile& file, std::string& out);

// "[Intel 386.]" for 0x014C, "[未知.]" for 0, "[无法识别.]" for a value the machine table lacks.
std::string DescribeMachine(uint16_t machine);
// The set flags as "100h 2h", grouped by hexadecimal digit from the highest (see the .cpp).
std::string DescribeFileCharacteristics(uint16_t characteristics);
// The fixed reference table of the characteristics flags, with its rule lines and heading.
std::string FileCharacteristicsTable();

}  // namespace vantle

#pragma once
// The NT headers part of the structure report: the overview of signature, file header and
// optional header, the PE signature, and IMAGE_FILE_HEADER with its machine description,
// characteristics decomposition and the characteristics reference table.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/image/ImageFile.h"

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

// What a file header line says after its value bracket, besides its fixed text.
enum class FileHeaderValueNote { None, Machine, TimeStamp, Characteristics };

// One field of IMAGE_FILE_HEADER as the report shows it. The line is: label, offset, width,
// offset expression and value, then `before`, the note the field has (if any), and `after`.
struct FileHeaderField {
    std::string_view name;    // "Machine"
    uint8_t offset;           // from e_lfanew (the signature takes the first four bytes)
    uint8_t width;            // 2 or 4 bytes
    std::string_view label;   // the line's start, up to and including "[地址(RAW):"
    FileHeaderValueNote note;
    std::string_view before;
    std::string_view after;   // line end included
};

inline constexpr std::array<FileHeaderField, 7> kFileHeaderFields{{
    {"Machine", 0x04, 2, "Machine：                    [地址(RAW):", FileHeaderValueNote::Machine, " ",
     " [运行平台(可执行文件的CPU类型,常值为:\"014Ch\").]\r\n"},
    {"NumberOfSections", 0x06, 2, "NumberOfSections：           [地址(RAW):", FileHeaderValueNote::None,
     " [区段/节/块(Section)的数目.]\r\n", ""},
    {"TimeDateStamp", 0x08, 4, "TimeDateStamp：              [地址(RAW):", FileHeaderValueNote::TimeStamp,
     " [文件创建时的时间戳(日历时间为:", ").]\r\n"},
    {"PointerToSymbolTable", 0x0C, 4, "PointerOfSymbolTable：       [地址(RAW):", FileHeaderValueNote::None,
     " [COFF符号指针,指向符号表(用于调试).]\r\n", ""},
    {"NumberOfSymbols", 0x10, 4, "NumberOfSymbols：            [地址(RAW):", FileHeaderValueNote::None,
     " [符号表(即上一字段)中的符号个数(用于调试).]\r\n", ""},
    {"SizeOfOptionalHeader", 0x14, 2, "SizeOfOptionHeader：         [地址(RAW):", FileHeaderValueNote::None,
     " [可选首部长度(可选头大小).在OBJ中,该字段为0;在可执行文件中,是指IMAGE_OPTIONAL_HEADER结构的长度.]\r\n", ""},
    {"Characteristics", 0x16, 2, "Characteristics：            [地址(RAW):", FileHeaderValueNote::Characteristics,
     " [特征值:", "] [文件属性/特性(文件信息标志).]\r\n"},
}};

// The fields tile the 20 bytes of the file header without gap or overlap.
constexpr bool FileHeaderFieldsTileTheHeader() {
    unsigned next = 0x04;
    for (const FileHeaderField& f : kFileHeaderFields) {
        if (f.offset != next || (f.width != 2 && f.width != 4)) return false;
        next += f.width;
    }
    return next == 0x04 + 20;
}
static_assert(FileHeaderFieldsTileTheHeader());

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

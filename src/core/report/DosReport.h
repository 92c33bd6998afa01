#pragma once
// The DOS part of the structure report: the overview of the DOS header and stub regions, the
// 19 fields of IMAGE_DOS_HEADER, and the stub with its valid part and a DOS-runnable listing.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/image/ImageFile.h"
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

// One field of IMAGE_DOS_HEADER as the report shows it. Fields of 2 bytes or more than 4 are
// 16-bit words (shown run together in address order); the one 4-byte field is e_lfanew.
struct DosHeaderField {
    std::string_view name;         // "e_magic", "e_res[4]"
    uint8_t offset;                // from the start of the file
    uint8_t width;                 // in bytes
    std::string_view label;        // the line's start, up to and including "[地址(RAW):"
    std::string_view description;  // the line's end, line end included
};

// The fields in file order.
inline constexpr std::array<DosHeaderField, 19> kDosHeaderFields{{
    {"e_magic", 0x00, 2, "e_magic：    [地址(RAW):",
     " [Magic number.][DOS可执行文件标记\"MZ\"头,定义为\"5A4Dh\",定值.]\r\n"},
    {"e_cblp", 0x02, 2, "e_cblp：     [地址(RAW):", " [Bytes on last page of file.]\r\n"},
    {"e_cp", 0x04, 2, "e_cp：       [地址(RAW):", " [Pages in file.]\r\n"},
    {"e_crlc", 0x06, 2, "e_crlc：     [地址(RAW):", " [Relocations.]\r\n"},
    {"e_cparhdr", 0x08, 2, "e_cparhdr：  [地址(RAW):", " [Size of header in paragraphs.]\r\n"},
    {"e_minalloc", 0x0A, 2, "e_minalloc： [地址(RAW):", " [Minimum extra paragraphs needed.]\r\n"},
    {"e_maxalloc", 0x0C, 2, "e_maxalloc： [地址(RAW):", " [Maximum extra paragraphs needed.]\r\n"},
    {"e_ss", 0x0E, 2, "e_ss：       [地址(RAW):", " [Initial (relative) SS value.]\r\n"},
    {"e_sp", 0x10, 2, "e_sp：       [地址(RAW):", " [Initial SP value.]\r\n"},
    {"e_csum", 0x12, 2, "e_csum：     [地址(RAW):", " [Checksum.]\r\n"},
    {"e_ip", 0x14, 2, "e_ip：       [地址(RAW):", " [Initial IP value.][DOS代码入口IP.]\r\n"},
    {"e_cs", 0x16, 2, "e_cs：       [地址(RAW):", " [Initial (relative) CS value.][DOS代码的入口CS.]\r\n"},
    {"e_lfarlc", 0x18, 2, "e_lfarlc：   [地址(RAW):", " [File address of relocation table.]\r\n"},
    {"e_ovno", 0x1A, 2, "e_ovno：     [地址(RAW):", " [Overlay number.]\r\n"},
    {"e_res[4]", 0x1C, 8, "e_res[4]：   [地址(RAW):", " [Reserved words.]\r\n"},
    {"e_oemid", 0x24, 2, "e_oemid：    [地址(RAW):", " [OEM identifier (for e_oeminfo).]\r\n"},
    {"e_oeminfo", 0x26, 2, "e_oeminfo：  [地址(RAW):", " [OEM information; e_oemid specific.]\r\n"},
    {"e_res2[10]", 0x28, 20, "e_res2[10]： [地址(RAW):", " [Reserved words.] [长度为\"20\".]\r\n"},
    {"e_lfanew", 0x3C, 4, "e_lfanew：   [地址(RAW):",
     " [偏移量:0x3C] [File address of new exe header.][PE文件头地址.]\r\n"},
}};

// The fields tile the 64 bytes of the header without gap or overlap.
constexpr bool DosHeaderFieldsTileTheHeader() {
    unsigned next = 0;
    for (const DosHeaderField& f : kDosHeaderFields) {
        if (f.offset != next) return false;
        next += f.width;
    }
    return next == 64;
}
static_assert(DosHeaderFieldsTileTheHeader());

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

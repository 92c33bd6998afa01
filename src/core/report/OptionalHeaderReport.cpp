/*
 * Writes the optional header part of the report. ReportOptionalHeader picks the 32-bit or 64-bit
 * reader by the image's bitness, and both forms feed one template. That template walks the shared
 * field table, taking each row's place for its form. Each field line shows its raw address, width,
 * offset from e_lfanew and value. The data directory range is then written twice around its
 * heading before ReportDataDirectories lists the entries.
 */
#include "core/report/OptionalHeaderReport.h"

#include "core/image/ImageReader.h"
#include "core/image/TextFormat.h"
#include "core/report/DataDirectoryReport.h"

namespace vantle {

namespace {

// Offset of the optional header from e_lfanew.
constexpr uint32_t kOptionalHeaderStart = 0x18;
// 16 entries of 8 bytes, 128 bytes, which matches the fixed "80h" length written beside each
// directory range.
constexpr uint32_t kDirectoryLength = 16 * 8;

void AppendValue(std::string& out, unsigned width, uint64_t value) {
    // Narrow values are padded with blanks so that the closing brackets line up.
    out += "0x";
    out += FieldText(width, value);
    switch (width) {
        case 1: out += "      ]"; break;
        case 2: out += "    ]"; break;
        default: out += "]"; break;
    }
}

void AppendDirectoryRange(std::string& out, uint32_t first) {
    // For example, first = 0x178 gives the range 0x00000178 - 0x000001f7.
    AppendFormat(out, "[地址(RAW)范围:0x%08x - 0x%08x] [长度:80h] ", first, first + kDirectoryLength - 1);
    out += "[数据目录表(16项,每个成员占8字节).]\r\n";
}

template <typename Header>
void ReportForm(const ImageFile& file, const Header& header, std::string& out) {
    // The form is told apart by the header type's size constant, not by reading the file again.
    constexpr bool is64 = Header::kSize == kOptionalHeader64Size;
    uint32_t lfanew = GetNtHeadersOffset(file);

    out += kRule;
    out += is64 ? "IMAGE_OPTIONAL_HEADER64 (可选映像头)结构如下：\r\n\r\n"
                : "IMAGE_OPTIONAL_HEADER32 (可选映像头)结构如下：\r\n\r\n";
    for (const OptionalHeaderField& row : kOptionalHeaderFields) {
        const FieldPlace& place = is64 ? row.place64 : row.place32;
        unsigned offset = place.offset;
        unsigned width = place.width;
        // A width of 0 marks a row that this form lacks, and that row gets no line.
        if (width == 0) continue;
        // For example, field offset 0x10 becomes 0x28 and is printed as e_lfanew+0x28.
        uint32_t relative = kOptionalHeaderStart + offset;
        out += row.reportLabel;
        AppendFormat(out, "[地址(RAW):0x%08x] [长度:%02xh] [偏移量:e_lfanew+0x%02X] [数据:", lfanew + relative, width,
                     relative);
        AppendValue(out, width, header.Field(offset, width));
        // Any row with an empty note gets the subsystem description, so only the subsystem row may
        // leave its note empty.
        if (!row.reportNote.empty()) {
            out += row.reportNote;
        } else {
            out += " [子系统:";
            out += DescribeSubsystem(header.Subsystem());
            out += ".]";
        }
        out += "\r\n";
    }

    uint32_t directory = lfanew + kOptionalHeaderStart + static_cast<uint32_t>(Header::kDataDirectoryOffset);
    out += "DataDirectory：              ";
    AppendDirectoryRange(out, directory);
    out += kRule;
    out += "IMAGE_DATA_DIRECTORY (数据目录表)结构如下：\r\n\r\n";
    AppendDirectoryRange(out, directory);
    ReportDataDirectories(file, is64 ? 16 : 0, header.DataDirectories(), out);
    out += kRule;
}

}  // namespace

void ReportOptionalHeader(const ImageFile& file, std::string& out) {
    // Any bitness other than 32 takes the 64-bit form.
    if (GetImageBitness(file) == 32) ReportOptionalHeader32(file, out);
    else ReportOptionalHeader64(file, out);
}

void ReportOptionalHeader32(const ImageFile& file, std::string& out) {
    ReportForm(file, ReadOptionalHeader32(file), out);
}

void ReportOptionalHeader64(const ImageFile& file, std::string& out) {
    ReportForm(file, ReadOptionalHeader64(file), out);
}

}  // namespace vantle

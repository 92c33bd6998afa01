#include "core/report/NtHeadersReport.h"

#include <cstddef>

#include "core/image/ImageReader.h"
#include "core/image/TextFormat.h"
#include "core/image/ValueFormat.h"
#include "core/report/FileHeaderTables.h"

namespace vantle {

FileHeader ReadFileHeader(const ImageFile& file) {
    uint32_t lfanew = GetNtHeadersOffset(file);
    size_t size = GetImageBitness(file) == 64 ? kNtHeaders64Size : kNtHeaders32Size;
    uint8_t nt[kNtHeaders64Size] = {};
    file.ReadAt(lfanew, nt, size);
    FileHeader header;
    for (size_t i = 0; i < sizeof header.bytes; ++i) header.bytes[i] = nt[4 + i];
    return header;
}

void ReportNtHeadersRegions(const ImageFile& file, std::string& out) {
    uint32_t lfanew = GetNtHeadersOffset(file);
    bool is64 = GetImageBitness(file) == 64;
    uint32_t optionalSize = GetReadableOptionalHeaderSize(file);
    out += kBanner;
    out += is64 ? "IMAGE_NT_HEADERS64" : "IMAGE_NT_HEADERS32";
    out += " (PE文件头)结构说明：\r\n\r\n";
    // Offsets are 32-bit and wrap around, as everywhere in the report.
    AppendFormat(out, "Signature：                  [地址(RAW)范围:0x%08x - 0x%08x]", lfanew, lfanew + 3);
    out += " [长度:04h] [PE文件标志(\"PE\",0,0),长度为\"4\".]\r\n";
    AppendFormat(out, "FileHeader：                 [地址(RAW)范围:0x%08x - 0x%08x]", lfanew + 4, lfanew + 23);
    out += " [长度:14h] [IMAGE_FILE_HEADER结构,长度为\"20\".]\r\n";
    AppendFormat(out, "OptionalHeader：             [地址(RAW)范围:0x%08x - 0x%08x] [长度:%02xh] ", lfanew + 24,
                 lfanew + 23 + optionalSize, optionalSize);
    out += is64 ? "[IMAGE_OPTIONAL_HEADER64结构,默认长度为\"f0h\"(240).]\r\n"
                : "[IMAGE_OPTIONAL_HEADER32结构,默认长度为\"e0h\"(224).]\r\n";
    out += kBanner;
}

void ReportSignature(const ImageFile& file, std::string& out) {
    uint32_t lfanew = GetNtHeadersOffset(file);
    uint32_t signature = file.Read32(lfanew);
    out += kRule;
    out += "PE文件标志 (\"PE\",0,0)签字如下：\r\n\r\n";
    AppendFormat(out, "Signature：                  [地址(RAW):0x%08x] [长度:04h] [偏移量:e_lfanew+0x00] [数据:0x%08X]",
                 lfanew, signature);
    out += " [PE文件标志(\"PE\",0,0),值总为\"00004550h\".]\r\n";
}

void ReportFileHeader(const ImageFile& file, std::string& out) {
    uint32_t lfanew = GetNtHeadersOffset(file);
    FileHeader header = ReadFileHeader(file);
    out += kRule;
    out += "IMAGE_FILE_HEADER (映像文件头)结构如下：\r\n\r\n";
    for (const FileHeaderField& field : kFileHeaderFields) {
        uint32_t value = header.Field(field.offset - 4u, field.width);
        out += field.label;
        AppendFormat(out, "0x%08x] [长度:%02xh] [偏移量:e_lfanew+0x%02X] [数据:", lfanew + field.offset,
                     unsigned{field.width}, unsigned{field.offset});
        // 16-bit values are padded so their closing bracket lines up with the 32-bit ones.
        out += "0x";
        out += FieldText(field.width, value);
        out += field.width == 2 ? "    ]" : "]";
        out += field.before;
        switch (field.note) {
            case FileHeaderValueNote::None:
                break;
            case FileHeaderValueNote::Machine:
                out += DescribeMachine(static_cast<uint16_t>(value));
                break;
            case FileHeaderValueNote::TimeStamp:
                // TimeDateStamp is the same 32 bits as a signed count of seconds.
                out += FormatTimeStamp(static_cast<int32_t>(value));
                break;
            case FileHeaderValueNote::Characteristics:
                out += DescribeFileCharacteristics(static_cast<uint16_t>(value));
                break;
        }
        out += field.after;
    }
    out += FileCharacteristicsTable();
}

std::string DescribeMachine(uint16_t machine) {
    auto at = FindMachine(machine);
    return std::string(at ? kMachineTable[*at].description : kUnrecognisedMachine);
}

// The value is taken one hexadecimal digit (group of four bits) at a time, from the highest.
// A group that is 0 says nothing; any other group lists its set flags in ascending order, each
// as its value in hexadecimal with 'h', one blank apart, and is followed by one blank unless it
// is the lowest group. In the group of bits 4-7 a set bit 0x40 empties the group's text.
std::string DescribeFileCharacteristics(uint16_t characteristics) {
    std::string text;
    for (int group = 3; group >= 0; --group) {
        unsigned shift = 4u * static_cast<unsigned>(group);
        uint32_t groupMask = 0xFu << shift;
        if ((characteristics & groupMask) == 0) continue;
        bool hidden = group == 1 && (characteristics & kCharacteristicsHidingBit) != 0;
        if (!hidden) {
            bool first = true;
            for (const FileCharacteristicEntry& flag : kFileCharacteristicsTable) {
                if ((flag.value & groupMask) == 0 || (characteristics & flag.value) == 0) continue;
                if (!first) text += ' ';
                AppendFormat(text, "%Xh", unsigned{flag.value});
                first = false;
            }
        }
        if (group > 0) text += ' ';
    }
    return text;
}

std::string FileCharacteristicsTable() {
    std::string text;
    text += kRule;
    text += kShortRule;
    text += "文件属性 特征值对照表：\r\n\r\n";
    for (const FileCharacteristicEntry& flag : kFileCharacteristicsTable) text += flag.tableLine;
    text += kShortRule;
    return text;
}

}  // namespace vantle

#include "core/report/FileSummary.h"

#include <cinttypes>

#include "core/image/FileStatus.h"
#include "core/image/ImageReader.h"
#include "core/image/OptionalHeader.h"
#include "core/image/TextFormat.h"
#include "core/image/ValueFormat.h"
#include "core/report/OptionalHeaderReport.h"

namespace vantle {

namespace {

// Linker version bytes and Subsystem lie at the same offsets in both layouts.
struct SummaryFields {
    uint8_t majorLinker;
    uint8_t minorLinker;
    uint16_t subsystem;
};

template <typename Header>
SummaryFields FieldsOf(const Header& header) {
    return {header.MajorLinkerVersion(), header.MinorLinkerVersion(), header.Subsystem()};
}

SummaryFields ReadSummaryFields(const ImageFile& file) {
    if (GetImageBitness(file) == 32) return FieldsOf(ReadOptionalHeader32(file));
    return FieldsOf(ReadOptionalHeader64(file));
}

}  // namespace

std::string FormatFileSummary(const ImageFile& file, const std::string& path, const SectionList& sections) {
    // The size and times of the file at the path. Should its status be unreadable (the file
    // vanished after it was opened), the size is that of the image just read and the times
    // are unknown, which reads as meaningless.
    FileStatus status;
    status.size = file.Size();
    status.creationTime = status.lastWriteTime = status.lastAccessTime = -1;
    if (auto found = GetFileStatus(path)) status = *found;

    uint32_t rva = GetEntryPointRva(file);
    Translation entry = RvaToRaw(rva, sections, file);

    std::string text;
    text += "是否PE文件    ：是\r\n";
    AppendFormat(text, "文件大小      ：%" PRIu64 " 字节\r\n", status.size);
    text += "创建时间      ：" + FormatTimeStamp(ToTimeStamp32(status.creationTime)) + "\r\n";
    text += "修改时间      ：" + FormatTimeStamp(ToTimeStamp32(status.lastWriteTime)) + "\r\n";
    text += "访问时间      ：" + FormatTimeStamp(ToTimeStamp32(status.lastAccessTime)) + "\r\n";
    AppendFormat(text, "运行平台      ：Win%d 位\r\n", GetImageBitness(file));
    AppendFormat(text, "PE文件头地址  ：0x%08X\r\n", GetNtHeadersOffset(file));
    // A PE32+ image's base in all its sixteen digits (bases above 4 GiB are common there).
    if (GetImageBitness(file) == 64)
        AppendFormat(text, "基地址        ：0x%016" PRIX64 "\r\n", GetFullImageBase(file));
    else
        AppendFormat(text, "基地址        ：0x%08X\r\n", GetImageBase(file));
    AppendFormat(text, "入口点EP(RVA) ：0x%08X\r\n", rva);
    AppendFormat(text, "入口点OEP(RAW)：0x%08X\r\n", entry.value);
    text += "入口点EP所在节：" + entry.label + "\r\n";
    // The offset is taken as a signed value: the out-of-image mark reads as no byte at all.
    text += "入口点EP首字节：" + FormatBytesAt(file, static_cast<int32_t>(entry.value), 8) + "\r\n";
    AppendFormat(text, "区段数目      ：%d 个\r\n", GetNumberOfSections(file));
    text += "链接器版本信息：" + FormatLinkerVersion(file) + "\r\n";
    text += "子系统        ：" + FormatSubsystem(file);
    return text;
}

std::string FormatLinkerVersion(const ImageFile& file) {
    SummaryFields fields = ReadSummaryFields(file);
    return Format("%d.%d", fields.majorLinker, fields.minorLinker);
}

std::string FormatSubsystem(const ImageFile& file) { return DescribeSubsystem(ReadSummaryFields(file).subsystem); }

}  // namespace vantle

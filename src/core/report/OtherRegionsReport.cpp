#include "core/report/OtherRegionsReport.h"

#include <cstring>
#include <string_view>

#include "core/image/Gbk.h"
#include "core/image/ImageReader.h"
#include "core/image/TextFormat.h"
#include "core/report/HexText.h"

namespace vantle {

namespace {

constexpr char kRegionLead[] = "[地址(RAW)范围:0x";
constexpr char kRegionMiddle[] = " - 0x";
constexpr char kRegionLength[] = "] [长度:";
constexpr char kRegionEnd[] = "h]\r\n";
constexpr char kHeading[] = "OTHERS (其余部分|剩余部分)结构说明：\r\n\r\n";
constexpr char kPaddingHeading[] = "填充(目的:对齐|补齐)用的空白数据(常为:\"00 00 00 ......\"):\r\n";
constexpr char kNameLead[] = "名称:\"";
constexpr char kNameEnd[] = "\",";
constexpr char kNumberLead[] = "第[";
constexpr char kNumberEnd[] = "]个段(块表|区段|节表):\r\n";
constexpr char kAppendedHeading[] = "附加数据:\r\n";
constexpr char kNoAppendedData[] = "该PE文件无附加数据.\r\n";
constexpr char kClosing[] = "结束:整个文件的结构解析完毕!!\r\n";

constexpr size_t Length(std::string_view text) { return text.size(); }

// Longest region line: both offsets and an eight-digit length.
constexpr size_t kMaxRegionLine =
    Length(kRegionLead) + 8 + Length(kRegionMiddle) + 8 + Length(kRegionLength) + 8 + Length(kRegionEnd);
// Longest entry: a name of 8 bytes (at most 3 UTF-8 bytes each), a number (five digits for the
// most sections a table holds, ten for any 32-bit value), the region line and the short rule.
constexpr size_t kMaxEntry = Length(kNameLead) + 8 * 3 + Length(kNameEnd) + Length(kNumberLead) + 10 +
                             Length(kNumberEnd) + kMaxRegionLine + Length(kShortRule);

using Line = hextext::Piece<kMaxEntry>;

void PutRegionLine(Line& line, uint32_t first, uint32_t last, uint32_t length) {
    line.Put(kRegionLead);
    line.PutHex(first, 8, hextext::kLower);
    line.Put(kRegionMiddle);
    line.PutHex(last, 8, hextext::kLower);
    line.Put(kRegionLength);
    line.PutHex(length, hextext::kLower);
    line.Put(kRegionEnd);
}

// One section's entry: "名称:"%s",第[%d]个段(块表|区段|节表):\r\n" with the name bytes up to the
// first zero, at most eight, and the one-based number; then the region line and a short rule.
void AppendEntry(std::string& out, const SectionEntry& entry, size_t number, uint32_t first, uint32_t last,
                 uint32_t length) {
    const uint8_t* name = entry.Name();
    size_t nameLength = 0;
    bool printable = true;
    while (nameLength < 8 && name[nameLength] != 0) {
        if (name[nameLength] < 0x20 || name[nameLength] >= 0x7F) printable = false;
        ++nameLength;
    }
    std::string_view raw(reinterpret_cast<const char*>(name), nameLength);
    Line line;
    line.Put(kNameLead);
    if (printable) line.Put(raw);  // reads the same in both encodings
    else line.Advance(GbkToUtf8At(raw, line.Cursor()));
    line.Put(kNameEnd);
    line.Put(kNumberLead);
    line.PutDecimal(static_cast<uint32_t>(number));
    line.Put(kNumberEnd);
    PutRegionLine(line, first, last, length);
    line.Put(kShortRule);
    line.AppendTo(out);
}

}  // namespace

void AppendRegionLine(std::string& out, uint32_t first, uint32_t last, uint32_t length) {
    Line line;
    PutRegionLine(line, first, last, length);
    line.AppendTo(out);
}

namespace {

void ReportOtherRegions(const ImageFile& file, const SectionList& sections, TextBuffer buffer) {
    std::string& out = buffer.text;
    const auto& entries = sections.Records();
    if (buffer.sink == nullptr) out.reserve(out.size() + OtherRegionsReportSizeBound(entries.size()));

    // Offsets and lengths are 32-bit with wrap-around; the comparisons with the end of the file
    // use its true size.
    const uint64_t trueSize = static_cast<uint64_t>(GetLastByteOffset(file) + 1);
    const uint32_t fileSize = static_cast<uint32_t>(trueSize);
    const uint32_t last = fileSize - 1;
    const uint32_t tableEnd = sections.GetSectionTableEnd();

    out += kBanner;
    out += kHeading;
    AppendRegionLine(out, tableEnd, last, fileSize - tableEnd);
    out += kBanner;
    out += kRule;

    // Padding between the section table and the first section's data; without sections there
    // is no first section's data to reach, so the heading stands alone.
    out += kPaddingHeading;
    if (!entries.empty()) {
        uint32_t first = entries.front().PointerToRawData();
        AppendRegionLine(out, tableEnd, first - 1, first - tableEnd);
    }
    out += kRule;
    out += kShortRule;

    // Each section but the last runs to the next one's data, in list order, unsorted.
    for (size_t i = 0; i + 1 < entries.size(); ++i) {
        uint32_t from = entries[i].PointerToRawData();
        uint32_t to = entries[i + 1].PointerToRawData();
        AppendEntry(out, entries[i], i + 1, from, to - 1, to - from);
        buffer.PassOnWhenFull();
    }

    // The last section runs to the end of its aligned raw data, but not past the file's end.
    uint32_t dataEnd = tableEnd;
    if (!entries.empty()) {
        const SectionEntry& lastEntry = entries.back();
        uint32_t from = lastEntry.PointerToRawData();
        uint32_t sectionEnd = from + AlignUp(lastEntry.SizeOfRawData(), false, file);
        if (sectionEnd > trueSize) sectionEnd = fileSize;
        AppendEntry(out, lastEntry, entries.size(), from, sectionEnd - 1, sectionEnd - from);
        dataEnd = sectionEnd;
    }

    out += kRule;
    out += kAppendedHeading;
    if (dataEnd < trueSize) AppendRegionLine(out, dataEnd, last, fileSize - dataEnd);
    else out += kNoAppendedData;
    out += kRule;
    out += kBanner;
    out += kClosing;
    out += kBannerNoEol;
}

}  // namespace

void ReportOtherRegions(const ImageFile& file, const SectionList& sections, std::string& out) {
    ReportOtherRegions(file, sections, TextBuffer{out});
}

void ReportOtherRegions(const ImageFile& file, const SectionList& sections, std::string& out, TextSink& sink) {
    ReportOtherRegions(file, sections, TextBuffer{out, &sink});
}

size_t OtherRegionsReportSizeBound(size_t count) {
    constexpr size_t fixed = 3 * Length(kBanner) + 4 * Length(kRule) + Length(kShortRule) + Length(kHeading) +
                             Length(kPaddingHeading) + 3 * kMaxRegionLine + Length(kAppendedHeading) +
                             Length(kNoAppendedData) + Length(kClosing) + Length(kBannerNoEol);
    return fixed + count * kMaxEntry;
}

}  // namespace vantle

#include "core/report/SectionHeadersReport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/image/Gbk.h"
#include "core/image/ImageReader.h"
#include "core/image/TextFormat.h"
#include "core/image/ValueFormat.h"
#include "core/report/HexText.h"

namespace vantle {

namespace {

constexpr char kColumnHeading[] = "        [成员]          [地址(RAW)]    [数据:RVA]\t         [说明]\r\n";
constexpr char kNameLead[] = "Name：                   0x";
constexpr char kNameTail[] = "[名称,长度:8位(16字节)的ASCII码.]\r\n";
constexpr char kCharacteristicsEnd[] = "]\r\n";
constexpr char kOutOfOrder[] = "*IMAGE_SECTION_HEADER(块表|区段|节表)结构异常,所列数据仅供参考.\r\n";

// The name column: the name, "]" and blanks up to this width. The width counts the name's bytes
// in the file (code page 936), which are also the columns it takes on screen.
constexpr size_t kNameColumnWidth = 12;
// A name of 8 bytes decodes to at most 8 characters of 3 UTF-8 bytes each.
constexpr size_t kMaxNameUtf8 = 8 * 3;

// A header's block is put together on the stack and appended in one go; the template checks
// that its longest block fits.
constexpr size_t kBlockCapacity = 2048;
using Block = hextext::Piece<kBlockCapacity>;

// The text one group of four bits contributes, for the group's bits in place (`bits`, already
// masked); `group` counts from 0 for the lowest four bits.
void AppendCharacteristicsGroup(std::string& out, int group, uint32_t bits) {
    if (bits == 0) return;
    const uint32_t mask = 0xFu << (4 * group);
    if (mask == kSectionAlignMask) {
        // The alignment field: its value in place.
        char digits[8];
        hextext::WriteHex(digits, bits, 8, hextext::kUpper);
        out.append(digits, 8);
        out += "h ";
        return;
    }
    // A set bit without a name empties the group's text; the zeros in front make the group's
    // first value eight digits wide.
    if ((bits & ~kNamedSectionBits) == 0) {
        out.append(static_cast<size_t>(7 - group), '0');
        bool first = true;
        for (int b = 0; b < 4; ++b) {
            uint32_t bit = 1u << (4 * group + b);
            if ((bits & bit) == 0) continue;
            if (!first) out += ' ';
            first = false;
            hextext::AppendHex(out, bit, hextext::kUpper);
            out += 'h';
        }
    }
    // The lowest group gets no blank, and only its value 8 has a text.
    if (group > 0) out += ' ';
}

// The text of every group for every value of its four bits, made once: a section table may
// hold 65535 headers.
struct CharacteristicsGroupTexts {
    std::string text[8][16];
    CharacteristicsGroupTexts() {
        for (int group = 0; group < 8; ++group)
            for (uint32_t value = 0; value < 16; ++value)
                AppendCharacteristicsGroup(text[group][value], group, value << (4 * group));
    }
};

const CharacteristicsGroupTexts& GroupTexts() {
    static const CharacteristicsGroupTexts texts;
    return texts;
}

// The nine field lines after the name: the text up to the address digits, the field's place in
// the header, its width in bytes, and the text after its value.
struct FieldRow {
    const char* lead;
    uint8_t fieldOffset;
    uint8_t width;
    const char* tail;
};

constexpr FieldRow kFieldRows[] = {
    {"VirtualSize：            0x", 0x08, 4, "     [V(VS),内存中大小(对齐前的长度).]\r\n"},
    {"VirtualAddress：         0x", 0x0C, 4, "     [V(VO),内存中偏移(该块的RVA).]\r\n"},
    {"SizeOfRawData：          0x", 0x10, 4, "     [R(RS),文件中大小(对齐后的长度).]\r\n"},
    {"PointerToRawData：       0x", 0x14, 4, "     [R(RO),文件中偏移.]\r\n"},
    {"PointerToRelocation：    0x", 0x18, 4, "     [在OBJ文件中使用,重定位的偏移.]\r\n"},
    {"PointerToLinenumbers：   0x", 0x1C, 4, "     [行号表的偏移,提供调试.]\r\n"},
    {"NumberOfRelocations：    0x", 0x20, 2, "         [在OBJ文件中使用,重定位项数目.]\r\n"},
    {"NumberOfLinenumbers：    0x", 0x22, 2, "         [行号表中行号的数目.]\r\n"},
    // The decomposition of the value and "]\r\n" follow.
    {"Characteristics：        0x", 0x24, 4, "     [标志(块属性):"},
};
constexpr size_t kFieldCount = std::size(kFieldRows);
static_assert(kFieldCount == 9);

// A header's block as text with every number zero, and where the numbers go. The block is
// split around the name, the one part whose length varies besides the decomposition.
struct BlockTemplate {
    struct Slot {
        size_t addressAt;  // in `body`: 8 lower-case digits of the field's file offset
        size_t valueAt;    // in `body`: 8 or 4 upper-case digits of the field's value
        uint8_t fieldOffset;
        uint8_t width;
    };
    std::string head;  // column heading and the name line up to the name
    size_t headAddressAt = 0;
    std::string body;  // from the text after the name to the decomposition
    Slot slots[kFieldCount] = {};
    std::string end;   // after the decomposition: "]\r\n" and the short rule
    size_t maxBlockSize = 0;
};

BlockTemplate MakeBlockTemplate() {
    BlockTemplate t;
    t.head = kColumnHeading;
    t.head += kNameLead;
    t.headAddressAt = t.head.size();
    t.head += "00000000     [";

    t.body = kNameTail;
    for (size_t i = 0; i < kFieldCount; ++i) {
        const FieldRow& row = kFieldRows[i];
        BlockTemplate::Slot& slot = t.slots[i];
        slot.fieldOffset = row.fieldOffset;
        slot.width = row.width;
        t.body += row.lead;
        slot.addressAt = t.body.size();
        t.body += "00000000     ";
        slot.valueAt = t.body.size();
        t.body.append(size_t{row.width} * 2, '0');
        t.body += row.tail;
    }
    t.end = kCharacteristicsEnd;
    t.end += kShortRule;

    // The longest text of each group, together.
    size_t longestDecomposition = 0;
    for (const auto& group : GroupTexts().text) {
        size_t longest = 0;
        for (const std::string& text : group) longest = std::max(longest, text.size());
        longestDecomposition += longest;
    }
    t.maxBlockSize = t.head.size() + kMaxNameUtf8 + kNameColumnWidth + t.body.size() + longestDecomposition +
                     t.end.size();
    if (t.maxBlockSize > kBlockCapacity) std::abort();  // the texts above outgrew the block buffer
    return t;
}

const BlockTemplate& Template() {
    static const BlockTemplate t = MakeBlockTemplate();
    return t;
}

bool IsPrintableAscii(std::string_view bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
    return true;
}

// The name as FormatSectionName gives it, then "]" and the blanks of the column.
void PutNameColumn(Block& block, const uint8_t* nameBytes) {
    std::string raw = SectionNameBytes(nameBytes);
    if (IsPrintableAscii(raw)) block.Put(raw);  // reads the same in both encodings
    else block.Advance(GbkToUtf8At(raw, block.Cursor()));
    block.Put(']');
    for (size_t used = raw.size() + 1; used < kNameColumnWidth; ++used) block.Put(' ');
}

// The headers of the table one after another, read a few dozen kilobytes at a time into one
// buffer; headers past the end of the file are all zeros.
class HeaderReader {
public:
    HeaderReader(const ImageFile& file, uint64_t start, size_t count)
        : file_(file), next_(start), left_(count),
          buffer_(std::min(count, kHeadersPerRead) * size_t{kSectionHeaderSize}) {}

    const uint8_t* Next() {
        if (at_ == held_) Refill();
        return buffer_.data() + size_t{kSectionHeaderSize} * at_++;
    }

private:
    static constexpr size_t kHeadersPerRead = 1024;

    void Refill() {
        held_ = std::min(left_, kHeadersPerRead);
        const size_t bytes = held_ * kSectionHeaderSize;
        const size_t got = file_.ReadAt(next_, buffer_.data(), bytes);
        std::memset(buffer_.data() + got, 0, bytes - got);
        next_ += bytes;
        left_ -= held_;
        at_ = 0;
    }

    const ImageFile& file_;
    uint64_t next_;
    size_t left_;
    std::vector<uint8_t> buffer_;
    size_t held_ = 0;
    size_t at_ = 0;
};

SectionEntry EntryFromBytes(const uint8_t* bytes) {
    SectionEntry entry;
    std::memcpy(entry.bytes, bytes, kSectionHeaderSize);
    return entry;
}

// Each header must lie above the one before it; an equal address counts as out of order.
bool IsOutOfOrder(uint32_t index, uint32_t previousAddress, const SectionEntry& header) {
    return index > 0 && previousAddress >= header.VirtualAddress();
}

std::string FixedTail() { return SectionCharacteristicsTable() + CommonSectionsTable() + kRule; }

}  // namespace

void ReportSectionTableRegion(const ImageFile& file, SectionList& sections, std::string& out) {
    uint32_t count = GetNumberOfSections(file);
    uint32_t start = GetSectionTableOffset(file);
    uint32_t length = kSectionHeaderSize * count;
    uint32_t end = start + length;
    out += kBanner;
    out += "IMAGE_SECTION_HEADER (块表|区段|节表)结构说明：\r\n\r\n";
    AppendFormat(out, "[地址(RAW)范围:0x%08x - 0x%08x] ", start, end - 1);
    sections.SetSectionTableEnd(end);
    AppendFormat(out, "[长度:%04xh] ", length);
    AppendFormat(out, "[(块表|区段|节表)数目:0x%04x]\r\n", count);
    out += kBanner;
}

size_t ListableSectionCount(const ImageFile& file) {
    uint64_t count = GetNumberOfSections(file);
    uint64_t start = GetSectionTableOffset(file);
    uint64_t held = start < file.Size() ? (file.Size() - start) / kSectionHeaderSize : 0;
    return static_cast<size_t>(std::min(count, held + 2));
}

namespace {

void ReportSectionHeaders(const ImageFile& file, SectionList& sections, TextBuffer buffer) {
    std::string& out = buffer.text;
    uint32_t start = GetSectionTableOffset(file);
    // Headers beyond this many are never reached (see ListableSectionCount), so neither the
    // table read nor the text is sized by a count the file cannot back.
    const size_t count = ListableSectionCount(file);
    if (buffer.sink == nullptr) out.reserve(out.size() + SectionHeadersReportSizeBound(count));

    out += kRule;
    out += "IMAGE_SECTION_HEADER (块表|区段|节表)结构如下：\r\n\r\n";
    // The table, read a piece at a time; headers past the end of the file are all zeros.
    HeaderReader table(file, start, count);
    sections.SetSectionTableValid(true);
    out += kShortRule;

    sections.Reserve(count);
    uint32_t previousAddress = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* bytes = table.Next();
        SectionEntry header = EntryFromBytes(bytes);
        AppendSectionHeaderBlock(out, start + kSectionHeaderSize * i, header);
        sections.AddSection(bytes);
        if (IsOutOfOrder(i, previousAddress, header)) {
            sections.SetSectionTableValid(false);
            out += kOutOfOrder;
            out += kShortRule;
            break;
        }
        previousAddress = header.VirtualAddress();
        buffer.PassOnWhenFull();
    }
    out += FixedTail();
}

}  // namespace

void ReportSectionHeaders(const ImageFile& file, SectionList& sections, std::string& out) {
    ReportSectionHeaders(file, sections, TextBuffer{out});
}

void ReportSectionHeaders(const ImageFile& file, SectionList& sections, std::string& out, TextSink& sink) {
    ReportSectionHeaders(file, sections, TextBuffer{out, &sink});
}

void CollectSectionHeaders(const ImageFile& file, SectionList& sections) {
    sections.SetSectionTableEnd(GetSectionTableOffset(file) + kSectionHeaderSize * GetNumberOfSections(file));
    const size_t count = ListableSectionCount(file);
    HeaderReader table(file, GetSectionTableOffset(file), count);
    sections.SetSectionTableValid(true);
    sections.Reserve(count);
    uint32_t previousAddress = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* bytes = table.Next();
        SectionEntry header = EntryFromBytes(bytes);
        sections.AddSection(bytes);
        if (IsOutOfOrder(i, previousAddress, header)) {
            sections.SetSectionTableValid(false);
            break;
        }
        previousAddress = header.VirtualAddress();
    }
}

void AppendSectionCharacteristics(std::string& out, uint32_t characteristics) {
    const CharacteristicsGroupTexts& texts = GroupTexts();
    // Eight groups of four bits, the highest first.
    for (int group = 7; group >= 0; --group) {
        const uint32_t value = (characteristics >> (4 * group)) & 0xF;
        if (value != 0) out += texts.text[group][value];
    }
}

std::string DescribeSectionCharacteristics(uint32_t characteristics) {
    std::string text;
    AppendSectionCharacteristics(text, characteristics);
    return text;
}

std::string SectionCharacteristicsTable() {
    std::string text = kRule;
    text += kShortRule;
    text += "标志(属性块) 常用特征值对照表：\r\n\r\n";
    for (const SectionFlag& flag : kSectionFlags)
        if (flag.tableLine != nullptr) text += flag.tableLine;
    text += kShortRule;
    return text;
}

std::string CommonSectionsTable() {
    std::string text = kShortRule;
    text += "各种常见块(Sections) 的描述：\r\n\r\n";
    text += "[.text]   [指令代码.]\r\n";
    text += "[.data]   [初始化的数据.]\r\n";
    text += "[.idata]  [导入表.]\r\n";
    text += "[.rsrc]   [资源数据.]\r\n";
    text += "[.reloc]  [基地址重定位表.]\r\n";
    text += "[.edata]  [输出表.]\r\n";
    text += "[.tls]    [thread local storage,线程局部存储器.]\r\n";
    text += "[.rdata]  [存放调试目录和说明字符串.]\r\n";
    text += kShortRule;
    return text;
}

void AppendSectionHeaderBlock(std::string& out, uint32_t fileOffset, const SectionEntry& header) {
    const BlockTemplate& t = Template();
    Block block;
    char* const head = block.Cursor();
    block.Put(t.head);
    hextext::WriteHex(head + t.headAddressAt, fileOffset, 8, hextext::kLower);

    PutNameColumn(block, header.Name());

    char* const body = block.Cursor();
    block.Put(t.body);
    for (const BlockTemplate::Slot& slot : t.slots) {
        hextext::WriteHex(body + slot.addressAt, fileOffset + slot.fieldOffset, 8, hextext::kLower);
        if (slot.width == 4)
            hextext::WriteHex(body + slot.valueAt, header.Field32(slot.fieldOffset), 8, hextext::kUpper);
        else
            hextext::WriteHex(body + slot.valueAt, header.Field16(slot.fieldOffset), 4, hextext::kUpper);
    }

    const CharacteristicsGroupTexts& groups = GroupTexts();
    const uint32_t characteristics = header.Characteristics();
    for (int group = 7; group >= 0; --group) {
        const uint32_t value = (characteristics >> (4 * group)) & 0xF;
        if (value != 0) block.Put(groups.text[group][value]);
    }
    block.Put(t.end);
    block.AppendTo(out);
}

void AppendSectionHeaderBlockPrintf(std::string& out, uint32_t fileOffset, const SectionEntry& header) {
    const uint32_t off = fileOffset;
    out += kColumnHeading;
    AppendFormat(out, "Name：                   0x%08x     [", off);
    std::string raw = SectionNameBytes(header.Name());
    int pad = static_cast<int>(kNameColumnWidth) - static_cast<int>(raw.size() + 1);
    AppendFormat(out, "%s]%*s", FormatSectionName(header.Name()).c_str(), pad > 0 ? pad : 0, "");
    out += kNameTail;
    AppendFormat(out, "VirtualSize：            0x%08x     %08X     [V(VS),内存中大小(对齐前的长度).]\r\n",
                 off + 0x08, header.VirtualSize());
    AppendFormat(out, "VirtualAddress：         0x%08x     %08X     [V(VO),内存中偏移(该块的RVA).]\r\n",
                 off + 0x0C, header.VirtualAddress());
    AppendFormat(out, "SizeOfRawData：          0x%08x     %08X     [R(RS),文件中大小(对齐后的长度).]\r\n",
                 off + 0x10, header.SizeOfRawData());
    AppendFormat(out, "PointerToRawData：       0x%08x     %08X     [R(RO),文件中偏移.]\r\n", off + 0x14,
                 header.PointerToRawData());
    AppendFormat(out, "PointerToRelocation：    0x%08x     %08X     [在OBJ文件中使用,重定位的偏移.]\r\n",
                 off + 0x18, header.PointerToRelocations());
    AppendFormat(out, "PointerToLinenumbers：   0x%08x     %08X     [行号表的偏移,提供调试.]\r\n", off + 0x1C,
                 header.PointerToLinenumbers());
    AppendFormat(out, "NumberOfRelocations：    0x%08x     %04X         [在OBJ文件中使用,重定位项数目.]\r\n",
                 off + 0x20, header.NumberOfRelocations());
    AppendFormat(out, "NumberOfLinenumbers：    0x%08x     %04X         [行号表中行号的数目.]\r\n",
                 off + 0x22, header.NumberOfLinenumbers());
    AppendFormat(out, "Characteristics：        0x%08x     %08X     [标志(块属性):%s]\r\n", off + 0x24,
                 header.Characteristics(), DescribeSectionCharacteristics(header.Characteristics()).c_str());
    out += kShortRule;
}

size_t SectionHeadersReportSizeBound(size_t count) {
    static const size_t fixed = std::string_view(kRule).size() +
                                std::string_view("IMAGE_SECTION_HEADER (块表|区段|节表)结构如下：\r\n\r\n").size() +
                                std::string_view(kShortRule).size() + std::string_view(kOutOfOrder).size() +
                                std::string_view(kShortRule).size() + FixedTail().size();
    return fixed + count * Template().maxBlockSize;
}

}  // namespace vantle

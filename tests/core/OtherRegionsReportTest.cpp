#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/image/TextFormat.h"
#include "core/report/OtherRegionsReport.h"
#include "core/report/SectionHeadersReport.h"
#include "core/report/StructureReport.h"
#include "support/PeBuilder.h"
#include "support/ReportLines.h"

namespace vantle {
namespace {

using test::PeBuilder;
using test::kBannerLine;
using test::kRuleLine;
using test::kShortRuleLine;
using test::SplitLines;

constexpr char kPadding[] = "填充(目的:对齐|补齐)用的空白数据(常为:\"00 00 00 ......\"):";

std::array<uint8_t, 40> Header(std::string_view name, uint32_t virtualAddress, uint32_t sizeOfRawData,
                               uint32_t pointerToRawData, uint32_t virtualSize = 0x1000) {
    std::array<uint8_t, 40> h{};
    std::memcpy(h.data(), name.data(), std::min<size_t>(name.size(), 8));
    auto put = [&h](unsigned at, uint32_t v) {
        for (unsigned i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(0x08, virtualSize);
    put(0x0C, virtualAddress);
    put(0x10, sizeOfRawData);
    put(0x14, pointerToRawData);
    return h;
}

// A PE32 image of `size` bytes with FileAlignment `fileAlignment`; the list is given apart, as
// the section header report would have left it, with the table ending at `tableEnd`.
struct Fixture {
    ImageFile file;
    SectionList list;
};

Fixture Make(size_t size, uint32_t tableEnd, std::initializer_list<std::array<uint8_t, 40>> headers,
             uint32_t fileAlignment = 0x200) {
    PeBuilder pe = PeBuilder::Pe32().FileAlignment(fileAlignment);
    pe.Resize(size);
    Fixture f{pe.File(), {}};
    f.list.SetSectionTableEnd(tableEnd);
    for (const auto& h : headers) f.list.AddSection(h.data());
    return f;
}

std::vector<std::string> Lines(const Fixture& f) {
    std::string out;
    ReportOtherRegions(f.file, f.list, out);
    return SplitLines(out);
}

// The line after "附加数据:".
std::string AppendedDataLine(const std::vector<std::string>& lines) {
    auto at = std::find(lines.begin(), lines.end(), "附加数据:");
    return at != lines.end() && at + 1 != lines.end() ? *(at + 1) : "(none)";
}

// The two lines of the entry numbered `number` (name and number, then the region).
std::vector<std::string> EntryLines(const std::vector<std::string>& lines, int number) {
    std::string tag = Format("第[%d]个段(块表|区段|节表):", number);
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].size() >= tag.size() && lines[i].compare(lines[i].size() - tag.size(), tag.size(), tag) == 0)
            return {lines[i], lines[i + 1]};
    return {};
}

TEST(OtherRegionsReportTest, TwoSectionsWithoutAppendedData) {
    Fixture f = Make(0x800, 0x1F0, {Header(".text", 0x1000, 0x100, 0x200), Header(".data", 0x2000, 0x400, 0x400)});
    const std::vector<std::string> expected = {
        kBannerLine,
        "OTHERS (其余部分|剩余部分)结构说明：",
        "",
        "[地址(RAW)范围:0x000001f0 - 0x000007ff] [长度:610h]",
        kBannerLine,
        kRuleLine,
        kPadding,
        "[地址(RAW)范围:0x000001f0 - 0x000001ff] [长度:10h]",
        kRuleLine,
        kShortRuleLine,
        "名称:\".text\",第[1]个段(块表|区段|节表):",
        "[地址(RAW)范围:0x00000200 - 0x000003ff] [长度:200h]",
        kShortRuleLine,
        "名称:\".data\",第[2]个段(块表|区段|节表):",
        "[地址(RAW)范围:0x00000400 - 0x000007ff] [长度:400h]",
        kShortRuleLine,
        kRuleLine,
        "附加数据:",
        "该PE文件无附加数据.",
        kRuleLine,
        kBannerLine,
        "结束:整个文件的结构解析完毕!!",
        kBannerLine,  // the report's last line, without a line end
    };
    EXPECT_EQ(Lines(f), expected);
}

TEST(OtherRegionsReportTest, AppendedData) {
    struct Case {
        size_t size;
        const char* whole;
        const char* last;
        const char* appended;
    };
    for (Case c : {
             // 0x10 bytes more: the last section keeps its range.
             Case{0x810, "[地址(RAW)范围:0x000001f0 - 0x0000080f] [长度:620h]",
                  "[地址(RAW)范围:0x00000400 - 0x000007ff] [长度:400h]",
                  "[地址(RAW)范围:0x00000800 - 0x0000080f] [长度:10h]"},
             Case{0x801, "[地址(RAW)范围:0x000001f0 - 0x00000800] [长度:611h]",
                  "[地址(RAW)范围:0x00000400 - 0x000007ff] [长度:400h]",
                  "[地址(RAW)范围:0x00000800 - 0x00000800] [长度:1h]"},
             // Cut short: the last section ends at the file's last byte.
             Case{0x700, "[地址(RAW)范围:0x000001f0 - 0x000006ff] [长度:510h]",
                  "[地址(RAW)范围:0x00000400 - 0x000006ff] [长度:300h]", "该PE文件无附加数据."},
         }) {
        Fixture f = Make(c.size, 0x1F0, {Header(".text", 0x1000, 0x100, 0x200), Header(".data", 0x2000, 0x400, 0x400)});
        std::vector<std::string> lines = Lines(f);
        EXPECT_EQ(lines[3], c.whole) << std::hex << c.size;
        EXPECT_EQ(EntryLines(lines, 2).at(1), c.last) << std::hex << c.size;
        EXPECT_EQ(AppendedDataLine(lines), c.appended) << std::hex << c.size;
    }
}

TEST(OtherRegionsReportTest, LastSectionIsAlignedToTheFileAlignment) {
    // 0x123 bytes of raw data end at the next multiple of 0x200.
    Fixture f = Make(0x1000, 0x1F0, {Header(".text", 0x1000, 0x123, 0x200)});
    std::vector<std::string> lines = Lines(f);
    EXPECT_EQ(EntryLines(lines, 1).at(1), "[地址(RAW)范围:0x00000200 - 0x000003ff] [长度:200h]");
    EXPECT_EQ(AppendedDataLine(lines), "[地址(RAW)范围:0x00000400 - 0x00000fff] [长度:c00h]");

    // Without a file alignment the size counts as it stands, and nothing faults.
    Fixture g = Make(0x1000, 0x1F0, {Header(".text", 0x1000, 0x123, 0x200)}, 0);
    EXPECT_EQ(EntryLines(Lines(g), 1).at(1), "[地址(RAW)范围:0x00000200 - 0x00000322] [长度:123h]");
}

TEST(OtherRegionsReportTest, OneSectionOnly) {
    Fixture f = Make(0x600, 0x1A0, {Header(".text", 0x1000, 0x400, 0x200)});
    std::vector<std::string> lines = Lines(f);
    EXPECT_EQ(lines[7], "[地址(RAW)范围:0x000001a0 - 0x000001ff] [长度:60h]");
    // Listed once, as the last entry, with number 1.
    EXPECT_EQ(lines[10], "名称:\".text\",第[1]个段(块表|区段|节表):");
    EXPECT_EQ(lines[11], "[地址(RAW)范围:0x00000200 - 0x000005ff] [长度:400h]");
    EXPECT_EQ(lines[12], kShortRuleLine);
    EXPECT_EQ(lines[13], kRuleLine);
    EXPECT_TRUE(EntryLines(lines, 2).empty());
}

TEST(OtherRegionsReportTest, SectionsWithoutFileDataRunBackwards) {
    // An uninitialised section first, then .text, then another without data: nothing is sorted.
    Fixture f = Make(0x800, 0x1F0, {Header(".bss", 0x1000, 0, 0), Header(".text", 0x2000, 0x200, 0x400),
                                    Header(".tls", 0x3000, 0, 0)});
    std::vector<std::string> lines = Lines(f);
    EXPECT_EQ(lines[7], "[地址(RAW)范围:0x000001f0 - 0xffffffff] [长度:fffffe10h]");
    EXPECT_EQ(EntryLines(lines, 1).at(1), "[地址(RAW)范围:0x00000000 - 0x000003ff] [长度:400h]");
    EXPECT_EQ(EntryLines(lines, 2).at(1), "[地址(RAW)范围:0x00000400 - 0xffffffff] [长度:fffffc00h]");
    EXPECT_EQ(EntryLines(lines, 3).at(1), "[地址(RAW)范围:0x00000000 - 0xffffffff] [长度:0h]");
    // The appended data then start at 0.
    EXPECT_EQ(AppendedDataLine(lines), "[地址(RAW)范围:0x00000000 - 0x000007ff] [长度:800h]");
}

TEST(OtherRegionsReportTest, NoSections) {
    Fixture f = Make(0x400, 0x178, {});
    const std::vector<std::string> expected = {
        kBannerLine,
        "OTHERS (其余部分|剩余部分)结构说明：",
        "",
        "[地址(RAW)范围:0x00000178 - 0x000003ff] [长度:288h]",
        kBannerLine,
        kRuleLine,
        kPadding,  // no first section: the padding line is left out
        kRuleLine,
        kShortRuleLine,
        kRuleLine,
        "附加数据:",
        "[地址(RAW)范围:0x00000178 - 0x000003ff] [长度:288h]",
        kRuleLine,
        kBannerLine,
        "结束:整个文件的结构解析完毕!!",
        kBannerLine,
    };
    EXPECT_EQ(Lines(f), expected);

    // A table that ends at the end of the file leaves no appended data.
    EXPECT_EQ(AppendedDataLine(Lines(Make(0x178, 0x178, {}))), "该PE文件无附加数据.");
}

TEST(OtherRegionsReportTest, Names) {
    std::array<uint8_t, 40> eight = Header("ABCDEFGH", 0x1000, 0x200, 0x200, 0x41414141);
    std::array<uint8_t, 40> control = Header(std::string("abcdefg\x01", 8), 0x2000, 0x200, 0x400);
    std::array<uint8_t, 40> gbk = Header("\xD6\xD0\xCE\xC4", 0x3000, 0x200, 0x600);
    Fixture f = Make(0x800, 0x1F0, {eight, control, gbk});
    std::vector<std::string> lines = Lines(f);
    // Exactly the eight bytes, whatever follows the name field.
    EXPECT_EQ(EntryLines(lines, 1).at(0), "名称:\"ABCDEFGH\",第[1]个段(块表|区段|节表):");
    // The bytes as they are, without the '?' of the header listing.
    EXPECT_EQ(EntryLines(lines, 2).at(0), "名称:\"abcdefg\x01\",第[2]个段(块表|区段|节表):");
    EXPECT_EQ(EntryLines(lines, 3).at(0), "名称:\"中文\",第[3]个段(块表|区段|节表):");
}

TEST(OtherRegionsReportTest, RegionLineMatchesPrintf) {
    const uint32_t values[] = {0, 1, 0xF, 0x10, 0x1F0, 0x7FF, 0x12345678, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
    for (uint32_t a : values)
        for (uint32_t b : values)
            for (uint32_t c : values) {
                std::string out = "x";
                AppendRegionLine(out, a, b, c);
                ASSERT_EQ(out, std::string("x").append(Format("[地址(RAW)范围:0x%08x - 0x%08x] [长度:%xh]\r\n", a, b, c)));
            }
}

TEST(OtherRegionsReportTest, ThroughTheDriver) {
    // The section header report leaves the list and the table end that this piece reads.
    PeBuilder pe = PeBuilder::Pe32();
    pe.AddSection({".text", 0x100, 0x1000, 0x100, 0x200});
    pe.AddSection({".data", 0x400, 0x2000, 0x400, 0x400});
    pe.Resize(0x810);
    ImageFile file = pe.File();
    SectionList list;
    std::string text = BuildStructureReport(&file, list);
    // The report's last line is the closing banner, without a line end.
    ASSERT_GE(text.size(), kBannerLine.size() + 2);
    EXPECT_EQ(text.substr(text.size() - kBannerLine.size() - 2), "\r\n" + kBannerLine);
    std::vector<std::string> lines = SplitLines(text);
    EXPECT_EQ(AppendedDataLine(lines), "[地址(RAW)范围:0x00000800 - 0x0000080f] [长度:10h]");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[地址(RAW)范围:0x000001c8 - 0x0000080f] [长度:648h]"), lines.end());
    EXPECT_EQ(list.GetSectionCount(), 2u);
}

TEST(OtherRegionsReportTest, SizeBoundHolds) {
    PeBuilder pe = PeBuilder::Pe32();
    SectionList list;
    list.SetSectionTableEnd(0xFFFFFFFF);
    const size_t count = 300;
    for (size_t i = 0; i < count; ++i)
        list.AddSection(Header(std::string(8, '\xFF'), 0x1000, 0xFFFFFFFF, static_cast<uint32_t>(0x80000000u + i)).data());
    std::string out;
    ReportOtherRegions(pe.File(), list, out);
    EXPECT_LE(out.size(), OtherRegionsReportSizeBound(count));
}

}  // namespace
}  // namespace vantle

/*
 * Tests the section table report: the region summary, the per-header listing that fills
 * SectionList, the text of one header block, the rules for the name column and flag decomposition,
 * the reference tables, and an upper bound on the listing's size. Helpers build 40-byte
 * SectionEntry values directly or take whole images from PeBuilder, and Report runs both report
 * pieces on a fresh SectionList. AppendSectionHeaderBlock is checked byte for byte against
 * AppendSectionHeaderBlockPrintf, so the printf form serves as the reference text for every block.
 * The listing stops after the first header whose virtual address does not rise, which both the
 * parameterised cases and a truncated file exercise.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/image/TextFormat.h"
#include "core/report/SectionHeadersReport.h"
#include "support/PeBuilder.h"
#include "support/ReportLines.h"

namespace vantle {
namespace {

using test::PeBuilder;
using test::kBannerLine;
using test::kRuleLine;
using test::kShortRuleLine;
using test::SplitLines;

constexpr char kColumns[] = "        [成员]          [地址(RAW)]    [数据:RVA]\t         [说明]";
constexpr char kListingHeading[] = "IMAGE_SECTION_HEADER (块表|区段|节表)结构如下：";
constexpr char kOutOfOrder[] = "*IMAGE_SECTION_HEADER(块表|区段|节表)结构异常,所列数据仅供参考.";

// Copies up to 8 name bytes and fills bytes 8 to 39 with fill, in little-endian order per 4-byte
// group. The 32-bit fields start on multiples of 4, so each gets fill itself. The two 16-bit
// counts at 0x20 and 0x22 get its low and high halves, so fill 0x80000001 gives 0001 and 8000.
SectionEntry Entry(std::string_view name, uint32_t fill = 0) {
    SectionEntry e;
    for (size_t i = 8; i < kSectionHeaderSize; ++i) e.bytes[i] = static_cast<uint8_t>(fill >> (8 * (i % 4)));
    std::memcpy(e.bytes, name.data(), std::min<size_t>(name.size(), 8));
    return e;
}

// Both helpers render a single block into an empty string, one through the template writer and one
// through the printf writer, so their outputs can be compared whole.
std::string Block(uint32_t offset, const SectionEntry& e) {
    std::string out;
    AppendSectionHeaderBlock(out, offset, e);
    return out;
}

std::string PrintfBlock(uint32_t offset, const SectionEntry& e) {
    std::string out;
    AppendSectionHeaderBlockPrintf(out, offset, e);
    return out;
}

// The section table's two pieces as the driver calls them, on a fresh list.
struct Listing {
    std::string region;
    std::string headers;
    SectionList list;
};

Listing Report(const ImageFile& file) {
    Listing r;
    r.list.SetSectionTableValid(false);  // the listing itself must set it
    ReportSectionTableRegion(file, r.list, r.region);
    ReportSectionHeaders(file, r.list, r.headers);
    return r;
}

// Counts the lines exactly equal to line. It is used to count blocks (by their column heading) and
// abnormal lines.
size_t Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

TEST(SectionHeadersReportTest, TableRegion) {
    PeBuilder pe = PeBuilder::Pe32();  // the table starts at 0x178
    for (uint32_t i = 0; i < 4; ++i) pe.AddSection({".s", 0x100, 0x1000 * (i + 1), 0x200, 0x400 + 0x200 * i});
    // Four 40-byte headers from 0x178 cover 0xA0 bytes. The inclusive range therefore ends at
    // 0x178 + 0xA0 - 1 = 0x217, and GetSectionTableEnd gives the exclusive end 0x218.
    Listing r = Report(pe.File());
    EXPECT_EQ(r.region, kBannerLine + "\r\n" + "IMAGE_SECTION_HEADER (块表|区段|节表)结构说明：\r\n\r\n" +
                            "[地址(RAW)范围:0x00000178 - 0x00000217] [长度:00a0h] [(块表|区段|节表)数目:0x0004]\r\n" +
                            kBannerLine + "\r\n");
    EXPECT_EQ(r.list.GetSectionTableEnd(), 0x178u + 4 * 40);

    // Without sections the range ends one byte before it starts.
    Listing empty = Report(PeBuilder::Pe32().File());
    EXPECT_EQ(SplitLines(empty.region)[3], "[地址(RAW)范围:0x00000178 - 0x00000177] [长度:0000h] [(块表|区段|节表)数目:0x0000]");
    EXPECT_EQ(empty.list.GetSectionTableEnd(), 0x178u);

    // The largest count in a PE32+ image: 40 x 65535 bytes from 0x188.
    Listing most = Report(PeBuilder::Pe64().NumberOfSections(0xFFFF).File());
    EXPECT_EQ(SplitLines(most.region)[3], "[地址(RAW)范围:0x00000188 - 0x0028015f] [长度:27ffd8h] [(块表|区段|节表)数目:0xffff]");
}

TEST(SectionHeadersReportTest, HeaderBlock) {
    SectionEntry e = Entry(".text");
    auto put32 = [&e](unsigned at, uint32_t v) {
        for (unsigned i = 0; i < 4; ++i) e.bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // Each field's address is 0x178 plus its offset in the header; PointerToRawData at +0x14, for
    // example, shows 0x0000018c. Bytes 34 12 and CD AB are read little-endian as the 16-bit counts
    // 1234 and ABCD.
    put32(0x08, 0x1A2B);
    put32(0x0C, 0x1000);
    put32(0x10, 0x1C00);
    put32(0x14, 0x400);
    put32(0x18, 0xDEADBEEF);
    put32(0x1C, 0x12);
    e.bytes[0x20] = 0x34;
    e.bytes[0x21] = 0x12;
    e.bytes[0x22] = 0xCD;
    e.bytes[0x23] = 0xAB;
    put32(0x24, 0x60000020);
    const std::vector<std::string> expected = {
        kColumns,
        "Name：                   0x00000178     [.text]      [名称,长度:8位(16字节)的ASCII码.]",
        "VirtualSize：            0x00000180     00001A2B     [V(VS),内存中大小(对齐前的长度).]",
        "VirtualAddress：         0x00000184     00001000     [V(VO),内存中偏移(该块的RVA).]",
        "SizeOfRawData：          0x00000188     00001C00     [R(RS),文件中大小(对齐后的长度).]",
        "PointerToRawData：       0x0000018c     00000400     [R(RO),文件中偏移.]",
        "PointerToRelocation：    0x00000190     DEADBEEF     [在OBJ文件中使用,重定位的偏移.]",
        "PointerToLinenumbers：   0x00000194     00000012     [行号表的偏移,提供调试.]",
        "NumberOfRelocations：    0x00000198     1234         [在OBJ文件中使用,重定位项数目.]",
        "NumberOfLinenumbers：    0x0000019a     ABCD         [行号表中行号的数目.]",
        "Characteristics：        0x0000019c     60000020     [标志(块属性):20000000h 40000000h 00000020h ]",
        kShortRuleLine,
        "",
    };
    EXPECT_EQ(SplitLines(Block(0x178, e)), expected);
}

TEST(SectionHeadersReportTest, NameColumn) {
    struct Case {
        std::string bytes;
        std::string column;  // from the '[' after the address to the explanation
    };
    // The name sits in brackets, padded so the explanation's '[' comes 13 columns later: [.text]
    // takes 7 columns plus 6 blanks, and [ABCDEFGH] takes 10 plus 3. A control byte or an unpaired
    // lead byte in the eighth position becomes '?'. A double-byte character takes two columns, so
    // [中] takes 4 followed by 9 blanks.
    const Case cases[] = {
        {".text", "[.text]      ["},
        {"ABCDEFGH", "[ABCDEFGH]   ["},
        {std::string("ABCDEFG\x01", 8), "[ABCDEFG?]   ["},
        {std::string("ABCDEFG\xD6", 8), "[ABCDEFG?]   ["},
        {"", "[]           ["},
        // Only the eighth byte is replaced; a byte before it stays as it is.
        {std::string("\x01" "A", 2), "[\x01" "A]         ["},
        // Code page 936: the name takes as many columns as it has bytes.
        {"\xD6\xD0\xCE\xC4" "abcd", "[中文abcd]   ["},
        {"\xD6\xD0", "[中]         ["},
    };
    for (const Case& c : cases) {
        std::string line = SplitLines(Block(0x178, Entry(c.bytes)))[1];
        std::string lead = "Name：                   0x00000178     ";
        ASSERT_EQ(line.substr(0, lead.size()), lead);
        EXPECT_EQ(line.substr(lead.size(), c.column.size()), c.column) << c.bytes;
    }
}

TEST(SectionHeadersReportTest, DescribeSectionCharacteristics) {
    struct Case {
        uint32_t value;
        const char* text;
    };
    // Named flags are listed in groups. Within a group, the first value is padded to eight digits
    // and later ones are not, so 0x0A000000 gives 02000000h then 8000000h. Most groups end in a
    // blank, but 00000008h has none. The memory flags 20000000h to 80000000h come before the
    // content flags, as 0x60000020 shows.
    for (Case c : {
             Case{0x60000020, "20000000h 40000000h 00000020h "},  // code, executable, readable
             Case{0xC0000040, "40000000h 80000000h 00000040h "},
             Case{0x42000040, "40000000h 02000000h 00000040h "},
             Case{0x0A000000, "02000000h 8000000h "},
             Case{0x00000008, "00000008h"},
             Case{0x00000000, ""},
             // A bit without a name empties its group but keeps its blank.
             Case{0x00010020, " 00000020h "},
             Case{0x00000018, " 00000008h"},
             Case{0x00002400, "  "},
             // Bits 0-3 other than exactly 8 give nothing, not even a blank.
             Case{0x00000009, ""},
             Case{0x00000001, ""},
             Case{0x000000E0, "00000020h 40h 80h "},
             Case{0x00009B00, "00001000h 8000h 00000100h 200h 800h "},
             Case{0x000E0000, "00020000h 40000h 80000h "},
             // The alignment field is one value, shown in place.
             Case{0x00500000, "00500000h "},
             Case{0x00F00000, "00F00000h "},
             Case{0xFFFFFFFF, "10000000h 20000000h 40000000h 80000000h 01000000h 2000000h 4000000h 8000000h 00F00000h     "},
         })
        EXPECT_EQ(DescribeSectionCharacteristics(c.value), c.text) << std::hex << c.value;
}

TEST(SectionHeadersReportTest, CharacteristicsLineEndsWithTheDecomposition) {
    // Bytes 0x24 and 0x26 form Characteristics 0x00010020, at 0x200 + 0x24 = 0x224. Bit 0x10000
    // has no name, so its group leaves only a blank before 00000020h.
    SectionEntry e = Entry(".data");
    e.bytes[0x24] = 0x20;
    e.bytes[0x26] = 0x01;  // 0x00010020
    std::vector<std::string> lines = SplitLines(Block(0x200, e));
    EXPECT_EQ(lines[10], "Characteristics：        0x00000224     00010020     [标志(块属性): 00000020h ]");
}

TEST(SectionHeadersReportTest, TemplateMatchesPrintf) {
    // The fixed cases reach the edges: offsets whose field addresses wrap, all-ones fields,
    // double-byte names, and control or high bytes in the name.
    std::vector<std::pair<uint32_t, SectionEntry>> cases = {
        {0x178, Entry(".text")},
        {0, Entry("")},
        {0xFFFFFFFF, Entry("ABCDEFGH", 0xFFFFFFFF)},  // every field address wraps past 2^32
        {0xFFFFFFE0, Entry("\xD6\xD0\xCE\xC4", 0x80000001)},
        {0x12345678, Entry(std::string("abc\x81", 4), 0x00F0000F)},  // a lone lead byte
        {0x400, Entry(std::string("1234567\x80", 8), 0x0A5A5A5A)},
        {0x400, Entry(std::string("\xFF\xFE\x01\x7F" "abcd", 8), 0x00010020)},
    };
    // A fixed seed keeps the 2000 random entries and their random 32-bit offsets the same on every
    // run, so any mismatch can be reproduced.
    std::mt19937 random(12345);
    for (int i = 0; i < 2000; ++i) {
        SectionEntry e;
        for (uint8_t& b : e.bytes) b = static_cast<uint8_t>(random());
        // Mostly printable names, sometimes with zeros, bytes above 0x80 and control bytes.
        for (int k = 0; k < 8; ++k)
            if (random() % 2) e.bytes[k] = static_cast<uint8_t>(' ' + random() % 95);
        cases.push_back({static_cast<uint32_t>(random()), e});
    }
    for (const auto& [offset, entry] : cases) {
        ASSERT_EQ(Block(offset, entry), PrintfBlock(offset, entry)) << std::hex << offset;
    }
    // Appending goes to the end of what is there.
    std::string out = "x";
    AppendSectionHeaderBlock(out, 0x178, cases[0].second);
    EXPECT_EQ(out, std::string("x").append(PrintfBlock(0x178, cases[0].second)));
}

TEST(SectionHeadersReportTest, ReferenceTables) {
    std::vector<std::string> flags = SplitLines(SectionCharacteristicsTable());
    // Rule, short rule, heading and blank, then seventeen flag lines, then a short rule and a
    // blank: 23 lines, with the flag lines at indices 4 to 20.
    ASSERT_EQ(flags.size(), 2u + 2 + 17 + 1 + 1);
    EXPECT_EQ(flags[0], kRuleLine);
    EXPECT_EQ(flags[1], kShortRuleLine);
    EXPECT_EQ(flags[2], "标志(属性块) 常用特征值对照表：");
    EXPECT_EQ(flags[3], "");
    EXPECT_EQ(flags[4], "[值:00000020h] [IMAGE_SCN_CNT_CODE                // Section contains code.(包含可执行代码)]");
    EXPECT_EQ(flags[12], "[值:00500000h] [IMAGE_SCN_ALIGN_16BYTES           // Default alignment if no others are specified.]");
    EXPECT_EQ(flags[20], "[值:80000000h] [IMAGE_SCN_MEM_WRITE               // Section is writeable.(该块可写)]");
    EXPECT_EQ(flags[21], kShortRuleLine);
    EXPECT_EQ(flags[22], "");

    // Each line names its own value and constant, in the same column.
    for (const SectionFlag& flag : kSectionFlags) {
        // Flags without a table line are left out of the table. Each line present must start with
        // its own value as eight hex digits and its name left-justified in 34 columns, followed by
        // the comment marker.
        if (flag.tableLine == nullptr) continue;
        std::string lead = Format("[值:%08Xh] [%-34s// ", flag.value, flag.name);
        EXPECT_EQ(std::string(flag.tableLine).substr(0, lead.size()), lead);
    }

    EXPECT_EQ(CommonSectionsTable(), kShortRuleLine + "\r\n" + "各种常见块(Sections) 的描述：\r\n\r\n" +
                                         "[.text]   [指令代码.]\r\n"
                                         "[.data]   [初始化的数据.]\r\n"
                                         "[.idata]  [导入表.]\r\n"
                                         "[.rsrc]   [资源数据.]\r\n"
                                         "[.reloc]  [基地址重定位表.]\r\n"
                                         "[.edata]  [输出表.]\r\n"
                                         "[.tls]    [thread local storage,线程局部存储器.]\r\n"
                                         "[.rdata]  [存放调试目录和说明字符串.]\r\n" +
                                         kShortRuleLine + "\r\n");
}

TEST(SectionHeadersReportTest, NoSections) {
    // With no headers, the listing still has its frame, both reference tables and the closing
    // rule. The table counts as valid with zero sections.
    Listing r = Report(PeBuilder::Pe32().File());
    EXPECT_EQ(r.headers, kRuleLine + "\r\n" + kListingHeading + "\r\n\r\n" + kShortRuleLine + "\r\n" +
                             SectionCharacteristicsTable() + CommonSectionsTable() + kRuleLine + "\r\n");
    EXPECT_EQ(r.list.GetSectionCount(), 0u);
    EXPECT_TRUE(r.list.SectionTableValid());
}

TEST(SectionHeadersReportTest, OrderlyTableIsListedWhole) {
    PeBuilder pe = PeBuilder::Pe32();
    pe.AddSection({".text", 0x1000, 0x1000, 0x200, 0x400, 0x60000020});
    pe.AddSection({".data", 0x1000, 0x2000, 0x200, 0x600, 0xC0000040});
    pe.AddSection({".rsrc", 0x1000, 0x3000, 0x200, 0x800, 0x40000040});
    ImageFile file = pe.File();
    Listing r = Report(file);

    // The expected text is built from the image's raw header bytes through the printf form: three
    // blocks, 40 bytes apart, from 0x178.
    std::string expected = kRuleLine + "\r\n" + kListingHeading + "\r\n\r\n" + kShortRuleLine + "\r\n";
    for (uint32_t i = 0; i < 3; ++i) {
        SectionEntry e;
        std::memcpy(e.bytes, pe.Bytes().data() + 0x178 + 40 * i, 40);
        expected += PrintfBlock(0x178 + 40 * i, e);
    }
    expected += SectionCharacteristicsTable() + CommonSectionsTable() + kRuleLine + "\r\n";
    EXPECT_EQ(r.headers, expected);

    ASSERT_EQ(r.list.GetSectionCount(), 3u);
    EXPECT_TRUE(r.list.SectionTableValid());
    // The stored third section equals the 40 header bytes at 0x178 + 80.
    EXPECT_EQ(std::memcmp(r.list.GetSection(2)->bytes, pe.Bytes().data() + 0x178 + 80, 40), 0);
}

// Where the listing stops: the virtual addresses in table order, and how many are listed.
struct OrderCase {
    const char* what;
    std::vector<uint32_t> addresses;
    size_t listed;
    bool valid;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.what; }

class TableOrderTest : public ::testing::TestWithParam<OrderCase> {};

// The header that breaks the order is itself listed, and the walk stops after it. In
// SameAddressTwice the second 0x1000 is listed (2 in all) and 0x2000 is not. In Descending 0x2000
// is listed (3) and 0x4000 is not. A first address of zero counts as in order.
TEST_P(TableOrderTest, ListingStopsAtTheFirstHeaderOutOfOrder) {
    const OrderCase& c = GetParam();
    PeBuilder pe = PeBuilder::Pe32();
    for (uint32_t va : c.addresses) pe.AddSection({".s", 0x1000, va, 0x200, 0x400});
    Listing r = Report(pe.File());
    std::vector<std::string> lines = SplitLines(r.headers);

    EXPECT_EQ(r.list.GetSectionCount(), c.listed);
    EXPECT_EQ(r.list.SectionTableValid(), c.valid);
    EXPECT_EQ(Count(lines, kColumns), c.listed);
    EXPECT_EQ(Count(lines, kOutOfOrder), c.valid ? 0u : 1u);
    for (size_t i = 0; i < c.listed; ++i) EXPECT_EQ(r.list.GetSection(static_cast<int64_t>(i))->VirtualAddress(), c.addresses[i]);
    if (!c.valid) {
        // The abnormal line follows the last block's short rule, with a short rule of its own.
        auto at = std::find(lines.begin(), lines.end(), kOutOfOrder);
        ASSERT_NE(at, lines.end());
        EXPECT_EQ(*(at - 1), kShortRuleLine);
        EXPECT_EQ(*(at + 1), kShortRuleLine);
        EXPECT_EQ(*(at + 2), kRuleLine);  // the reference tables follow at once
    }
}

// Each case's what text also names its generated test.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableOrderTest,
    ::testing::Values(OrderCase{"Ascending", {0x1000, 0x2000, 0x3000}, 3, true},
                      OrderCase{"FirstAtZero", {0, 0x1000}, 2, true},
                      OrderCase{"SameAddressTwice", {0x1000, 0x1000, 0x2000}, 2, false},
                      OrderCase{"Descending", {0x1000, 0x3000, 0x2000, 0x4000}, 3, false},
                      OrderCase{"SingleAtZero", {0}, 1, true}),
    [](const auto& param) { return std::string(param.param.what); });

TEST(SectionHeadersReportTest, TableCutByTheEndOfTheFile) {
    PeBuilder pe = PeBuilder::Pe32();
    pe.AddSection({".text", 0x1000, 0x1000, 0x200, 0x400});
    pe.AddSection({".data", 0x1000, 0x2000, 0x200, 0x600});
    pe.AddSection({".rsrc", 0x1000, 0x3000, 0x200, 0x800});
    // The file ends inside the second header's VirtualAddress: its high bytes read as zero.
    ImageFile file = ImageFile::FromBytes(pe.Truncated(0x178 + 40 + 0x0D));
    // The cut falls 0x0D bytes into the second header at 0x1A0, keeping only the low byte of
    // VirtualAddress at 0x1AC. That byte of 0x2000 is 00, so the address reads as 0, below 0x1000.
    // The listing therefore ends after this header, flagged, and the third header is never listed.
    Listing r = Report(file);
    ASSERT_EQ(r.list.GetSectionCount(), 2u);
    EXPECT_FALSE(r.list.SectionTableValid());
    EXPECT_EQ(r.list.GetSection(1)->VirtualAddress(), 0u);
    std::vector<std::string> lines = SplitLines(r.headers);
    EXPECT_EQ(Count(lines, "VirtualAddress：         0x000001ac     00000000     [V(VO),内存中偏移(该块的RVA).]"), 1u);
    EXPECT_EQ(Count(lines, "Name：                   0x000001a0     [.data]      [名称,长度:8位(16字节)的ASCII码.]"), 1u);
    EXPECT_EQ(Count(lines, kOutOfOrder), 1u);

    // A table wholly past the end: the second all-zero header stops it.
    ImageFile none = ImageFile::FromBytes(PeBuilder::Pe32().NumberOfSections(5).Truncated(0x178));
    // Five sections are declared and the file ends at 0x178. The first all-zero header is
    // accepted, since a zero first address is in order, and the second, also at zero, is listed
    // and stops the walk. Only the first Name line sits at 0x178.
    Listing z = Report(none);
    EXPECT_EQ(z.list.GetSectionCount(), 2u);
    EXPECT_FALSE(z.list.SectionTableValid());
    EXPECT_EQ(Count(SplitLines(z.headers), "Name：                   0x00000178     []           [名称,长度:8位(16字节)的ASCII码.]"), 1u);
}

TEST(SectionHeadersReportTest, SizeBoundHolds) {
    // The longest blocks: eight bytes that each decode to three UTF-8 bytes, every flag set.
    PeBuilder pe = PeBuilder::Pe32();
    const uint32_t count = 500;
    for (uint32_t i = 0; i < count; ++i)
        pe.AddSection({std::string(8, '\xFF'), 0xFFFFFFFF, 0x1000 * (i + 1), 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    // All 500 addresses rise by 0x1000, so every block is listed and none is cut short.
    Listing r = Report(pe.File());
    ASSERT_EQ(r.list.GetSectionCount(), count);
    EXPECT_LE(r.headers.size(), SectionHeadersReportSizeBound(count));
    // One more, out of order, adds the abnormal line as well.
    pe.AddSection({std::string(8, '\xFF'), 0, 0, 0, 0, 0xFFFFFFFF});
    // The extra header at address 0 is listed and flagged, so the bound for 501 sections must also
    // cover the abnormal line and its rule.
    Listing s = Report(pe.File());
    EXPECT_LE(s.headers.size(), SectionHeadersReportSizeBound(count + 1));
}

}  // namespace
}  // namespace vantle

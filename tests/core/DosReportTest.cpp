#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/image/TextFormat.h"
#include "core/report/DosReport.h"
#include "support/PeBuilder.h"
#include "support/ReportLines.h"

namespace vantle {
namespace {

using test::PeBuilder;
using test::kBannerLine;
using test::kRuleLine;
using test::kShortRuleLine;
using test::SplitLines;
using Lines = std::vector<std::string>;


const char kStubTail[] = " [名称:DOS STUB]         [DOS下有效的EXE文件格式,存根(长度不定).]";
const char kStubRangeTail[] = "[此段数据一般由汇编器/编译器自动生成.)]";

std::string Regions(const ImageFile& file) {
    std::string out;
    ReportDosRegions(file, out);
    return out;
}

std::string Header(const ImageFile& file) {
    std::string out;
    ReportDosHeader(file, out);
    return out;
}

std::string Stub(const ImageFile& file) {
    std::string out;
    ReportDosStub(file, out);
    return out;
}

// A PE32 image whose stub (0x40 up to e_lfanew) is `fill` throughout, then `stub` from 0x40.
PeBuilder ImageWithStub(uint32_t lfanew, const std::string& stub, uint8_t fill = 0xAA) {
    PeBuilder pe = PeBuilder::Pe32(lfanew);
    for (uint32_t at = 0x40; at < lfanew; ++at) pe.Set8(at, fill);
    pe.SetBytes(0x40, stub);
    return pe;
}

TEST(DosReportTest, RegionsOfATypicalImage) {
    Lines lines = SplitLines(Regions(PeBuilder::Pe32(0xE8).File()));
    Lines expected = {
        kBannerLine,
        "DOS首部 结构说明：",
        "",
        "MZ header：       [地址(RAW)范围:0x00000000 - 0x0000003f] [长度:0040h] [名称:IMAGE_DOS_HEADER] "
        "[DOS文件头.]",
        std::string("DOS stub header： [地址(RAW)范围:0x00000040 - 0x000000e7] [长度:00a8h]") + kStubTail,
        kBannerLine,
        "",  // the piece ends with a line end
    };
    EXPECT_EQ(lines, expected);
}

// e_lfanew is taken as a signed number: from 0x80000000 on it counts as below 64.
struct LfanewCase {
    uint32_t lfanew;
    const char* overviewRange;  // between "范围:" and the stub tail
    const char* stubStart;      // the stub report's "[地址(RAW):..." line
    bool empty;                 // "[Null...]" instead of the valid part and listing
};

class DosStubBoundaryTest : public testing::TestWithParam<LfanewCase> {};

TEST_P(DosStubBoundaryTest, OverviewAndStubReport) {
    const LfanewCase& c = GetParam();
    // The image proper sits at 0x80; only the e_lfanew field is changed.
    PeBuilder pe = PeBuilder::Pe32(0x80).Set32(0x3C, c.lfanew);
    ImageFile file = pe.File();

    Lines regions = SplitLines(Regions(file));
    ASSERT_EQ(regions.size(), 7u);
    EXPECT_EQ(regions[4], std::string("DOS stub header： [地址(RAW)范围:") + c.overviewRange + kStubTail);

    Lines stub = SplitLines(Stub(file));
    ASSERT_GE(stub.size(), 6u);
    EXPECT_EQ(stub[3], std::string(c.stubStart) + kStubRangeTail);
    EXPECT_EQ(stub[4], kShortRuleLine);
    if (c.empty) {
        Lines expectedTail = {"[Null...] [为空...]", kShortRuleLine, kRuleLine, ""};
        EXPECT_EQ(Lines(stub.begin() + 5, stub.end()), expectedTail);
    } else {
        EXPECT_NE(stub[5], "[Null...] [为空...]");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lfanew, DosStubBoundaryTest,
    testing::Values(
        LfanewCase{0x40, "0x00000040 - 0x00000040] [长度:0000h]", "[地址(RAW):0x00000040] [长度:0000h] ", true},
        LfanewCase{0x41, "0x00000040 - 0x00000040] [长度:0001h]", "[地址(RAW):0x00000040] [长度:0001h] ", false},
        LfanewCase{0x3F, "0x00000000 - 0x00000000] [长度:0000h]", "[地址(RAW):0x00000000] [长度:0000h] ", true},
        LfanewCase{0x3C, "0x00000000 - 0x00000000] [长度:0000h]", "[地址(RAW):0x00000000] [长度:0000h] ", true},
        LfanewCase{0, "0x00000000 - 0x00000000] [长度:0000h]", "[地址(RAW):0x00000000] [长度:0000h] ", true},
        LfanewCase{0x80000000, "0x00000000 - 0x00000000] [长度:0000h]", "[地址(RAW):0x00000000] [长度:0000h] ",
                   true},
        LfanewCase{0xFFFFFFFF, "0x00000000 - 0x00000000] [长度:0000h]", "[地址(RAW):0x00000000] [长度:0000h] ",
                   true},
        LfanewCase{0x7FFFFFFF, "0x00000040 - 0x7ffffffe] [长度:7fffffbfh]",
                   "[地址(RAW):0x00000040] [长度:7fffffbfh] ", false}));

TEST(DosReportTest, StubLengthIsZeroBelow64AndForNegativeLfanew) {
    EXPECT_EQ(DosStubLength(0x40), 0u);
    EXPECT_EQ(DosStubLength(0x41), 1u);
    EXPECT_EQ(DosStubLength(0xE8), 0xA8u);
    EXPECT_EQ(DosStubLength(0x3F), 0u);
    EXPECT_EQ(DosStubLength(0x7FFFFFFF), 0x7FFFFFBFu);
    EXPECT_EQ(DosStubLength(0x80000000), 0u);
    EXPECT_EQ(DosStubLength(0xFFFFFFFF), 0u);
}

TEST(DosReportTest, HeaderFieldLines) {
    PeBuilder pe = PeBuilder::Pe32(0xE8);
    // Distinct words show that multi-word fields print in ascending address order.
    pe.Set16(0x1C, 0x1111).Set16(0x1E, 0x2222).Set16(0x20, 0x3333).Set16(0x22, 0xABCD);
    for (uint32_t i = 0; i < 10; ++i) pe.Set16(0x28 + 2 * i, static_cast<uint16_t>(0x0100 * i + i));
    pe.Set16(0x0A, 0x00FE).Set16(0x24, 0xBEEF);
    Lines lines = SplitLines(Header(pe.File()));
    ASSERT_EQ(lines.size(), 3u + 19u + 1u);
    EXPECT_EQ(lines[0], kRuleLine);
    EXPECT_EQ(lines[1], "IMAGE_DOS_HEADER (DOS文件头)结构如下：");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3],
              "e_magic：    [地址(RAW):0x00000000] [长度:02h] [数据:0x5A4D] "
              "[Magic number.][DOS可执行文件标记\"MZ\"头,定义为\"5A4Dh\",定值.]");
    EXPECT_EQ(lines[4], "e_cblp：     [地址(RAW):0x00000002] [长度:02h] [数据:0x0090] [Bytes on last page of file.]");
    EXPECT_EQ(lines[8],
              "e_minalloc： [地址(RAW):0x0000000a] [长度:02h] [数据:0x00FE] [Minimum extra paragraphs needed.]");
    EXPECT_EQ(lines[13],
              "e_ip：       [地址(RAW):0x00000014] [长度:02h] [数据:0x0000] [Initial IP value.][DOS代码入口IP.]");
    EXPECT_EQ(lines[17], "e_res[4]：   [地址(RAW):0x0000001c] [长度:08h] [数据:0x111122223333ABCD] [Reserved words.]");
    EXPECT_EQ(lines[18],
              "e_oemid：    [地址(RAW):0x00000024] [长度:02h] [数据:0xBEEF] [OEM identifier (for e_oeminfo).]");
    EXPECT_EQ(lines[20],
              "e_res2[10]： [地址(RAW):0x00000028] [长度:14h] [数据:0x0000010102020303040405050606070708080909] "
              "[Reserved words.] [长度为\"20\".]");
    EXPECT_EQ(lines[21],
              "e_lfanew：   [地址(RAW):0x0000003c] [长度:04h] [数据:0x000000E8] "
              "[偏移量:0x3C] [File address of new exe header.][PE文件头地址.]");
    EXPECT_EQ(lines[22], "");
}

TEST(DosReportTest, HeaderOfAShortFileShowsZerosForMissingBytes) {
    // Five bytes: e_cp is held in part, everything after it is missing.
    std::vector<uint8_t> bytes = {'M', 'Z', 0x90, 0x00, 0x34};
    DosHeader header = ReadDosHeader(ImageFile::FromBytes(bytes));
    EXPECT_EQ(header.Word(0), 0x5A4D);
    EXPECT_EQ(header.Word(4), 0x0034);
    EXPECT_EQ(header.e_lfanew(), 0u);

    Lines lines = SplitLines(Header(ImageFile::FromBytes(bytes)));
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_EQ(lines[5], "e_cp：       [地址(RAW):0x00000004] [长度:02h] [数据:0x0034] [Pages in file.]");
    EXPECT_EQ(lines[21],
              "e_lfanew：   [地址(RAW):0x0000003c] [长度:04h] [数据:0x00000000] "
              "[偏移量:0x3C] [File address of new exe header.][PE文件头地址.]");
}

TEST(DosReportTest, TypicalStubIsValidUpToItsDollar) {
    // The builder's stub: 14 bytes of code, then the message whose '$' lies at 0x40 + 0x38.
    PeBuilder pe = PeBuilder::Pe32(0x80);
    ASSERT_EQ(pe.Bytes()[0x78], '$');
    ASSERT_EQ(pe.Bytes()[4], 0x03);  // e_cp, shown as 01 in the listing
    Lines lines = SplitLines(Stub(pe.File()));
    Lines expected = {
        kRuleLine,
        "DOS STUB (DOS下有效的EXE文件格式,存根)信息如下：",
        "",
        std::string("[地址(RAW):0x00000040] [长度:0040h] ") + kStubRangeTail,
        kShortRuleLine,
        "DOS STUB 有效部分:   [地址(RAW):0x00000040] [长度:0039h] ['$'(0x24)之前的部分为有效数据.]",
        "DOS STUB 可忽略部分: [地址(RAW):0x00000079] [长度:0007h] [可忽略.]",
        kShortRuleLine,
        "构造DOS下可执行的PE(还原\"DOS STUB\")如下:",
        "",
        "4D 5A 90 00 01 00 00 00 04 00 00 00 FF FF 00 00 ",
        "B8 00 00 00 00 00 00 00 40 00 00 00 00 00 00 00 ",
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ",
        "00 00 00 00 00 00 00 00 00 00 00 00 80 00 00 00 ",
        "0E 1F BA 0E 00 B4 09 CD 21 B8 01 4C CD 21 54 68 ",
        "69 73 20 70 72 6F 67 72 61 6D 20 63 61 6E 6E 6F ",
        "74 20 62 65 20 72 75 6E 20 69 6E 20 44 4F 53 20 ",
        "6D 6F 64 65 2E 0D 0D 0A 24 ",
        "",
        "[把上述Code以十六进制的形式保存到一个新的文件中,即可在DOS下执行.]",
        "[PE(\"DOS STUB\")文件 = DOS_Header(第5个字节变为01) + DOS_STUB(有效部分即可).]",
        kShortRuleLine,
        kRuleLine,
        "",
    };
    EXPECT_EQ(lines, expected);
}

// The valid part and the listing for stubs of 0x20 bytes with or without a '$'.
struct StubCase {
    const char* name;
    std::string stub;          // written at 0x40, the rest of the stub is 0xAA
    const char* valid;         // the valid-part line
    const char* ignorable;     // the ignorable-part line
    const char* lastListing;   // the listing's last line
};

class DosStubValidPartTest : public testing::TestWithParam<StubCase> {};

TEST_P(DosStubValidPartTest, ValidAndIgnorableParts) {
    const StubCase& c = GetParam();
    Lines lines = SplitLines(Stub(ImageWithStub(0x60, c.stub).File()));
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[3], std::string("[地址(RAW):0x00000040] [长度:0020h] ") + kStubRangeTail);
    EXPECT_EQ(lines[5], c.valid);
    EXPECT_EQ(lines[6], c.ignorable);
    // The listing ends before the two empty lines that follow it.
    size_t end = 10;
    while (end < lines.size() && !lines[end].empty()) ++end;
    ASSERT_LT(end, lines.size());
    EXPECT_EQ(lines[end - 1], c.lastListing);
    EXPECT_EQ(lines[end + 1], "[把上述Code以十六进制的形式保存到一个新的文件中,即可在DOS下执行.]");
}

INSTANTIATE_TEST_SUITE_P(
    Stubs, DosStubValidPartTest,
    testing::Values(
        // No '$' at all: the whole stub is valid and the ignorable part is empty, at e_lfanew.
        StubCase{"NoDollar", "",
                 "DOS STUB 有效部分:   [地址(RAW):0x00000040] [长度:0020h] ['$'(0x24)之前的部分为有效数据.]",
                 "DOS STUB 可忽略部分: [地址(RAW):0x00000060] [长度:0000h] [可忽略.]",
                 "AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA "},
        // '$' as the first byte: one valid byte.
        StubCase{"DollarFirst", "$",
                 "DOS STUB 有效部分:   [地址(RAW):0x00000040] [长度:0001h] ['$'(0x24)之前的部分为有效数据.]",
                 "DOS STUB 可忽略部分: [地址(RAW):0x00000041] [长度:001fh] [可忽略.]", "24 "},
        // '$' as the stub's last byte.
        StubCase{"DollarLast", std::string(0x1F, 'x') + "$",
                 "DOS STUB 有效部分:   [地址(RAW):0x00000040] [长度:0020h] ['$'(0x24)之前的部分为有效数据.]",
                 "DOS STUB 可忽略部分: [地址(RAW):0x00000060] [长度:0000h] [可忽略.]",
                 "78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 24 "},
        // Only the first '$' counts.
        StubCase{"FirstDollarCounts", "ab$c$",
                 "DOS STUB 有效部分:   [地址(RAW):0x00000040] [长度:0003h] ['$'(0x24)之前的部分为有效数据.]",
                 "DOS STUB 可忽略部分: [地址(RAW):0x00000043] [长度:001dh] [可忽略.]", "61 62 24 "}),
    [](const testing::TestParamInfo<StubCase>& param) { return std::string(param.param.name); });

TEST(DosReportTest, DollarAtOrAfterLfanewIsNotPartOfTheStub) {
    // The stub is 8 bytes without '$'; the '$' right at e_lfanew must not be found.
    PeBuilder pe = ImageWithStub(0x48, "");
    pe.Set8(0x48, '$');  // overwrites the 'P' of the signature: only the scan matters here
    Lines lines = SplitLines(Stub(pe.File()));
    EXPECT_EQ(lines[5], "DOS STUB 有效部分:   [地址(RAW):0x00000040] [长度:0008h] ['$'(0x24)之前的部分为有效数据.]");
    EXPECT_EQ(lines[6], "DOS STUB 可忽略部分: [地址(RAW):0x00000048] [长度:0000h] [可忽略.]");
    EXPECT_EQ(lines[14], "AA AA AA AA AA AA AA AA ");
}

TEST(DosReportTest, ListingBreaksAfterEvery16Bytes) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 0x20; ++i) bytes.push_back(static_cast<uint8_t>(0xF0 + (i & 0xF)));
    ImageFile file = ImageFile::FromBytes(bytes);

    std::string sixteen;
    AppendDosRunnableListing(file, 16, sixteen);
    EXPECT_EQ(sixteen, "\r\nF0 F1 F2 F3 01 F5 F6 F7 F8 F9 FA FB FC FD FE FF ");

    std::string seventeen;
    AppendDosRunnableListing(file, 17, seventeen);
    EXPECT_EQ(seventeen, "\r\nF0 F1 F2 F3 01 F5 F6 F7 F8 F9 FA FB FC FD FE FF \r\nF0 ");

    // The listing stops at the end of the file, however long it was asked to be.
    std::string past;
    AppendDosRunnableListing(ImageFile::FromBytes(std::vector<uint8_t>{1, 2, 3}), 0xFFFFFFFFu, past);
    EXPECT_EQ(past, "\r\n01 02 03 ");
    std::string none;
    AppendDosRunnableListing(file, 0, none);
    EXPECT_EQ(none, "");
}

TEST(DosReportTest, ListingsOf0x50And0x51BytesInTheStubReport) {
    // A '$' at 0x4F gives a listing of exactly five lines; one byte later, six.
    Lines five = SplitLines(Stub(ImageWithStub(0x80, std::string(15, 'x') + "$").File()));
    EXPECT_EQ(five[14], "78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 24 ");
    EXPECT_EQ(five[15], "");
    Lines six = SplitLines(Stub(ImageWithStub(0x80, std::string(16, 'x') + "$").File()));
    EXPECT_EQ(six[14], "78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 ");
    EXPECT_EQ(six[15], "24 ");
    EXPECT_EQ(six[16], "");
    // The fifth byte is 01 whatever the file holds there.
    EXPECT_EQ(six[10].substr(0, 15), "4D 5A 90 00 01 ");
}

TEST(DosReportTest, HugeStubLengthScansOnlyToTheEndOfTheFile) {
    // e_lfanew 0x7FFFFFFF in a file of 0x60 bytes whose stub holds no '$': the scan and the
    // listing stop at the file's last byte.
    PeBuilder pe = ImageWithStub(0x60, "");
    pe.Set32(0x3C, 0x7FFFFFFF);
    ImageFile file = ImageFile::FromBytes(pe.Truncated(0x60));
    Lines lines = SplitLines(Stub(file));
    EXPECT_EQ(lines[3], std::string("[地址(RAW):0x00000040] [长度:7fffffbfh] ") + kStubRangeTail);
    EXPECT_EQ(lines[5], "DOS STUB 有效部分:   [地址(RAW):0x00000040] [长度:0020h] ['$'(0x24)之前的部分为有效数据.]");
    EXPECT_EQ(lines[6], "DOS STUB 可忽略部分: [地址(RAW):0x00000060] [长度:7fffff9fh] [可忽略.]");
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[13], "00 00 00 00 00 00 00 00 00 00 00 00 FF FF FF 7F ");
    EXPECT_EQ(lines[15], "AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA ");
    EXPECT_EQ(lines[16], "");
}

TEST(DosReportTest, LongStubReadFromDiskMatchesMemory) {
    // A stub without '$' longer than the read-ahead window: the byte-by-byte scan and listing
    // cross window boundaries when the file is read from disk.
    PeBuilder pe = ImageWithStub(0x9040, "", 0x5A);
    pe.Set8(0x4000, 0x11).Set8(0x8000, 0x22);
    test::TempFile tmp(pe.Bytes());
    std::optional<ImageFile> disk = ImageFile::Open(tmp.Path());
    ASSERT_TRUE(disk.has_value());
    std::string fromDisk = Stub(*disk);
    EXPECT_EQ(fromDisk, Stub(pe.File()));
    Lines lines = SplitLines(fromDisk);
    EXPECT_EQ(lines[5], "DOS STUB 有效部分:   [地址(RAW):0x00000040] [长度:9000h] ['$'(0x24)之前的部分为有效数据.]");
    EXPECT_EQ(lines[10 + 0x400], "11 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A ");
    EXPECT_EQ(lines[10 + 0x800], "22 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A ");
    EXPECT_EQ(lines[10 + 0x903], "5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A ");
    EXPECT_EQ(lines[10 + 0x904], "");
}

TEST(DosReportTest, PiecesAppendToWhatIsThere) {
    ImageFile file = PeBuilder::Pe32().File();
    std::string out = "before";
    ReportDosRegions(file, out);
    ReportDosHeader(file, out);
    ReportDosStub(file, out);
    EXPECT_EQ(out.rfind("before", 0), 0u);
    EXPECT_EQ(out, "before" + Regions(file) + Header(file) + Stub(file));
}

}  // namespace
}  // namespace vantle

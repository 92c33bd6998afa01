// Hostile and broken images through the whole path a user takes: the file is written to disk,
// opened by its path, its structure report built (which fills the section list) and then its
// file information page. Each case checks the exact lines the malformed fields lead to, and
// every report is compared with the one built from the same bytes held in memory (an exact-size
// copy, so the sanitizer build catches any read past the end of the image).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "core/image/ImageFile.h"
#include "core/image/ImageReader.h"
#include "core/image/SectionList.h"
#include "core/image/TextFormat.h"
#include "core/image/ValueFormat.h"
#include "core/report/FileInfoPage.h"
#include "core/report/FileSummary.h"
#include "core/report/SectionHeadersReport.h"
#include "core/report/StructureReport.h"
#include "support/PeBuilder.h"

namespace vantle {
namespace {

using test::PeBuilder;
using test::SectionSpec;
using test::SplitLines;
using test::TempFile;

const std::string kEquals(96, '=');
const std::string kDashes(96, '-');
constexpr char kClosingLine[] = "结束:整个文件的结构解析完毕!!";
constexpr char kNotPe[] = "非PE文件";

struct Inspection {
    std::string report;
    SectionList sections;
    std::string page;
    FileInfoOutcome outcome = FileInfoOutcome::NoPath;
    std::vector<std::string> reportLines;
    std::vector<std::string> pageLines;
};

// Opens `bytes` the way the program opens a file: report first, then the information page.
Inspection Inspect(const std::vector<uint8_t>& bytes) {
    Inspection r;
    TempFile file(bytes);
    {
        std::optional<ImageFile> image = ImageFile::Open(file.Path());
        EXPECT_TRUE(image.has_value());
        r.report = BuildStructureReport(image ? &*image : nullptr, r.sections);
    }
    r.page = FileInfoPageText(FileInfoMode::FileInfo, file.Path(), r.sections, &r.outcome);
    r.reportLines = SplitLines(r.report);
    r.pageLines = SplitLines(r.page);

    ImageFile memory = ImageFile::FromBytes(bytes);
    SectionList memorySections;
    EXPECT_EQ(BuildStructureReport(&memory, memorySections), r.report) << "disk and memory differ";
    EXPECT_EQ(memorySections.GetSectionCount(), r.sections.GetSectionCount());
    return r;
}

// The first line that starts with `prefix`, or a marker that shows it is missing.
std::string LineStarting(const std::vector<std::string>& lines, std::string_view prefix, size_t skip = 0) {
    for (const std::string& line : lines)
        if (line.compare(0, prefix.size(), prefix) == 0 && skip-- == 0) return line;
    return "<no line starting with " + std::string(prefix) + ">";
}

// The line after the first one equal to `line`.
std::string LineAfter(const std::vector<std::string>& lines, std::string_view line) {
    auto at = std::find(lines.begin(), lines.end(), line);
    if (at == lines.end() || at + 1 == lines.end()) return "<nothing after " + std::string(line) + ">";
    return *(at + 1);
}

// The lines of the trailing regions report, from its heading on.
std::vector<std::string> OtherRegionLines(const std::vector<std::string>& lines) {
    auto at = std::find(lines.begin(), lines.end(), "OTHERS (其余部分|剩余部分)结构说明：");
    return std::vector<std::string>(at, lines.end());
}

// A report of a PE file is complete: banner first, closing line and rule last.
void ExpectComplete(const std::string& report) {
    ASSERT_GE(report.size(), 2 * kEquals.size());
    EXPECT_EQ(report.compare(0, kEquals.size() + 2, kEquals + "\r\n"), 0);
    std::string tail = std::string(kClosingLine) + "\r\n" + kEquals;
    ASSERT_GE(report.size(), tail.size());
    EXPECT_EQ(report.compare(report.size() - tail.size(), tail.size(), tail), 0);
}

class MalformedImageTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Asia/Shanghai", 1);
        tzset();
    }
};

// ---- e_lfanew -------------------------------------------------------------------------------

TEST_F(MalformedImageTest, LfanewThatReachesNoFullSignatureIsNotAPeFile) {
    struct Case {
        const char* what;
        uint32_t lfanew;
        size_t fileSize;
    };
    const Case cases[] = {
        {"past the end", 0x200, 0x100},
        {"exactly at the end", 0x100, 0x100},
        {"signature cut short", 0xFE, 0x100},
        {"0x80000000", 0x80000000u, 0x100},
        {"0xFFFFFFFC (the signature would wrap past 2^32)", 0xFFFFFFFCu, 0x100},
        {"0xFFFFFFFF", 0xFFFFFFFFu, 0x100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PeBuilder pe = PeBuilder::Pe32(0x80);
        pe.Resize(c.fileSize).Set32(0x3C, c.lfanew);
        // A signature in the bytes that are there, so only the offset decides.
        if (c.lfanew < c.fileSize) pe.SetBytes(c.lfanew, std::string_view("PE\0\0", 4)).Resize(c.fileSize);
        Inspection r = Inspect(pe.Bytes());
        EXPECT_EQ(r.report, "");
        EXPECT_EQ(r.sections.GetSectionCount(), 0u);
        EXPECT_TRUE(r.sections.SectionTableValid());
        EXPECT_EQ(r.outcome, FileInfoOutcome::NotPe);
        ASSERT_EQ(r.pageLines.size(), 5u);
        EXPECT_EQ(r.pageLines[3].rfind(kNotPe, 0), 0u) << r.pageLines[3];
    }
}

// Offsets of 0x80000000 and above cannot be sought, so a signature there is never found, even
// in a file that is large enough to hold it.
TEST_F(MalformedImageTest, SignatureAt0x80000000InAFileThatHoldsItIsNotFound) {
    TempFile file(PeBuilder::Pe32(0x80).Set32(0x3C, 0x80000000u).Resize(0x40).Bytes());
    int fd = ::open(file.Path().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    bool written = ::pwrite(fd, "PE\0\0", 4, off_t{0x80000000}) == 4;
    ::close(fd);
    if (!written) GTEST_SKIP() << "no sparse 2 GiB file here";

    SectionList sections;
    std::optional<ImageFile> image = ImageFile::Open(file.Path());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Size(), 0x80000004u);
    EXPECT_EQ(GetNtHeadersOffset(*image), 0x80000000u);
    EXPECT_FALSE(IsPeFile(*image));
    EXPECT_EQ(BuildStructureReport(&*image, sections), "");
    FileInfoOutcome outcome{};
    FileInfoPageText(FileInfoMode::FileInfo, file.Path(), sections, &outcome);
    EXPECT_EQ(outcome, FileInfoOutcome::NotPe);
}

// The 97-byte image: the NT headers start at 4, inside the DOS header, e_lfanew doubles as
// SectionAlignment, and the optional header runs 0x9B bytes past the end of the file.
PeBuilder TinyImage() {
    PeBuilder pe = PeBuilder::Pe32(0x04);
    // SectionAlignment lies where e_lfanew does and must say 4 too.
    pe.SectionAlignment(4).FileAlignment(4).EntryPoint(0x10).Resize(97);
    return pe;
}

TEST_F(MalformedImageTest, TinyImageWithOverlappingHeadersAndLfanewBelow0x40) {
    PeBuilder pe = TinyImage();
    ASSERT_EQ(pe.Size(), 97u);
    Inspection r = Inspect(pe.Bytes());
    ExpectComplete(r.report);
    const auto& l = r.reportLines;

    // The DOS part: no stub below 0x40.
    EXPECT_EQ(LineStarting(l, "DOS stub header："),
              "DOS stub header： [地址(RAW)范围:0x00000000 - 0x00000000] [长度:0000h] [名称:DOS STUB]         "
              "[DOS下有效的EXE文件格式,存根(长度不定).]");
    EXPECT_EQ(LineStarting(l, "e_lfanew："),
              "e_lfanew：   [地址(RAW):0x0000003c] [长度:04h] [数据:0x00000004] [偏移量:0x3C] "
              "[File address of new exe header.][PE文件头地址.]");
    EXPECT_EQ(LineStarting(l, "[地址(RAW):0x0000"),
              "[地址(RAW):0x00000000] [长度:0000h] [此段数据一般由汇编器/编译器自动生成.)]");
    EXPECT_EQ(LineAfter(l, std::string(60, '-')), "[Null...] [为空...]");

    // The NT headers overlap the DOS header; the optional header is cut at the end of the file.
    EXPECT_EQ(LineStarting(l, "Signature：                  [地址(RAW)范围:"),
              "Signature：                  [地址(RAW)范围:0x00000004 - 0x00000007] [长度:04h] "
              "[PE文件标志(\"PE\",0,0),长度为\"4\".]");
    EXPECT_EQ(LineStarting(l, "OptionalHeader："),
              "OptionalHeader：             [地址(RAW)范围:0x0000001c - 0x00000060] [长度:45h] "
              "[IMAGE_OPTIONAL_HEADER32结构,默认长度为\"e0h\"(224).]");
    EXPECT_EQ(LineStarting(l, "SectionAlignment："),
              "SectionAlignment：           [地址(RAW):0x0000003c] [长度:04h] [偏移量:e_lfanew+0x38] "
              "[数据:0x00000004] [内存中的节(块\"Section\")的对齐值,常为:0x1000或0x04.]");
    // Subsystem's low byte is the file's last byte; its high byte is missing and reads as 0.
    EXPECT_EQ(LineStarting(l, "Subsystem："),
              "Subsystem：                  [地址(RAW):0x00000060] [长度:02h] [偏移量:e_lfanew+0x5C] "
              "[数据:0x0002    ] [子系统:Windows 图形用户界面/图形接口子系统(Image runs in the Windows GUI "
              "subsystem.).]");
    // Wholly past the end: 0, with the label and offset unchanged.
    EXPECT_EQ(LineStarting(l, "NumberOfRvaAndSizes："),
              "NumberOfRvaAndSizes：        [地址(RAW):0x00000078] [长度:04h] [偏移量:e_lfanew+0x74] "
              "[数据:0x00000000] [数据目录结构的数量(项数).值总为\"00000010h\"(16项).]");
    EXPECT_EQ(LineStarting(l, "DataDirectory："),
              "DataDirectory：              [地址(RAW)范围:0x0000007c - 0x000000fb] [长度:80h] "
              "[数据目录表(16项,每个成员占8字节).]");

    // No sections; the table would start past the end of the file.
    EXPECT_EQ(LineStarting(l, "[地址(RAW)范围:0x000000fc"),
              "[地址(RAW)范围:0x000000fc - 0x000000fb] [长度:0000h] [(块表|区段|节表)数目:0x0000]");
    EXPECT_EQ(r.sections.GetSectionCount(), 0u);
    EXPECT_TRUE(r.sections.SectionTableValid());

    // The trailing regions: everything "after" the table wraps; no padding line without a
    // first section.
    auto others = OtherRegionLines(l);
    ASSERT_GT(others.size(), 4u);
    EXPECT_EQ(others[2], "[地址(RAW)范围:0x000000fc - 0x00000060] [长度:ffffff65h]");
    EXPECT_EQ(LineAfter(others, "填充(目的:对齐|补齐)用的空白数据(常为:\"00 00 00 ......\"):"), kDashes);
    EXPECT_EQ(LineAfter(others, "附加数据:"), "该PE文件无附加数据.");

    // The summary.
    EXPECT_EQ(r.outcome, FileInfoOutcome::Pe);
    const auto& p = r.pageLines;
    EXPECT_EQ(LineStarting(p, "文件大小"), "文件大小      ：97 字节");
    EXPECT_EQ(LineStarting(p, "PE文件头地址"), "PE文件头地址  ：0x00000004");
    EXPECT_EQ(LineStarting(p, "基地址"), "基地址        ：0x00400000");
    EXPECT_EQ(LineStarting(p, "入口点EP(RVA)"), "入口点EP(RVA) ：0x00000010");
    EXPECT_EQ(LineStarting(p, "入口点OEP(RAW)"), "入口点OEP(RAW)：0xFFFFFFFF");
    EXPECT_EQ(LineStarting(p, "入口点EP所在节"), "入口点EP所在节：超出范围");
    EXPECT_EQ(LineStarting(p, "入口点EP首字节"), "入口点EP首字节：超出范围");
    EXPECT_EQ(LineStarting(p, "区段数目"), "区段数目      ：0 个");
    EXPECT_EQ(LineStarting(p, "链接器版本信息"), "链接器版本信息：14.0");
}

// ---- SizeOfOptionalHeader -------------------------------------------------------------------

TEST_F(MalformedImageTest, SizeOfOptionalHeaderZeroPutsTheTableOverTheOptionalHeader) {
    PeBuilder pe = PeBuilder::Pe32(0x80);
    pe.SizeOfOptionalHeader(0).NumberOfSections(2).Resize(0x400);
    Inspection r = Inspect(pe.Bytes());
    ExpectComplete(r.report);
    const auto& l = r.reportLines;
    // The optional header is reported in full all the same: its declared size plays no part.
    EXPECT_EQ(LineStarting(l, "OptionalHeader："),
              "OptionalHeader：             [地址(RAW)范围:0x00000098 - 0x00000177] [长度:e0h] "
              "[IMAGE_OPTIONAL_HEADER32结构,默认长度为\"e0h\"(224).]");
    EXPECT_EQ(LineStarting(l, "[地址(RAW)范围:0x00000098"),
              "[地址(RAW)范围:0x00000098 - 0x000000e7] [长度:0050h] [(块表|区段|节表)数目:0x0002]");
    // The headers are the optional header's bytes: Magic 010B and the linker version 14.0 make
    // the first name, and both VirtualAddress fields (SizeOfUninitializedData and
    // Win32VersionValue) are 0, so the second header is out of order.
    EXPECT_EQ(LineStarting(l, "Name："), "Name：                   0x00000098     [\x0B\x01\x0E]        "
                                          "[名称,长度:8位(16字节)的ASCII码.]");
    EXPECT_EQ(LineStarting(l, "Name：", 1), "Name：                   0x000000c0     [\x06]          "
                                            "[名称,长度:8位(16字节)的ASCII码.]");
    EXPECT_EQ(LineStarting(l, "*IMAGE_SECTION_HEADER"), "*IMAGE_SECTION_HEADER(块表|区段|节表)结构异常,所列数据仅供参考.");
    ASSERT_EQ(r.sections.GetSectionCount(), 2u);
    EXPECT_FALSE(r.sections.SectionTableValid());
    EXPECT_TRUE(std::equal(pe.Bytes().begin() + 0x98, pe.Bytes().begin() + 0xC0, r.sections.GetSection(0)->bytes));
    EXPECT_TRUE(std::equal(pe.Bytes().begin() + 0xC0, pe.Bytes().begin() + 0xE8, r.sections.GetSection(1)->bytes));
    EXPECT_EQ(r.sections.GetSectionTableEnd(), 0xE8u);
}

TEST_F(MalformedImageTest, SizeOfOptionalHeader0xFFFFPutsTheTablePastTheEnd) {
    PeBuilder pe = PeBuilder::Pe32(0x80);
    pe.SizeOfOptionalHeader(0xFFFF).NumberOfSections(3).EntryPoint(0x1000).Resize(0x400);
    Inspection r = Inspect(pe.Bytes());
    ExpectComplete(r.report);
    const auto& l = r.reportLines;
    EXPECT_EQ(LineStarting(l, "[地址(RAW)范围:0x00010097"),
              "[地址(RAW)范围:0x00010097 - 0x0001010e] [长度:0078h] [(块表|区段|节表)数目:0x0003]");
    // Headers past the end are all zeros: the second one stops the listing.
    EXPECT_EQ(LineStarting(l, "Name："), "Name：                   0x00010097     []           "
                                          "[名称,长度:8位(16字节)的ASCII码.]");
    EXPECT_EQ(LineStarting(l, "Name：", 1), "Name：                   0x000100bf     []           "
                                            "[名称,长度:8位(16字节)的ASCII码.]");
    EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& line) { return line.rfind("Name：", 0) == 0; }), 2);
    EXPECT_EQ(r.sections.GetSectionCount(), 2u);
    EXPECT_FALSE(r.sections.SectionTableValid());

    auto others = OtherRegionLines(l);
    ASSERT_GT(others.size(), 2u);
    EXPECT_EQ(others[2], "[地址(RAW)范围:0x0001010f - 0x000003ff] [长度:ffff02f1h]");
    EXPECT_EQ(LineAfter(others, "附加数据:"), "[地址(RAW)范围:0x00000000 - 0x000003ff] [长度:400h]");
    EXPECT_EQ(LineStarting(r.pageLines, "入口点EP所在节"), "入口点EP所在节：超出范围");
    EXPECT_EQ(LineStarting(r.pageLines, "区段数目"), "区段数目      ：3 个");
}

// ---- NumberOfSections -----------------------------------------------------------------------

TEST_F(MalformedImageTest, NoSectionsAtAll) {
    // The file ends exactly at the (empty) section table.
    PeBuilder pe = PeBuilder::Pe32(0x80);
    pe.EntryPoint(0x100).Resize(0x178);
    Inspection r = Inspect(pe.Bytes());
    ExpectComplete(r.report);
    const auto& l = r.reportLines;
    EXPECT_EQ(LineStarting(l, "[地址(RAW)范围:0x00000178"),
              "[地址(RAW)范围:0x00000178 - 0x00000177] [长度:0000h] [(块表|区段|节表)数目:0x0000]");
    EXPECT_EQ(LineAfter(l, "IMAGE_SECTION_HEADER (块表|区段|节表)结构如下："), "");
    EXPECT_EQ(r.sections.GetSectionCount(), 0u);
    EXPECT_TRUE(r.sections.SectionTableValid());
    auto others = OtherRegionLines(l);
    ASSERT_GT(others.size(), 2u);
    EXPECT_EQ(others[2], "[地址(RAW)范围:0x00000178 - 0x00000177] [长度:0h]");
    // The padding heading stands alone: there is no first section's data to reach.
    EXPECT_EQ(LineAfter(others, "填充(目的:对齐|补齐)用的空白数据(常为:\"00 00 00 ......\"):"), kDashes);
    EXPECT_EQ(std::count(others.begin(), others.end(), std::string(60, '-')), 1);
    EXPECT_EQ(LineAfter(others, "附加数据:"), "该PE文件无附加数据.");
    // Without sections nothing translates.
    EXPECT_EQ(LineStarting(r.pageLines, "入口点OEP(RAW)"), "入口点OEP(RAW)：0xFFFFFFFF");
    EXPECT_EQ(LineStarting(r.pageLines, "入口点EP所在节"), "入口点EP所在节：超出范围");
    EXPECT_EQ(LineStarting(r.pageLines, "区段数目"), "区段数目      ：0 个");
}

TEST_F(MalformedImageTest, SixtyFiveThousandSectionsWithTheTablePastTheEnd) {
    PeBuilder pe = PeBuilder::Pe32(0x80);
    pe.NumberOfSections(0xFFFF).Resize(0x200);
    Inspection r = Inspect(pe.Bytes());
    ExpectComplete(r.report);
    const auto& l = r.reportLines;
    EXPECT_EQ(LineStarting(l, "[地址(RAW)范围:0x00000178"),
              "[地址(RAW)范围:0x00000178 - 0x0028014f] [长度:27ffd8h] [(块表|区段|节表)数目:0xffff]");
    // Two all-zero headers, the second out of order.
    EXPECT_EQ(r.sections.GetSectionCount(), 2u);
    EXPECT_FALSE(r.sections.SectionTableValid());
    EXPECT_EQ(std::count(l.begin(), l.end(), "*IMAGE_SECTION_HEADER(块表|区段|节表)结构异常,所列数据仅供参考."), 1);

    auto others = OtherRegionLines(l);
    const std::vector<std::string> expected = {
        "OTHERS (其余部分|剩余部分)结构说明：",
        "",
        "[地址(RAW)范围:0x00280150 - 0x000001ff] [长度:ffd800b0h]",
        kEquals,
        kDashes,
        "填充(目的:对齐|补齐)用的空白数据(常为:\"00 00 00 ......\"):",
        "[地址(RAW)范围:0x00280150 - 0xffffffff] [长度:ffd7feb0h]",
        kDashes,
        std::string(60, '-'),
        "名称:\"\",第[1]个段(块表|区段|节表):",
        "[地址(RAW)范围:0x00000000 - 0xffffffff] [长度:0h]",
        std::string(60, '-'),
        "名称:\"\",第[2]个段(块表|区段|节表):",
        "[地址(RAW)范围:0x00000000 - 0xffffffff] [长度:0h]",
        std::string(60, '-'),
        kDashes,
        "附加数据:",
        "[地址(RAW)范围:0x00000000 - 0x000001ff] [长度:200h]",
        kDashes,
        kEquals,
        kClosingLine,
        kEquals,
    };
    EXPECT_EQ(others, expected);
    EXPECT_EQ(LineStarting(r.pageLines, "区段数目"), "区段数目      ：65535 个");
    EXPECT_EQ(LineStarting(r.pageLines, "入口点EP所在节"), "入口点EP所在节：超出范围");
}

// The listing never reaches beyond the headers the file holds plus two, so that is all the
// report reads and reserves room for, whatever NumberOfSections says.
TEST_F(MalformedImageTest, ListableSectionCountIsBoundByTheFile) {
    struct Case {
        const char* what;
        uint16_t count;
        size_t fileSize;
        size_t listable;
    };
    // The table starts at 0x178.
    const Case cases[] = {
        {"table past the end", 0xFFFF, 0x100, 2},
        {"file ends at the table", 0xFFFF, 0x178, 2},
        {"three whole headers and a part", 0xFFFF, 0x178 + 3 * 40 + 7, 5},
        {"count below what the file holds", 4, 0x1000, 4},
        {"no sections", 0, 0x1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PeBuilder pe = PeBuilder::Pe32(0x80);
        pe.NumberOfSections(c.count).Resize(c.fileSize);
        EXPECT_EQ(ListableSectionCount(pe.File()), c.listable);
    }
    // Ascending headers that fill the file up to its end: all of them and the two zero
    // headers after them are listed, and the listing ends there.
    PeBuilder pe = PeBuilder::Pe32(0x80);
    for (uint32_t i = 0; i < 5; ++i) pe.AddSection({".s", 0x10, 0x1000 * (i + 1), 0, 0, 0});
    pe.NumberOfSections(0xFFFF);
    Inspection r = Inspect(pe.Bytes());
    ExpectComplete(r.report);
    EXPECT_EQ(ListableSectionCount(pe.File()), 7u);
    EXPECT_EQ(r.sections.GetSectionCount(), 6u);
    EXPECT_FALSE(r.sections.SectionTableValid());
}

// ---- alignments -----------------------------------------------------------------------------

TEST_F(MalformedImageTest, ZeroAlignmentsLeaveValuesUnrounded) {
    for (bool is64 : {false, true}) {
        SCOPED_TRACE(is64 ? "PE32+" : "PE32");
        PeBuilder pe = is64 ? PeBuilder::Pe64(0x80) : PeBuilder::Pe32(0x80);
        pe.FileAlignment(0)
            .SectionAlignment(0)
            .EntryPoint(0x1234)
            .AddSection({".text", 0x1800, 0x1000, 0x1800, 0x400, 0x60000020})
            .AddSection({".data", 0x2000, 0x3000, 0x100, 0x1C00, 0xC0000040})
            .SetBytes(0x634, {0xCC, 0x90})
            .Resize(0x2000);
        Inspection r = Inspect(pe.Bytes());
        ExpectComplete(r.report);
        auto others = OtherRegionLines(r.reportLines);
        // The last section's data end without rounding; the rest is appended data.
        EXPECT_EQ(LineAfter(others, "名称:\".data\",第[2]个段(块表|区段|节表):"),
                  "[地址(RAW)范围:0x00001c00 - 0x00001cff] [长度:100h]");
        EXPECT_EQ(LineAfter(others, "附加数据:"), "[地址(RAW)范围:0x00001d00 - 0x00001fff] [长度:300h]");

        const auto& p = r.pageLines;
        EXPECT_EQ(LineStarting(p, "入口点OEP(RAW)"), "入口点OEP(RAW)：0x00000634");
        EXPECT_EQ(LineStarting(p, "入口点EP所在节"), "入口点EP所在节：[.text] [1/2]");
        EXPECT_EQ(LineStarting(p, "入口点EP首字节"), "入口点EP首字节：CC 90 00 00 00 00 00 00 ");

        ImageFile file = pe.File();
        EXPECT_EQ(RvaToVa(0x4FFF, r.sections, file), GetImageBase(file) + 0x4FFF);
        EXPECT_EQ(RvaToVa(0x5000, r.sections, file), kOutOfImage);
        Translation past = RvaToRaw(0x3150, r.sections, file);  // beyond the 0x100 raw bytes
        EXPECT_EQ(past.label, "超出范围");
        EXPECT_EQ(past.value, kOutOfImage);
        Translation data = RawToRva(0x1C80, r.sections, file);
        EXPECT_EQ(data.label, ".data");
        EXPECT_EQ(data.value, 0x3080u);
    }
}

// ---- section data ---------------------------------------------------------------------------

TEST_F(MalformedImageTest, SectionDataPastTheEndAndBackwards) {
    PeBuilder pe = PeBuilder::Pe32(0x80);
    pe.EntryPoint(0x3010)
        .AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020})
        .AddSection({".back", 0x200, 0x2000, 0x200, 0x200, 0x40000040})   // before the one above
        .AddSection({".far", 0x1000, 0x3000, 0x1000, 0x10000, 0x60000020})  // past the end
        .Resize(0x600);
    Inspection r = Inspect(pe.Bytes());
    ExpectComplete(r.report);
    EXPECT_EQ(r.sections.GetSectionCount(), 3u);
    EXPECT_TRUE(r.sections.SectionTableValid());
    auto others = OtherRegionLines(r.reportLines);
    const std::vector<std::string> expected = {
        "OTHERS (其余部分|剩余部分)结构说明：",
        "",
        "[地址(RAW)范围:0x000001f0 - 0x000005ff] [长度:410h]",
        kEquals,
        kDashes,
        "填充(目的:对齐|补齐)用的空白数据(常为:\"00 00 00 ......\"):",
        "[地址(RAW)范围:0x000001f0 - 0x000003ff] [长度:210h]",
        kDashes,
        std::string(60, '-'),
        "名称:\".text\",第[1]个段(块表|区段|节表):",
        "[地址(RAW)范围:0x00000400 - 0x000001ff] [长度:fffffe00h]",
        std::string(60, '-'),
        "名称:\".back\",第[2]个段(块表|区段|节表):",
        "[地址(RAW)范围:0x00000200 - 0x0000ffff] [长度:fe00h]",
        std::string(60, '-'),
        // The last section's end is cut back to the end of the file.
        "名称:\".far\",第[3]个段(块表|区段|节表):",
        "[地址(RAW)范围:0x00010000 - 0x000005ff] [长度:ffff0600h]",
        std::string(60, '-'),
        kDashes,
        "附加数据:",
        "该PE文件无附加数据.",
        kDashes,
        kEquals,
        kClosingLine,
        kEquals,
    };
    EXPECT_EQ(others, expected);

    // The entry point lies in the section whose data the file does not hold.
    const auto& p = r.pageLines;
    EXPECT_EQ(LineStarting(p, "入口点OEP(RAW)"), "入口点OEP(RAW)：0xFFFFFFFF");
    EXPECT_EQ(LineStarting(p, "入口点EP所在节"), "入口点EP所在节：超出范围");
    EXPECT_EQ(LineStarting(p, "入口点EP首字节"), "入口点EP首字节：超出范围");

    ImageFile file = pe.File();
    // Raw offsets below the first header whose data reach the file alignment count as headers,
    // the backwards section's data included.
    Translation raw = RawToRva(0x250, r.sections, file);
    EXPECT_EQ(raw.label, "文件头");
    EXPECT_EQ(raw.value, 0x250u);
    Translation text = RvaToRaw(0x1010, r.sections, file);
    EXPECT_EQ(text.label, "[.text] [1/3]");
    EXPECT_EQ(text.value, 0x410u);
}

TEST_F(MalformedImageTest, LastSectionEndWrapsPast4GiB) {
    PeBuilder pe = PeBuilder::Pe32(0x80);
    pe.AddSection({".wrap", 0x400, 0x1000, 0x400, 0xFFFFFE00u, 0}).Resize(0x600);
    Inspection r = Inspect(pe.Bytes());
    ExpectComplete(r.report);
    auto others = OtherRegionLines(r.reportLines);
    // 0xFFFFFE00 + 0x400 wraps to 0x200, which lies inside the file, so it is not cut back.
    EXPECT_EQ(LineAfter(others, "名称:\".wrap\",第[1]个段(块表|区段|节表):"),
              "[地址(RAW)范围:0xfffffe00 - 0x000001ff] [长度:400h]");
    EXPECT_EQ(LineAfter(others, "附加数据:"), "[地址(RAW)范围:0x00000200 - 0x000005ff] [长度:400h]");
}

// ---- names ----------------------------------------------------------------------------------

TEST_F(MalformedImageTest, SectionNamesWithoutATerminatingZeroAtTheEndOfTheFile) {
    struct Case {
        const char* what;
        std::string name;       // the 8 bytes of the name field, the file's last bytes
        std::string listed;     // in the section header listing
        std::string trailing;   // in the trailing regions report
    };
    const Case cases[] = {
        {"ASCII", "ABCDEFGH", "ABCDEFGH]   ", "ABCDEFGH"},
        // GBK text ending in a lead byte: the listing turns the unprintable eighth byte into '?';
        // the trailing report keeps it, and the lone byte decodes to its private-use character.
        {"GBK", "\xD6\xD0\xCE\xC4.ab\xB0", "中文.ab?]   ", "中文.ab\xEF\x9E\xB0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PeBuilder pe = PeBuilder::Pe32(0x80);
        pe.NumberOfSections(1).SetBytes(0x178, c.name);
        ASSERT_EQ(pe.Size(), 0x180u);  // the file ends right after the name
        Inspection r = Inspect(pe.Bytes());
        ExpectComplete(r.report);
        const auto& l = r.reportLines;
        EXPECT_EQ(LineStarting(l, "Name："),
                  "Name：                   0x00000178     [" + c.listed + "[名称,长度:8位(16字节)的ASCII码.]");
        EXPECT_EQ(LineStarting(l, "VirtualSize："),
                  "VirtualSize：            0x00000180     00000000     [V(VS),内存中大小(对齐前的长度).]");
        EXPECT_EQ(LineStarting(l, "名称:"), "名称:\"" + c.trailing + "\",第[1]个段(块表|区段|节表):");
        ASSERT_EQ(r.sections.GetSectionCount(), 1u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.sections.GetSection(0)->Name()), 8), c.name);
    }
}

// Found by fuzzing (fuzz/regressions/report-section-name-with-line-break): a section name may
// hold control bytes, line breaks included. Only the eighth byte of a name is ever replaced, so
// such a name breaks the line it stands in; the texts keep every other line as it is.
TEST_F(MalformedImageTest, SectionNameWithALineBreakIsShownAsTheFileHoldsIt) {
    PeBuilder pe = PeBuilder::Pe32(0x80);
    pe.EntryPoint(0x1000).AddSection({".\r\n$", 0x200, 0x1000, 0x200, 0x200, 0x60000020}).Resize(0x400);
    Inspection r = Inspect(pe.Bytes());
    ExpectComplete(r.report);
    EXPECT_NE(r.report.find("Name：                   0x00000178     [.\r\n$]       [名称,长度:8位(16字节)的ASCII码.]\r\n"),
              std::string::npos);
    EXPECT_NE(r.report.find("\r\n名称:\".\r\n$\",第[1]个段(块表|区段|节表):\r\n"), std::string::npos);
    std::string summary = FormatFileSummary(pe.File(), "", r.sections);
    EXPECT_NE(summary.find("\r\n入口点EP所在节：[.\r\n$] [1/1]\r\n入口点EP首字节：00 00 00 00 00 00 00 00 \r\n"),
              std::string::npos);
    EXPECT_EQ(SplitLines(summary).size(), 16u);
}

TEST_F(MalformedImageTest, NamesReadFromTheFileStopAtItsEnd) {
    // A name whose last byte, at the end of the file, is the first half of a GBK character.
    std::vector<uint8_t> bytes = {'x', 'a', 'b', 0xB0};
    ImageFile file = ImageFile::FromBytes(bytes);
    EXPECT_EQ(ReadNameAt(file, 1), "ab\xEF\x9E\xB0(*读文件失败)");
    EXPECT_EQ(ReadNameAt(file, 4), "(*读文件失败)");
    EXPECT_EQ(ReadNameAt(file, 0xFFFFFFFFu), "(*读文件失败)");
    EXPECT_EQ(FormatBytesAt(file, 2, 8), "62 B0 [End]");
}

// ---- truncation -----------------------------------------------------------------------------

// A well-formed image with two sections, an entry point and appended data.
PeBuilder ValidImage(bool is64) {
    PeBuilder pe = is64 ? PeBuilder::Pe64(0xC0) : PeBuilder::Pe32(0xC0);
    pe.EntryPoint(0x1004)
        .AddSection({".text", 0x180, 0x1000, 0x200, 0x400, 0x60000020}, std::string(0x40, '\x90'))
        .AddSection({".rdata", 0x80, 0x2000, 0x200, 0x600, 0x40000040}, "KERNEL32.dll")
        .DataDirectory(1, 0x2000, 0x28)
        .Resize(0x810);
    return pe;
}

// Every prefix of a valid image: a report that ends with its closing line once the signature is
// whole (and nothing before that), fifteen summary lines, and the same text from disk and from
// an exact-size copy in memory.
TEST_F(MalformedImageTest, ValidImageTruncatedAtEveryByte) {
    for (bool is64 : {false, true}) {
        SCOPED_TRACE(is64 ? "PE32+" : "PE32");
        PeBuilder pe = ValidImage(is64);
        const size_t signatureEnd = pe.Lfanew() + 4;
        TempFile disk(pe.Bytes());
        // Cut the one file shorter and shorter.
        for (size_t n = pe.Size() + 1; n-- > 0;) {
            SCOPED_TRACE(n);
            ASSERT_EQ(::truncate(disk.Path().c_str(), static_cast<off_t>(n)), 0);
            std::vector<uint8_t> bytes = pe.Truncated(n);
            ImageFile memory = ImageFile::FromBytes(bytes);
            SectionList sections;
            std::string report = BuildStructureReport(&memory, sections);

            SectionList diskSections;
            std::string diskReport;
            {
                std::optional<ImageFile> file = ImageFile::Open(disk.Path());
                ASSERT_TRUE(file);
                diskReport = BuildStructureReport(&*file, diskSections);
            }
            ASSERT_EQ(diskReport, report);
            FileInfoOutcome outcome{};
            std::string page = FileInfoPageText(FileInfoMode::FileInfo, disk.Path(), diskSections, &outcome);

            if (n < signatureEnd) {
                ASSERT_EQ(report, "");
                ASSERT_EQ(outcome, FileInfoOutcome::NotPe);
                continue;
            }
            ASSERT_NO_FATAL_FAILURE(ExpectComplete(report));
            ASSERT_EQ(outcome, FileInfoOutcome::Pe);
            std::vector<std::string> summary = SplitLines(FormatFileSummary(memory, disk.Path(), sections));
            ASSERT_EQ(summary.size(), 15u);
            ASSERT_EQ(summary[1], Format("文件大小      ：%zu 字节", n));
            // The page frames the same summary.
            ASSERT_NE(page.find(FormatFileSummary(memory, disk.Path(), sections)), std::string::npos);
            // The trailing report measures from the section table to the file's last byte.
            auto others = OtherRegionLines(SplitLines(report));
            ASSERT_GT(others.size(), 2u);
            uint32_t tableEnd = sections.GetSectionTableEnd();
            ASSERT_EQ(others[2], Format("[地址(RAW)范围:0x%08x - 0x%08x] [长度:%xh]", tableEnd,
                                        static_cast<uint32_t>(n - 1), static_cast<uint32_t>(n - tableEnd)));
        }
    }
}

// Cut inside the section table: the list ends with the first all-zero header after the first.
TEST_F(MalformedImageTest, TableCutInsideTheSecondHeader) {
    PeBuilder pe = ValidImage(false);
    const uint32_t table = pe.SectionTableOffset();
    Inspection r = Inspect(pe.Truncated(table + 40 + 0x0C));  // the second header's name and sizes only
    ExpectComplete(r.report);
    ASSERT_EQ(r.sections.GetSectionCount(), 2u);
    EXPECT_FALSE(r.sections.SectionTableValid());
    EXPECT_EQ(FormatSectionName(r.sections.GetSection(1)->Name()), ".rdata");
    EXPECT_EQ(r.sections.GetSection(1)->VirtualAddress(), 0u);
    EXPECT_EQ(LineStarting(r.reportLines, "*IMAGE_SECTION_HEADER"),
              "*IMAGE_SECTION_HEADER(块表|区段|节表)结构异常,所列数据仅供参考.");
}

}  // namespace
}  // namespace vantle

/*
 * Checks the optional-header piece of the report: one line per optional-header field, the
 * DataDirectory range, then a table of the 16 directory entries, all framed by rule lines. The
 * Machine field alone chooses the layout, whatever Magic says. The 32-bit layout has 30 field
 * lines and includes BaseOfData; the 64-bit one has 29 and shows 8-byte wide values. Addresses are
 * e_lfanew + 0x18 plus the field's offset, wrapping at 32 bits. Bytes past the end of the file
 * read as 0, while labels and addresses stay. The helpers turn the appended text into lines and
 * pick out the single-field lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/image/TextFormat.h"
#include "core/report/OptionalHeaderReport.h"
#include "support/PeBuilder.h"

namespace vantle {
namespace {

using test::PeBuilder;
using test::SplitLines;

// ReportOptionalHeader appends, so an empty start leaves only this piece.
std::string ReportOf(const ImageFile& file) {
    std::string text;
    ReportOptionalHeader(file, text);
    return text;
}

std::vector<std::string> LinesOf(const ImageFile& file) { return SplitLines(ReportOf(file)); }

// The field lines: those that show one field's address.
std::vector<std::string> FieldLines(const std::vector<std::string>& lines) {
    std::vector<std::string> fields;
    for (const std::string& line : lines)
        if (line.find("[地址(RAW):0x") != std::string::npos) fields.push_back(line);
    return fields;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(OptionalHeaderReportTest, Pe32PieceFrame) {
    std::string text = ReportOf(PeBuilder::Pe32(0x80).File());
    const std::string rule(96, '-');
    const std::string shortRule(60, '-');
    std::vector<std::string> lines = SplitLines(text);
    // Rule, heading, empty line, 30 fields, range, rule, heading, empty line, range, short rule,
    // column heading, 16 entries, short rule, rule, and the empty rest after the last line end.
    ASSERT_EQ(lines.size(), 3u + 30 + 6 + 16 + 3 + 1);
    EXPECT_EQ(lines[0], rule);
    EXPECT_EQ(lines[1], "IMAGE_OPTIONAL_HEADER32 (可选映像头)结构如下：");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3].rfind("Magic：", 0), 0u);
    EXPECT_EQ(lines[32].rfind("NumberOfRvaAndSizes：", 0), 0u);
    // The directory sits 0x60 into the PE32 optional header: 0x98 + 0x60 = 0xF8, and 16 entries of
    // 8 bytes (0x80) end it at 0x177.
    EXPECT_EQ(lines[33],
              "DataDirectory：              [地址(RAW)范围:0x000000f8 - 0x00000177] [长度:80h] "
              "[数据目录表(16项,每个成员占8字节).]");
    EXPECT_EQ(lines[34], rule);
    EXPECT_EQ(lines[35], "IMAGE_DATA_DIRECTORY (数据目录表)结构如下：");
    EXPECT_EQ(lines[36], "");
    EXPECT_EQ(lines[37], "[地址(RAW)范围:0x000000f8 - 0x00000177] [长度:80h] [数据目录表(16项,每个成员占8字节).]");
    EXPECT_EQ(lines[38], shortRule);
    EXPECT_EQ(lines[39].rfind("        [成员]", 0), 0u);
    EXPECT_EQ(lines[40].rfind("Export Table：", 0), 0u);
    EXPECT_EQ(lines[55].rfind("保留：", 0), 0u);
    EXPECT_EQ(lines[56], shortRule);
    EXPECT_EQ(lines[57], rule);
    // The piece ends with its rule line and its line end.
    EXPECT_EQ(lines[58], "");
    // Lines end in CR LF, and the text's last characters are the closing rule and that line end.
    EXPECT_TRUE(text.ends_with(rule + "\r\n"));
}

TEST(OptionalHeaderReportTest, Pe64PieceFrame) {
    std::vector<std::string> lines = LinesOf(PeBuilder::Pe64(0x80).File());
    EXPECT_EQ(lines[1], "IMAGE_OPTIONAL_HEADER64 (可选映像头)结构如下：");
    // In the 64-bit layout the directory starts 0x70 into the header: 0x98 + 0x70 = 0x108, ending
    // at 0x108 + 0x80 - 1 = 0x187.
    EXPECT_TRUE(HasLine(lines,
                        "DataDirectory：              [地址(RAW)范围:0x00000108 - 0x00000187] [长度:80h] "
                        "[数据目录表(16项,每个成员占8字节).]"));
    EXPECT_TRUE(HasLine(lines, "[地址(RAW)范围:0x00000108 - 0x00000187] [长度:80h] [数据目录表(16项,每个成员占8字节).]"));
}

TEST(OptionalHeaderReportTest, FieldLineCountAndLayoutFollowMachine) {
    struct Case {
        const char* what;
        PeBuilder pe;
        size_t fieldLines;
        bool hasBaseOfData;
        const char* heading;
    };
    // BaseOfData is the field the 64-bit layout drops, which is why the counts differ by one.
    const Case cases[] = {
        {"PE32", PeBuilder::Pe32(), 30, true, "IMAGE_OPTIONAL_HEADER32 (可选映像头)结构如下："},
        {"PE32+", PeBuilder::Pe64(), 29, false, "IMAGE_OPTIONAL_HEADER64 (可选映像头)结构如下："},
        // Machine alone decides, whatever the optional header's Magic says.
        {"PE32+ header, i386 machine", PeBuilder::Pe64().Machine(0x014C), 30, true,
         "IMAGE_OPTIONAL_HEADER32 (可选映像头)结构如下："},
        {"PE32 header, IA64 machine", PeBuilder::Pe32().Machine(0x0200), 29, false,
         "IMAGE_OPTIONAL_HEADER64 (可选映像头)结构如下："},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = LinesOf(c.pe.File());
        std::vector<std::string> fields = FieldLines(lines);
        EXPECT_EQ(fields.size(), c.fieldLines);
        EXPECT_EQ(lines[1], c.heading);
        bool baseOfData = std::any_of(fields.begin(), fields.end(),
                                      [](const std::string& l) { return l.rfind("BaseOfData：", 0) == 0; });
        EXPECT_EQ(baseOfData, c.hasBaseOfData);
    }
}

TEST(OptionalHeaderReportTest, Pe32FieldLines) {
    PeBuilder pe = PeBuilder::Pe32(0x80);
    // Set8 takes a raw file offset (0x80 + 0x1A = 0x9A), while Nt16 and Nt32 count from e_lfanew:
    // 0x28 is AddressOfEntryPoint at raw 0xA8, 0x5E is DllCharacteristics at 0xDE. Fields not
    // written, such as ImageBase 0x00400000 and Subsystem 2, show the builder's values.
    pe.Set8(0x80 + 0x1A, 0xAB)
        .Nt32(0x28, 0x00012345)
        .Nt32(0x30, 0x00003000)
        .Nt16(0x5E, 0x8140)
        .Nt32(0x60, 0x00100000)
        .Nt32(0x74, 0x10);
    std::vector<std::string> lines = LinesOf(pe.File());
    // Each expected line must appear whole; a 1-byte value such as 0xAB is padded with blanks to
    // the width of a 32-bit value.
    for (const char* expected : {
             "Magic：                      [地址(RAW):0x00000098] [长度:02h] [偏移量:e_lfanew+0x18] [数据:0x010B    ] "
             "[标志字(幻数),常值为\"010Bh\".用来说明文件是ROM映像,还是普通可执行的映像.]",
             "MajorLinkerVersion：         [地址(RAW):0x0000009a] [长度:01h] [偏移量:e_lfanew+0x1A] [数据:0xAB      ] "
             "[链接器主(首)版本号.]",
             "AddressOfEntryPoint(RVA)：   [地址(RAW):0x000000a8] [长度:04h] [偏移量:e_lfanew+0x28] [数据:0x00012345] "
             "[程序开始执行的入口地址/入口点EP(RVA).这是一个\"相对虚拟地址\".]",
             "BaseOfData：                 [地址(RAW):0x000000b0] [长度:04h] [偏移量:e_lfanew+0x30] [数据:0x00003000] "
             "[数据段(块)起始地址.]",
             "ImageBase：                  [地址(RAW):0x000000b4] [长度:04h] [偏移量:e_lfanew+0x34] [数据:0x00400000] "
             "[基址,程序默认装入的基地址.]",
             "MajorOperatingSystemVersion：[地址(RAW):0x000000c0] [长度:02h] [偏移量:e_lfanew+0x40] [数据:0x0006    ] "
             "[操作系统主(首)版本号.]",
             "Subsystem：                  [地址(RAW):0x000000dc] [长度:02h] [偏移量:e_lfanew+0x5C] [数据:0x0002    ] "
             "[子系统:Windows 图形用户界面/图形接口子系统(Image runs in the Windows GUI subsystem.).]",
             "DllCharacteristics：         [地址(RAW):0x000000de] [长度:02h] [偏移量:e_lfanew+0x5E] [数据:0x8140    ] "
             "[DLLMain()函数何时被调用.当文件为DLL程序时使用,默认值为\"0\".]",
             "SizeOfStackReserve：         [地址(RAW):0x000000e0] [长度:04h] [偏移量:e_lfanew+0x60] [数据:0x00100000] "
             "[初始化时为线程保留的栈大小.]",
             "NumberOfRvaAndSizes：        [地址(RAW):0x000000f4] [长度:04h] [偏移量:e_lfanew+0x74] [数据:0x00000010] "
             "[数据目录结构的数量(项数).值总为\"00000010h\"(16项).]",
         })
        EXPECT_TRUE(HasLine(lines, expected)) << expected;
}

TEST(OptionalHeaderReportTest, Pe64WideValuesShowAllSixteenDigits) {
    PeBuilder pe = PeBuilder::Pe64(0x80);
    // ImageBase and the stack and heap sizes are 8 bytes in this layout and show all 16 digits,
    // leading zeros included. LoaderFlags stays 4 bytes, so NumberOfRvaAndSizes lands at e_lfanew
    // + 0x84 = 0x104.
    pe.ImageBase(0x123456789ABCDEF0ull)
        .Nt64(0x60, 0x100000)                 // SizeOfStackReserve
        .Nt64(0x68, 0x1000)                   // SizeOfStackCommit
        .Nt64(0x78, 0xFFFFFFFF00000001ull)    // SizeOfHeapCommit
        .Nt32(0x80, 0x00000001);              // LoaderFlags
    std::vector<std::string> lines = LinesOf(pe.File());
    for (const char* expected : {
             "ImageBase：                  [地址(RAW):0x000000b0] [长度:08h] [偏移量:e_lfanew+0x30] "
             "[数据:0x123456789ABCDEF0] [基址,程序默认装入的基地址.]",
             "SizeOfStackReserve：         [地址(RAW):0x000000e0] [长度:08h] [偏移量:e_lfanew+0x60] "
             "[数据:0x0000000000100000] [初始化时为线程保留的栈大小.]",
             "SizeOfStackCommit：          [地址(RAW):0x000000e8] [长度:08h] [偏移量:e_lfanew+0x68] "
             "[数据:0x0000000000001000] [初始化时线程实际使用的栈大小.这个值总比\"SizeOfStackReserve\"要小一些.]",
             "SizeOfHeapCommit：           [地址(RAW):0x000000f8] [长度:08h] [偏移量:e_lfanew+0x78] "
             "[数据:0xFFFFFFFF00000001] [初始化时进程实际使用的堆大小.这个值总比\"SizeOfHeapReserve\"要小一些.]",
             "LoaderFlags：                [地址(RAW):0x00000100] [长度:04h] [偏移量:e_lfanew+0x80] [数据:0x00000001] "
             "[设置自动调用断点或调试器.与调试有关,默认值为\"0\".]",
             "NumberOfRvaAndSizes：        [地址(RAW):0x00000104] [长度:04h] [偏移量:e_lfanew+0x84] [数据:0x00000010] "
             "[数据目录结构的数量(项数).值总为\"00000010h\"(16项).]",
         })
        EXPECT_TRUE(HasLine(lines, expected)) << expected;
}

TEST(OptionalHeaderReportTest, SubsystemDescriptions) {
    struct Case {
        uint16_t value;
        const char* text;
    };
    // Values with no entry (4, 6, and 15 upward) all give the out-of-range text.
    const Case cases[] = {
        {0, "未知(Unknown subsystem.)"},
        {1, "无子系统/一般为驱动(Image doesn't require a subsystem.)"},
        {2, "Windows 图形用户界面/图形接口子系统(Image runs in the Windows GUI subsystem.)"},
        {3, "Windows 控制台/字符子系统(Image runs in the Windows character subsystem.)"},
        {4, "超出可判断范围(error.)"},
        {5, "OS/2 控制台/字符子系统(image runs in the OS/2 character subsystem.)"},
        {6, "超出可判断范围(error.)"},
        {7, "Posix 控制台/字符子系统(image runs in the Posix character subsystem.)"},
        {8, "Windows9x 驱动(image is a native Win9x driver.)"},
        {9, "Windows CE(Image runs in the Windows CE subsystem.)"},
        {10, "EFI 应用程序(EFI APPLICATION.)"},
        {11, "EFI 引导服务设备(EFI BOOT SERVICE DRIVER.)"},
        {12, "EFI 运行时间驱动(EFI RUNTIME DRIVER.)"},
        {13, "EFI 只读存储器(EFI ROM.)"},
        {14, "X-Box(XBOX.)"},
        {15, "超出可判断范围(error.)"},
        {16, "超出可判断范围(error.)"},
        {0x0102, "超出可判断范围(error.)"},
        {0xFFFF, "超出可判断范围(error.)"},
    };
    for (const Case& c : cases) EXPECT_EQ(DescribeSubsystem(c.value), c.text) << c.value;
}

TEST(OptionalHeaderReportTest, SubsystemLineForValuesWithoutDescription) {
    for (uint16_t value : {uint16_t{4}, uint16_t{6}}) {
        for (PeBuilder pe : {PeBuilder::Pe32(0x80), PeBuilder::Pe64(0x80)}) {
            pe.Subsystem(value);
            // Subsystem sits at e_lfanew + 0x5C = 0xDC in both layouts, so one expected line
            // serves both builders.
            std::string expected = Format(
                "Subsystem：                  [地址(RAW):0x000000dc] [长度:02h] [偏移量:e_lfanew+0x5C] [数据:0x%04X    ] "
                "[子系统:超出可判断范围(error.).]",
                value);
            EXPECT_TRUE(HasLine(LinesOf(pe.File()), expected)) << expected;
        }
    }
}

// A file that ends inside the optional header: labels and offsets stay, values past the end
// read as 0, and a field cut in two keeps the bytes the file holds.
TEST(OptionalHeaderReportTest, FileEndingInsideTheOptionalHeader) {
    for (PeBuilder pe : {PeBuilder::Pe32(0x80), PeBuilder::Pe64(0x80)}) {
        SCOPED_TRACE(pe.Is64() ? "PE32+" : "PE32");
        pe.Nt32(0x1C, 0x11223344).DataDirectory(1, 0x2000, 0x28);
        std::vector<std::string> whole = LinesOf(pe.File());
        // Cut after the first two bytes of SizeOfCode.
        std::vector<std::string> cut = LinesOf(ImageFile::FromBytes(pe.Truncated(0x80 + 0x18 + 0x06)));
        // Truncated(0x9E) ends after the first two bytes of SizeOfCode (0x9C-0x9F), keeping 0x3344
        // of 0x11223344. The cut changes values only, never the number of lines.
        ASSERT_EQ(cut.size(), whole.size());
        for (size_t i = 0; i < whole.size(); ++i) {
            size_t at = whole[i].find("[数据:");
            if (at == std::string::npos) at = whole[i].find("     0x");  // directory lines: up to the RVA
            // Every line of the cut file must match the whole file's line up to where its values
            // begin.
            ASSERT_EQ(cut[i].substr(0, at), whole[i].substr(0, at)) << i;
        }
        // Magic at 0x98-0x99 lies inside the kept bytes, so it keeps each layout's own value.
        EXPECT_TRUE(HasLine(cut, Format("Magic：                      [地址(RAW):0x00000098] [长度:02h] [偏移量:e_lfanew+0x18] "
                                        "[数据:0x%04X    ] [标志字(幻数),常值为\"010Bh\".用来说明文件是ROM映像,"
                                        "还是普通可执行的映像.]",
                                        pe.Is64() ? 0x020B : 0x010B)));
        EXPECT_TRUE(HasLine(cut, "SizeOfCode：                 [地址(RAW):0x0000009c] [长度:04h] [偏移量:e_lfanew+0x1C] "
                                 "[数据:0x00003344] [代码段(块)大小,所有Code Section总共的大小(只入不舍),"
                                 "这个值是向上对齐某一个值的整数倍.]"));
        EXPECT_TRUE(HasLine(cut, "Subsystem：                  [地址(RAW):0x000000dc] [长度:02h] [偏移量:e_lfanew+0x5C] "
                                 "[数据:0x0000    ] [子系统:未知(Unknown subsystem.).]"));
        // Entry 1 sits 8 bytes after the directory start: 0xF8 + 8 = 0x100 (e_lfanew+0x80) for
        // PE32, and 0x108 + 8 = 0x110 (e_lfanew+0x90) for PE32+. Its 0x2000 and 0x28 lie past the
        // cut and read as 0.
        std::string import = pe.Is64() ? "Import Table：              0x00000110     [e_lfanew+0x090]     0x00000000     "
                                         "0x00000000     [ 导入表 ]     [IMAGE_DIRECTORY_ENTRY_IMPORT]"
                                       : "Import Table：              0x00000100     [e_lfanew+0x080]     0x00000000     "
                                         "0x00000000     [ 导入表 ]     [IMAGE_DIRECTORY_ENTRY_IMPORT]";
        EXPECT_TRUE(HasLine(cut, import));
    }
}

// e_lfanew near the top of the 32-bit range: the shown offsets wrap, nothing is read.
TEST(OptionalHeaderReportTest, OffsetsWrapAroundFromAHugeLfanew) {
    // 0xFFFFFFF0 + 0x18 wraps to 0x08 for Magic, and the directory at +0x60 spans 0x68-0xE7.
    // Machine at e_lfanew + 4 cannot be read and counts as 0, which takes the 32-bit layout with
    // its 30 field lines.
    PeBuilder pe = PeBuilder::Pe32().Set32(0x3C, 0xFFFFFFF0u);
    std::vector<std::string> lines = LinesOf(pe.File());
    EXPECT_EQ(FieldLines(lines).size(), 30u);
    EXPECT_TRUE(HasLine(lines, "Magic：                      [地址(RAW):0x00000008] [长度:02h] [偏移量:e_lfanew+0x18] "
                               "[数据:0x0000    ] [标志字(幻数),常值为\"010Bh\".用来说明文件是ROM映像,还是普通可执行的映像.]"));
    EXPECT_TRUE(HasLine(lines, "[地址(RAW)范围:0x00000068 - 0x000000e7] [长度:80h] [数据目录表(16项,每个成员占8字节).]"));
}

}  // namespace
}  // namespace vantle

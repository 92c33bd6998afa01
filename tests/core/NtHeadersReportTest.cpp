/*
 * Checks the text of three report pieces for the NT headers of images built by PeBuilder: the
 * region summary, the signature line, and the file-header fields followed by the characteristics
 * reference table. Each piece appends to a caller's string. The local helpers start from an empty
 * string, so each test sees one piece alone, split into lines whose last element is the empty rest
 * after the final line end. The 32- or 64-bit layout is chosen by the Machine field alone. Offsets
 * are shown as e_lfanew plus fixed distances, wrapping at 32 bits. Bytes past the end of the file
 * read as 0, and the file-header tests pin the time zone so calendar times come out fixed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/report/FileHeaderTables.h"
#include "core/report/NtHeadersReport.h"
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


// The closing text of the OptionalHeader region line; the 32- and 64-bit forms differ only in the
// stated default length, e0h versus f0h.
const char kOptional32Tail[] = "[IMAGE_OPTIONAL_HEADER32结构,默认长度为\"e0h\"(224).]";
const char kOptional64Tail[] = "[IMAGE_OPTIONAL_HEADER64结构,默认长度为\"f0h\"(240).]";
const char kMachineTail[] = " [运行平台(可执行文件的CPU类型,常值为:\"014Ch\").]";

// Returns the region piece alone: ReportNtHeadersRegions appends to out, so an empty start leaves
// only its text. Signature and FileHeaderText below wrap the other two pieces the same way.
std::string Regions(const ImageFile& file) {
    std::string out;
    ReportNtHeadersRegions(file, out);
    return out;
}

std::string Signature(const ImageFile& file) {
    std::string out;
    ReportSignature(file, out);
    return out;
}

std::string FileHeaderText(const ImageFile& file) {
    std::string out;
    ReportFileHeader(file, out);
    return out;
}

// With e_lfanew 0xE8 the regions follow one another: Signature 0xE8-0xEB (4 bytes), FileHeader
// 0xEC-0xFF (0x14), OptionalHeader 0x100 to 0x100 + 0xE0 - 1 = 0x1DF. Ends are inclusive, so each
// end is start + length - 1.
TEST(NtHeadersRegionsTest, TypicalPe32) {
    Lines lines = SplitLines(Regions(PeBuilder::Pe32(0xE8).File()));
    // The final empty string is what SplitLines gives after the last line end, not a blank line in
    // the text.
    Lines expected = {
        kBannerLine,
        "IMAGE_NT_HEADERS32 (PE文件头)结构说明：",
        "",
        "Signature：                  [地址(RAW)范围:0x000000e8 - 0x000000eb] [长度:04h] "
        "[PE文件标志(\"PE\",0,0),长度为\"4\".]",
        "FileHeader：                 [地址(RAW)范围:0x000000ec - 0x000000ff] [长度:14h] "
        "[IMAGE_FILE_HEADER结构,长度为\"20\".]",
        std::string("OptionalHeader：             [地址(RAW)范围:0x00000100 - 0x000001df] [长度:e0h] ") +
            kOptional32Tail,
        kBannerLine,
        "",
    };
    EXPECT_EQ(lines, expected);
}

// The layout follows Machine alone, never the optional header's Magic.
struct BitnessCase {
    // Written into the file header; the only input that decides the layout.
    uint16_t machine;
    // Used only to pick the Pe32 or Pe64 builder, so several cases pair a Machine with the Magic
    // of the other layout.
    uint16_t magic;
    bool is64;
};

class NtHeadersBitnessTest : public testing::TestWithParam<BitnessCase> {};

TEST_P(NtHeadersBitnessTest, TitleAndOptionalHeaderText) {
    const BitnessCase& c = GetParam();
    // With e_lfanew 0x80 the optional header starts at 0x80 + 4 + 0x14 = 0x98. It ends at 0x98 +
    // 0xE0 - 1 = 0x177 in the 32-bit layout and at 0x98 + 0xF0 - 1 = 0x187 in the 64-bit one.
    PeBuilder pe = c.magic == 0x20B ? PeBuilder::Pe64(0x80) : PeBuilder::Pe32(0x80);
    // Resize leaves room for 0xF0 bytes after 0x98, so the end of the file shortens neither
    // layout's length here.
    pe.Machine(c.machine).Resize(0x1000);
    Lines lines = SplitLines(Regions(pe.File()));
    // Banner, title, empty line, the three region lines, banner, and the empty rest.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[1], c.is64 ? "IMAGE_NT_HEADERS64 (PE文件头)结构说明：" : "IMAGE_NT_HEADERS32 (PE文件头)结构说明：");
    EXPECT_EQ(lines[5], c.is64 ? std::string("OptionalHeader：             [地址(RAW)范围:0x00000098 - 0x00000187] "
                                             "[长度:f0h] ") + kOptional64Tail
                               : std::string("OptionalHeader：             [地址(RAW)范围:0x00000098 - 0x00000177] "
                                             "[长度:e0h] ") + kOptional32Tail);
}

// 0x8664, 0x0200, 0x0284, 0xAA64, 0xA641 and 0x5064 select the 64-bit layout; 0x014C, 0x0000,
// 0x01C4 and 0x5032 select the 32-bit one.
INSTANTIATE_TEST_SUITE_P(Machines, NtHeadersBitnessTest,
                         testing::Values(BitnessCase{0x8664, 0x10B, true}, BitnessCase{0x0200, 0x10B, true},
                                         BitnessCase{0x0284, 0x20B, true}, BitnessCase{0x014C, 0x20B, false},
                                         BitnessCase{0x0000, 0x20B, false}, BitnessCase{0x01C4, 0x10B, false},
                                         BitnessCase{0xAA64, 0x20B, true}, BitnessCase{0xA641, 0x20B, true},
                                         BitnessCase{0x5064, 0x10B, true}, BitnessCase{0x5032, 0x20B, false}));

TEST(NtHeadersRegionsTest, OptionalHeaderCutByTheEndOfTheFile) {
    // 0x100 bytes: 0x68 of the optional header's 0xE0 remain.
    PeBuilder pe = PeBuilder::Pe32(0x80);
    // Truncated(0x100) keeps bytes 0x00-0xFF, so the region is clipped to 0x100 - 0x98 = 0x68
    // bytes and ends at 0xFF.
    Lines cut = SplitLines(Regions(ImageFile::FromBytes(pe.Truncated(0x100))));
    EXPECT_EQ(cut[5], std::string("OptionalHeader：             [地址(RAW)范围:0x00000098 - 0x000000ff] [长度:68h] ") +
                          kOptional32Tail);
    // One byte short of the whole optional header, and exactly the whole.
    Lines oneShort = SplitLines(Regions(ImageFile::FromBytes(pe.Truncated(0x98 + 0xDF))));
    // 0x98 + 0xDF = 0x177 bytes give length 0xDF ending at 0x176; one byte more gives the full
    // 0xE0 ending at 0x177, and a longer file shows no more than that.
    EXPECT_EQ(oneShort[5],
              std::string("OptionalHeader：             [地址(RAW)范围:0x00000098 - 0x00000176] [长度:dfh] ") +
                  kOptional32Tail);
    Lines whole = SplitLines(Regions(ImageFile::FromBytes(pe.Truncated(0x98 + 0xE0))));
    EXPECT_EQ(whole[5], std::string("OptionalHeader：             [地址(RAW)范围:0x00000098 - 0x00000177] [长度:e0h] ") +
                            kOptional32Tail);
    // The declared SizeOfOptionalHeader plays no part.
    pe.SizeOfOptionalHeader(0x10).Resize(0x1000);
    // Resize restores a file long enough for the full region, so the declared size is the only
    // thing that differs from whole.
    EXPECT_EQ(SplitLines(Regions(pe.File()))[5], whole[5]);
}

TEST(NtHeadersRegionsTest, OffsetsWrapAroundAt32Bits) {
    // Not a PE file, but the piece must still give its text without reading outside the file.
    PeBuilder pe = PeBuilder::Pe32(0x80).Set32(0x3C, 0xFFFFFFF0);
    // FileHeader's end wraps: 0xFFFFFFF4 + 0x13 = 0x00000007. OptionalHeader then starts at 0x08
    // with length 0, so its shown end is start - 1 = 0x07.
    Lines lines = SplitLines(Regions(pe.File()));
    ASSERT_EQ(lines.size(), 8u);
    // Only the address ranges of Signature and FileHeader are compared; their lengths are not
    // pinned.
    EXPECT_EQ(lines[3].substr(0, lines[3].find(" [长度")),
              "Signature：                  [地址(RAW)范围:0xfffffff0 - 0xfffffff3]");
    EXPECT_EQ(lines[4].substr(0, lines[4].find(" [长度")),
              "FileHeader：                 [地址(RAW)范围:0xfffffff4 - 0x00000007]");
    EXPECT_EQ(lines[5], std::string("OptionalHeader：             [地址(RAW)范围:0x00000008 - 0x00000007] [长度:00h] ") +
                            kOptional32Tail);
}

TEST(SignatureReportTest, SignatureLine) {
    // At 0xE8 the builder puts 'P', 'E', 0, 0, which read as a little-endian 32-bit value give
    // 0x00004550.
    Lines lines = SplitLines(Signature(PeBuilder::Pe32(0xE8).File()));
    Lines expected = {
        kRuleLine,
        "PE文件标志 (\"PE\",0,0)签字如下：",
        "",
        "Signature：                  [地址(RAW):0x000000e8] [长度:04h] [偏移量:e_lfanew+0x00] [数据:0x00004550] "
        "[PE文件标志(\"PE\",0,0),值总为\"00004550h\".]",
        "",
    };
    EXPECT_EQ(lines, expected);
    // Bytes the file does not hold read as 0.
    PeBuilder pe = PeBuilder::Pe32(0x80);
    // Truncated(0x82) keeps 'P' and 'E', and the two missing bytes are zero anyway, so the value
    // is unchanged; Truncated(0x81) keeps only 'P', giving 0x50.
    Lines cut = SplitLines(Signature(ImageFile::FromBytes(pe.Truncated(0x82))));
    EXPECT_NE(cut[3].find("[数据:0x00004550]"), std::string::npos);
    Lines cut2 = SplitLines(Signature(ImageFile::FromBytes(pe.Truncated(0x81))));
    EXPECT_NE(cut2[3].find("[数据:0x00000050]"), std::string::npos);
}

class FileHeaderReportTest : public testing::Test {
protected:
    // Runs once before the suite's tests. With TZ at UTC+8, stamp 0 shows as 1970.01.01 08:00:00;
    // every expected calendar time below depends on this. setenv and tzset are POSIX.
    static void SetUpTestSuite() {
        setenv("TZ", "Asia/Shanghai", 1);
        tzset();
    }
};

TEST_F(FileHeaderReportTest, FieldLines) {
    PeBuilder pe = PeBuilder::Pe32(0xE8);
    // Nt32 offsets count from e_lfanew: 0x0C and 0x10 land on PointerOfSymbolTable (0xF4) and
    // NumberOfSymbols (0xF8).
    pe.NumberOfSections(3).TimeDateStamp(0).Nt32(0x0C, 0x00012345).Nt32(0x10, 0xABCDEF01);
    Lines lines = SplitLines(FileHeaderText(pe.File()));
    ASSERT_GE(lines.size(), 10u);
    // 16-bit values are padded with blanks to the width of a 32-bit value so the descriptions line
    // up; Characteristics 0x0102 splits into 100h and 2h.
    Lines expected = {
        kRuleLine,
        "IMAGE_FILE_HEADER (映像文件头)结构如下：",
        "",
        std::string("Machine：                    [地址(RAW):0x000000ec] [长度:02h] [偏移量:e_lfanew+0x04] "
                    "[数据:0x014C    ] [Intel 386.]") + kMachineTail,
        "NumberOfSections：           [地址(RAW):0x000000ee] [长度:02h] [偏移量:e_lfanew+0x06] [数据:0x0003    ] "
        "[区段/节/块(Section)的数目.]",
        "TimeDateStamp：              [地址(RAW):0x000000f0] [长度:04h] [偏移量:e_lfanew+0x08] [数据:0x00000000] "
        "[文件创建时的时间戳(日历时间为:1970.01.01 08:00:00).]",
        "PointerOfSymbolTable：       [地址(RAW):0x000000f4] [长度:04h] [偏移量:e_lfanew+0x0C] [数据:0x00012345] "
        "[COFF符号指针,指向符号表(用于调试).]",
        "NumberOfSymbols：            [地址(RAW):0x000000f8] [长度:04h] [偏移量:e_lfanew+0x10] [数据:0xABCDEF01] "
        "[符号表(即上一字段)中的符号个数(用于调试).]",
        "SizeOfOptionHeader：         [地址(RAW):0x000000fc] [长度:02h] [偏移量:e_lfanew+0x14] [数据:0x00E0    ] "
        "[可选首部长度(可选头大小).在OBJ中,该字段为0;在可执行文件中,是指IMAGE_OPTIONAL_HEADER结构的长度.]",
        "Characteristics：            [地址(RAW):0x000000fe] [长度:02h] [偏移量:e_lfanew+0x16] [数据:0x0102    ] "
        "[特征值:100h 2h] [文件属性/特性(文件信息标志).]",
    };
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 10), expected);
    // The reference table follows directly.
    std::string text = FileHeaderText(pe.File());
    // The reference table is the piece's tail, compared byte for byte with
    // FileCharacteristicsTable().
    EXPECT_EQ(text.substr(text.size() - FileCharacteristicsTable().size()), FileCharacteristicsTable());
}

TEST_F(FileHeaderReportTest, TimeStampsOf0x80000000AndAboveAreMeaningless) {
    struct Case {
        uint32_t stamp;
        const char* calendar;
    };
    // Stamps with the top bit set give the meaningless text instead of a date. 0x7FFFFFFF is
    // 03:14:07 UTC, shown at UTC+8 as 11:14:07. 0x4F000000 = 1325400064 is 24064 s after
    // 2012.01.01 00:00 UTC, which is 06:41:04 UTC, shown as 14:41:04.
    for (Case c : {Case{0x80000000, "无意义."}, Case{0xFFFFFFFF, "无意义."}, Case{0x7FFFFFFF, "2038.01.19 11:14:07"},
                   Case{0x4F000000, "2012.01.01 14:41:04"}}) {
        Lines lines = SplitLines(FileHeaderText(PeBuilder::Pe32(0x80).TimeDateStamp(c.stamp).File()));
        std::string expected = std::string("[文件创建时的时间戳(日历时间为:") + c.calendar + ").]";
        ASSERT_GE(lines.size(), 6u);
        // Compares only the tail of the TimeDateStamp line and prints the stamp in hex on failure.
        EXPECT_EQ(lines[5].substr(lines[5].size() - expected.size()), expected) << std::hex << c.stamp;
    }
}

TEST_F(FileHeaderReportTest, SixtyFourBitImagesFindTheSameFileHeader) {
    PeBuilder pe = PeBuilder::Pe64(0x80);
    // ReadFileHeader finds the header at e_lfanew + 4 whatever the bitness; the Pe64 builder
    // writes Machine 0x8664, SizeOfOptionalHeader 0xF0 and Characteristics 0x0022.
    FileHeader header = ReadFileHeader(pe.File());
    EXPECT_EQ(header.Machine(), 0x8664);
    EXPECT_EQ(header.SizeOfOptionalHeader(), 0xF0);
    EXPECT_EQ(header.Characteristics(), 0x0022);
    Lines lines = SplitLines(FileHeaderText(pe.File()));
    EXPECT_EQ(lines[3], std::string("Machine：                    [地址(RAW):0x00000084] [长度:02h] "
                                    "[偏移量:e_lfanew+0x04] [数据:0x8664    ] [AMD64 (K8).]") + kMachineTail);
    // 0x0022: bits 4-7 give "20h" and a blank, bits 0-3 give "2h".
    EXPECT_NE(lines[9].find("[数据:0x0022    ] [特征值:20h 2h] "), std::string::npos);
}

TEST_F(FileHeaderReportTest, FileEndingInsideTheFileHeader) {
    PeBuilder pe = PeBuilder::Pe32(0x80).NumberOfSections(5).TimeDateStamp(0x12345678);
    // Right after the signature: every field is 0.
    Lines bare = SplitLines(FileHeaderText(ImageFile::FromBytes(pe.Truncated(0x84))));
    // Truncated(0x84) ends right after the 4-byte signature at 0x80, so Machine reads 0, the
    // table's unknown entry, and Characteristics 0 gives an empty decomposition.
    ASSERT_GE(bare.size(), 10u);
    EXPECT_NE(bare[3].find("[数据:0x0000    ] [未知.]"), std::string::npos);
    EXPECT_NE(bare[9].find("[数据:0x0000    ] [特征值:] "), std::string::npos);
    // Inside TimeDateStamp: the two bytes held are kept, the rest read as 0.
    FileHeader cut = ReadFileHeader(ImageFile::FromBytes(pe.Truncated(0x8A)));
    // Truncated(0x8A): Machine (0x84-0x85) and NumberOfSections (0x86-0x87) are whole.
    // TimeDateStamp (0x88-0x8B) keeps its two low bytes, so 0x12345678 reads as 0x5678.
    // SizeOfOptionalHeader at 0x94 is gone.
    EXPECT_EQ(cut.Machine(), 0x014C);
    EXPECT_EQ(cut.NumberOfSections(), 5);
    EXPECT_EQ(cut.TimeDateStamp(), 0x5678u);
    EXPECT_EQ(cut.SizeOfOptionalHeader(), 0);
    // e_lfanew where nothing can be read.
    FileHeader none = ReadFileHeader(PeBuilder::Pe32(0x80).Set32(0x3C, 0xFFFFFFF0).File());
    // bytes holds the raw header, and all of it is zero when e_lfanew + 4 lies past the file.
    for (uint8_t b : none.bytes) EXPECT_EQ(b, 0);
}

TEST(DescribeMachineTest, KnownUnknownAndUnrecognised) {
    struct Case {
        uint16_t machine;
        const char* text;
    };
    // 0x0000 has its own unknown entry, apart from the unrecognised text for values missing from
    // the table. 0xAA64 is unrecognised here yet selects the 64-bit layout above, so the layout
    // choice does not rest on this table.
    for (Case c : {Case{0x0000, "[未知.]"}, Case{0x014C, "[Intel 386.]"},
                   Case{0x0162, "[MIPS little-endian, 0x160 big-endian.]"}, Case{0x0169, "[MIPS little-endian WCE v2.]"},
                   Case{0x01C2, "[THUMB.]"}, Case{0x01F0, "[IBM PowerPC Little-Endian.]"}, Case{0x0200, "[Intel 64.]"},
                   Case{0x0366, "[MIPS.]"}, Case{0x0520, "[Infineon.]"}, Case{0x0EBC, "[EFI Byte Code.]"},
                   Case{0x8664, "[AMD64 (K8).]"}, Case{0x9041, "[M32R little-endian.]"}, Case{0xC0EE, "[CEE.]"},
                   Case{0x01C4, "[无法识别.]"}, Case{0x0160, "[无法识别.]"}, Case{0xAA64, "[无法识别.]"},
                   Case{0xFFFF, "[无法识别.]"}}) {
        EXPECT_EQ(DescribeMachine(c.machine), c.text) << std::hex << c.machine;
    }
}

TEST(DescribeMachineTest, TableKeepsThePickerOrder) {
    // The indices are table positions: UNKNOWN at 0, I386 at 1, ARM at 12, AMD64 at 25, 0xC0EE at
    // 27.
    EXPECT_EQ(kMachineTable[0].constant, "IMAGE_FILE_MACHINE_UNKNOWN");
    EXPECT_EQ(kMachineTable[1].value, 0x014C);
    EXPECT_EQ(kMachineTable[1].constant, "IMAGE_FILE_MACHINE_I386");
    EXPECT_EQ(kMachineTable[12].constant, "IMAGE_FILE_MACHINE_ARM");
    EXPECT_EQ(kMachineTable[13].value, 0x01C2);
    EXPECT_EQ(kMachineTable[25].constant, "IMAGE_FILE_MACHINE_AMD64");
    EXPECT_EQ(kMachineTable[27].value, 0xC0EE);
    // FindMachine returns the index as an optional, which is empty for values not in the table.
    EXPECT_EQ(FindMachine(0x8664), 25u);
    EXPECT_EQ(FindMachine(0xAA64), std::nullopt);
    // Values appear once each, so a value finds one position.
    for (size_t i = 0; i < kMachineTable.size(); ++i) EXPECT_EQ(FindMachine(kMachineTable[i].value), i);
}

TEST(DescribeFileCharacteristicsTest, Decompositions) {
    struct Case {
        uint16_t value;
        const char* text;
    };
    // Nibbles go from high to low: 0xF000, 0x0F00, 0x00F0, 0x000F. Each nonzero nibble lists its
    // set bits from low to high; the three upper nibbles end with a blank, the lowest never does.
    // When 0x40 is set, its nibble lists nothing but keeps the blank. So 0xFFFF gives
    // "1000h...8000h " + "100h...800h " + " " + "1h 2h 4h 8h", with the double blank in the
    // middle.
    for (Case c : {
             Case{0x010F, "100h 1h 2h 4h 8h"},
             Case{0x2102, "2000h 100h 2h"},
             Case{0x0100, "100h "},
             Case{0x0060, " "},      // bit 40h empties its group, which still gets its blank
             Case{0x0040, " "},
             Case{0x00F0, " "},
             Case{0x00B0, "10h 20h 80h "},
             Case{0x0000, ""},
             Case{0x0102, "100h 2h"},
             Case{0x0022, "20h 2h"},
             Case{0x8001, "8000h 1h"},
             Case{0xA000, "2000h 8000h "},
             Case{0x0F00, "100h 200h 400h 800h "},
             Case{0xFFFF, "1000h 2000h 4000h 8000h 100h 200h 400h 800h  1h 2h 4h 8h"},
         }) {
        EXPECT_EQ(DescribeFileCharacteristics(c.value), c.text) << std::hex << c.value;
    }
}

TEST(FileCharacteristicsTableTest, FixedReferenceTable) {
    Lines lines = SplitLines(FileCharacteristicsTable());
    // Four heading lines, one line per flag (15, every bit but 0x0040), the closing short rule,
    // and the empty rest.
    ASSERT_EQ(lines.size(), 4u + 15u + 2u);
    EXPECT_EQ(lines[0], kRuleLine);
    EXPECT_EQ(lines[1], kShortRuleLine);
    EXPECT_EQ(lines[2], "文件属性 特征值对照表：");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4],
              "[值:0001h] [IMAGE_FILE_RELOCS_STRIPPED          // Relocation info stripped from file.(重定位信息被移去)]");
    EXPECT_EQ(lines[10],
              "[值:0080h] [IMAGE_FILE_BYTES_REVERSED_LO        // Bytes of machine word are reversed."
              "(处理机的低位字节是相反的)]");
    EXPECT_EQ(lines[11], "[值:0100h] [IMAGE_FILE_32BIT_MACHINE            // 32 bit word machine. (32位机器)]");
    EXPECT_EQ(lines[16], "[值:2000h] [IMAGE_FILE_DLL                      // File is a DLL.(文件是DLL文件)]");
    EXPECT_EQ(lines[18],
              "[值:8000h] [IMAGE_FILE_BYTES_REVERSED_HI        // Bytes of machine word are reversed."
              "(处理机的高位字节是相反的)]");
    EXPECT_EQ(lines[19], kShortRuleLine);
    EXPECT_EQ(lines[20], "");
    // Every flag line starts with its value, names its constant, and the comments line up.
    for (size_t i = 0; i < kFileCharacteristicsTable.size(); ++i) {
        const FileCharacteristicEntry& e = kFileCharacteristicsTable[i];
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "[值:%04Xh] [", unsigned{e.value});
        // rfind(prefix, 0) == 0 holds only when the line starts with prefix.
        EXPECT_EQ(lines[4 + i].rfind(prefix, 0), 0u) << prefix;
        EXPECT_EQ(lines[4 + i].find(e.constant), std::string(prefix).size());
        // Constants are padded so that "// " begins 36 bytes after the prefix; all positions here
        // count bytes.
        EXPECT_EQ(lines[4 + i].find("// "), std::string(prefix).size() + 36) << e.constant;
        // Bit 0x0040 gets no line, just as its group is emptied in the decomposition.
        EXPECT_EQ(lines[4 + i].find("[值:0040h]"), std::string::npos);
    }
}

TEST(NtHeadersReportTest, PiecesAppendToWhatIsThere) {
    ImageFile file = PeBuilder::Pe64().File();
    // Each piece appends without clearing out, so the pieces follow any earlier text in call
    // order.
    std::string out = "before";
    ReportNtHeadersRegions(file, out);
    ReportSignature(file, out);
    ReportFileHeader(file, out);
    EXPECT_EQ(out, "before" + Regions(file) + Signature(file) + FileHeaderText(file));
}

}  // namespace
}  // namespace vantle

/*
 * Tests the listing of an image's exception directory and the per-row unwind text, using images
 * built by ExceptionImage from function entries and a blob of unwind data. Each test opens its
 * image through Opened, which collects the section list and then lists the runtime functions;
 * Unwind renders one row's record and follows any chain. In the expected text the x64 entries
 * start at RAW 0x800, 12 bytes apart, and unwind data at RVA 0x2000 maps to RAW 0x600. Separate
 * tests cover x64 rows, ARM64 packed and unpacked forms, hostile records, directory size faults,
 * and the raw words other machines show.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exceptions/RuntimeFunctionRows.h"
#include "core/exceptions/UnwindInfo.h"
#include "core/image/AddressTranslator.h"
#include "core/image/ImageReader.h"
#include "core/image/TextFormat.h"
#include "core/report/StructureReport.h"
#include "support/ExceptionImage.h"
#include "support/PeBuilder.h"

namespace vantle {
namespace {

using test::ExceptionImage;
using test::PeBuilder;
using test::Words;

// Builds a string from byte values so unwind records can be written byte by byte and joined with
// Words.
std::string Bytes(std::initializer_list<uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// An image, the section list its report leaves, and the function list of a load.
struct Opened {
    // The section list must be filled before ListRuntimeFunctions runs, because the listing takes
    // it to name each row's section.
    explicit Opened(const PeBuilder& pe) : file(pe.File()) {
        CollectSectionList(&file, sections);
        listing = ListRuntimeFunctions(ViewerFile::Over(file), sections);
    }
    // Builds a fresh translator from the same sections and file on every call, and passes the
    // machine read from the file, every listed row and the row index to render.
    std::string Unwind(size_t row) const {
        const AddressTranslator translator(sections, file);
        return UnwindInfoText(file, translator, GetMachine(file), listing.rows, row);
    }
    ImageFile file;
    SectionList sections;
    RuntimeFunctionListing listing;
};

// A prolog with every kind of x64 unwind code and both handler flags, a machine frame, and a
// record chained to the first.
const std::string kFullRecord =
    Bytes({0x19, 0x2E, 15, 0x85,                                 // version 1, EHANDLER|UHANDLER; RBP, offset 8
           0x2E, 0x79, 0x20, 0x00, 0x10, 0x00,                   // SAVE_XMM128_FAR XMM7, 0x100020
           0x26, 0x68, 0x02, 0x00,                               // SAVE_XMM128 XMM6, 2 * 16
           0x21, 0x75, 0x00, 0x01, 0x08, 0x00,                   // SAVE_NONVOL_FAR RDI, 0x80100
           0x19, 0x64, 0x20, 0x00,                               // SAVE_NONVOL RSI, 0x20 * 8
           0x11, 0x03,                                           // SET_FPREG
           0x09, 0x01, 0x00, 0x02,                               // ALLOC_LARGE 0x200 * 8
           0x02, 0x30, 0x01, 0x50,                               // PUSH_NONVOL RBX, RBP
           0x00, 0x00}) +                                        // padding to an even count
    Words({0x1046});                                             // the handler
// An eight-byte record that the expected text shows as UWOP_ALLOC_SMALL size=8 and a
// PUSH_MACHFRAME with an error code. It lands at 0x2028 because kFullRecord is 36 bytes of header,
// codes and padding plus a 4-byte handler, 0x28 in all.
const std::string kMachineFrame = Bytes({0x01, 0x04, 0x02, 0x00, 0x04, 0x02, 0x00, 0x1A});
// A CHAININFO header with no codes, followed by a copy of the first function's entry. It sits at
// 0x2030: 0x28 bytes of full record plus 8 of machine frame.
const std::string kChained = Bytes({0x21, 0x00, 0x00, 0x00}) + Words({0x1000, 0x103D, 0x2000});

// Each x64 row shows begin, end, unwind address, size and section, where size is end minus begin:
// 0x103D - 0x1000 = 0x3D.
TEST(ExceptionRowsTest, X64RowsAndStatus) {
    const std::string xdata = kFullRecord + kMachineFrame + kChained;
    // Entries are begin, end and unwind RVA; the third one points at the chained record at 0x2030.
    Opened o(ExceptionImage(0x8664, {{0x1000, 0x103D, 0x2000}, {0x103D, 0x1046, 0x2028}, {0x1050, 0x1060, 0x2030}}, xdata));
    EXPECT_EQ(o.listing.status, "[函数]数目：3");
    ASSERT_EQ(o.listing.rows.ColumnCount(), 5u);
    EXPECT_EQ(o.listing.rows.TableText(),
              "00001000  0000103D  00002000  0000003D  .text\r\n"
              "0000103D  00001046  00002028  00000009  .text\r\n"
              "00001050  00001060  00002030  00000010  .text\r\n");
}

TEST(ExceptionRowsTest, X64UnwindCodesByName) {
    const std::string xdata = kFullRecord + kMachineFrame + kChained;
    Opened o(ExceptionImage(0x8664, {{0x1000, 0x103D, 0x2000}, {0x103D, 0x1046, 0x2028}, {0x1050, 0x1060, 0x2030}}, xdata));
    // RAW 0x800 is the first directory entry; row 1's header shows 0x80C, one 12-byte entry on.
    const std::string head0 =
        "[地址(RAW):0x00000800]  BeginAddress：00001000  EndAddress：0000103D  UnwindInfoAddress：00002000  "
        "函数大小：0000003D\r\n";
    // Each number traces from the byte comments: FrameOffset 8 times 16 gives 0x80; SAVE_NONVOL
    // 0x20 slots of 8 give 0x100; SAVE_XMM128 2 slots of 16 give 0x20; ALLOC_LARGE 0x200 * 8 gives
    // 4096. Codes print in stored order, each preceded by its prolog offset.
    const std::string record0 =
        "UnwindInfoAddress：00002000  [地址(RAW):0x00000600]\r\n"
        "Version：1\r\n"
        "Flags：03 (EHANDLER UHANDLER)\r\n"
        "SizeOfProlog：46\r\n"
        "CountOfCodes：15\r\n"
        "FrameRegister：RBP\r\n"
        "FrameOffset：8 (0x80)\r\n"
        "UnwindCodes：\r\n"
        "  0x2E: UWOP_SAVE_XMM128_FAR reg=XMM7, offset=0x100020\r\n"
        "  0x26: UWOP_SAVE_XMM128 reg=XMM6, offset=0x20\r\n"
        "  0x21: UWOP_SAVE_NONVOL_FAR reg=RDI, offset=0x80100\r\n"
        "  0x19: UWOP_SAVE_NONVOL reg=RSI, offset=0x100\r\n"
        "  0x11: UWOP_SET_FPREG reg=RBP, offset=0x80\r\n"
        "  0x09: UWOP_ALLOC_LARGE size=4096\r\n"
        "  0x02: UWOP_PUSH_NONVOL reg=RBX\r\n"
        "  0x01: UWOP_PUSH_NONVOL reg=RBP\r\n"
        "ExceptionHandler：00001046\r\n";
    EXPECT_EQ(o.Unwind(0), head0 + record0);
    EXPECT_EQ(o.Unwind(1),
              "[地址(RAW):0x0000080C]  BeginAddress：0000103D  EndAddress：00001046  UnwindInfoAddress：00002028  "
              "函数大小：00000009\r\n"
              "UnwindInfoAddress：00002028  [地址(RAW):0x00000628]\r\n"
              "Version：1\r\nFlags：00\r\nSizeOfProlog：4\r\nCountOfCodes：2\r\nFrameRegister：-\r\nFrameOffset：-\r\n"
              "UnwindCodes：\r\n"
              "  0x04: UWOP_ALLOC_SMALL size=8\r\n"
              "  0x00: UWOP_PUSH_MACHFRAME errcode=yes\r\n");
    // The chained record names the first function, whose record follows.
    const std::string chained = o.Unwind(2);
    // The chained row's own header carries only the CHAININFO flag. The next check needs the
    // chained-function line, a link label and all of record0, in that order.
    EXPECT_NE(chained.find("Flags：04 (CHAININFO)\r\n"), std::string::npos) << chained;
    EXPECT_NE(chained.find("ChainedFunction：BeginAddress 00001000  EndAddress 0000103D  UnwindInfoAddress 00002000\r\n"
                           "[链接 1]\r\n" + record0),
              std::string::npos)
        << chained;
}

// Hostile records: each shows what it can and says what is wrong on a line of its own.
TEST(ExceptionRowsTest, HostileUnwindInformation) {
    // Row 0 points at this record, and it chains back to function 0x1000, whose unwind RVA is
    // 0x2000 again. The walk must notice that repeat.
    std::string xdata = kChained;                                                   // 0x2000 -> 0x2000: a loop
    xdata += Bytes({0x01, 0x00, 0x01, 0x00, 0x08, 0x04, 0x00, 0x00});               // 0x2010: SAVE_NONVOL without its slot
    xdata += Bytes({0x02, 0x00, 0x02, 0x00, 0x01, 0x16, 0x10, 0x06});               // 0x2018: version 2, two epilogs
    // 40 records, each chained to the next (0x2020, 0x2030, ...).
    for (uint32_t k = 0; k < 40; ++k) xdata += Bytes({0x21, 0, 0, 0}) + Words({0x1000, 0x1010, 0x2030 + 16 * k});
    // Zero padding makes the next record start at offset 0x3F8, RVA 0x23F8; the 40 chained records
    // end at 0x22A0.
    xdata.resize(0x3F8, '\0');
    // Claims 200 codes, but only two code slots fit before the section ends, so reading must stop
    // at the data it has.
    xdata += Bytes({0x01, 0x00, 200, 0x00, 0x04, 0x02, 0x02, 0x02});                // 0x23F8: 200 codes, 2 held
    // Row 4 points at an RVA that no section maps. Row 5 points at 0x100 inside the headers and
    // ends before it begins.
    Opened o(ExceptionImage(0x8664,
                            {{0x1000, 0x1010, 0x2000},
                             {0x1010, 0x1020, 0x2010},
                             {0x1020, 0x1030, 0x2020},
                             {0x1030, 0x1040, 0x23F8},
                             {0x1040, 0x1050, 0x00900000},
                             {0x1050, 0x1040, 0x0100},
                             {0x1060, 0x1070, 0x2018}},
                            xdata));
    // Each case only needs its fragment somewhere in the row's text. Row 2 appears twice, once for
    // the 32nd link label and once for the note that the rest of the chain is not shown.
    const struct {
        size_t row;
        const char* expected;
    } cases[] = {
        {0, "ChainedFunction：BeginAddress 00001000  EndAddress 0000103D  UnwindInfoAddress 00002000\r\n"
            "(*展开信息链成环：回到 00002000)\r\n"},
        {1, "UnwindCodes：\r\n  0x08: (*操作码 4 缺少操作数)\r\n"},
        {2, "[链接 32]\r\n"},
        {6, "UnwindCodes：\r\n  0x01: UWOP_EPILOG size=0x1, atend=yes\r\n  0x10: UWOP_EPILOG offset=0x10\r\n"},
        {2, "(*展开信息链超过 32 层，其余未显示)\r\n"},
        {3, "  0x04: UWOP_ALLOC_SMALL size=8\r\n  0x02: UWOP_ALLOC_SMALL size=8\r\n"
            "(*CountOfCodes 超出数据：200 项中只有 2 项可读)\r\n(*展开代码超出所在区段)\r\n"},
        {4, "UnwindInfoAddress：00900000  (*地址无法转换)\r\n"},
        {5, "UnwindInfoAddress：00000100  [地址(RAW):0x00000100]\r\n(*展开信息不在任何区段内)\r\n"},
    };
    for (const auto& c : cases) {
        const std::string text = o.Unwind(c.row);
        EXPECT_NE(text.find(c.expected), std::string::npos) << "row " << c.row << ":\n" << text;
    }
    // The chain stops after 32 links: 33 records shown.
    const std::string longChain = o.Unwind(2);
    // Links are numbered from 1, so a label 33 would mean the 32-link limit was passed.
    EXPECT_EQ(longChain.find("[链接 33]"), std::string::npos);
    // A function that ends before it begins has no size.
    EXPECT_EQ(o.listing.rows.Cell(5, 3), "-");
}

TEST(ExceptionRowsTest, HandlerCutOffAtTheEndOfItsSection) {
    // A record with EHANDLER in the last four bytes of .xdata.
    PeBuilder whole = ExceptionImage(0x8664, {{0x1000, 0x1010, 0x21FC}}, std::string(0x1FC, '\0') + Bytes({0x09, 0, 0, 0}));
    Opened o(whole);
    EXPECT_NE(o.Unwind(0).find("(*异常处理程序地址超出所在区段)\r\n"), std::string::npos) << o.Unwind(0);
}

TEST(ExceptionRowsTest, DirectorySizeAndEndOfFile) {
    const std::vector<test::FunctionWords> three = {{0x1000, 0x1010, 0x2000}, {0x1010, 0x1020, 0x2000}, {0x1020, 0x1030, 0x2000}};
    const std::string record = Bytes({0x01, 0x00, 0x00, 0x00});
    {
        // 3 * 12 + 5 = 41 = 0x29 bytes. The three whole entries are still listed, and the status
        // reports the odd size.
        Opened o(ExceptionImage(0x8664, three, record, 3 * 12 + 5));
        EXPECT_EQ(o.listing.status, "[函数]数目：3  (*目录大小 00000029 不是 12 的整数倍)");
    }
    {
        // Size claims 100000 entries; the file holds the three and the rest of .pdata's padding.
        PeBuilder pe = ExceptionImage(0x8664, three, record, 12 * 100000);
        Opened o(pe);
        // The directory starts at RAW 0x800, so every whole 12-byte entry up to the end of the
        // file counts as readable; the status shows both the claimed and the readable count.
        const size_t held = (pe.Size() - 0x800) / 12;
        EXPECT_EQ(o.listing.rows.RowCount(), held);
        EXPECT_EQ(o.listing.status, "[函数]数目：" + std::to_string(held) + "  (*目录超出文件：100000 项中只有 " +
                                        std::to_string(held) + " 项可读)");
    }
    {
        PeBuilder pe = ExceptionImage(0x8664, three, record);
        // Directory 3 is given an RVA that no section maps, so no rows are listed.
        pe.DataDirectory(3, 0x00800000, 36);
        Opened o(pe);
        EXPECT_EQ(o.listing.status, "[函数]数目：0  (*目录地址无法转换)");
        EXPECT_EQ(o.listing.rows.RowCount(), 0u);
    }
    {
        PeBuilder pe = ExceptionImage(0x8664, three, record);
        // A zeroed directory gives a plain count of zero with no fault note.
        pe.DataDirectory(3, 0, 0);
        EXPECT_EQ(Opened(pe).listing.status, "[函数]数目：0");
    }
}

TEST(ExceptionRowsTest, Arm64PackedAndUnpacked) {
    // Packed: FunctionLength 0x20 instructions, RegF 1, RegI 2, H 1, CR 3, FrameSize 5 (x16).
    const uint32_t packed = 1u | 0x20u << 2 | 1u << 13 | 2u << 16 | 1u << 20 | 3u << 21 | 5u << 23;
    // A record: FunctionLength 0x40, X, one epilog scope, one code word; then the scope, the
    // codes (save_fplr_x 16, set_fp, end, nop) and the handler.
    const std::string record = Words({0x40u | 1u << 20 | 1u << 22 | 1u << 27, 0x10u | 2u << 22}) +
                               Bytes({0x81, 0xE1, 0xE4, 0xE3}) + Words({0x1234});
    // Each ARM64 entry is two words: the begin RVA, then either packed data or a record RVA. The
    // record row's size of 0x100 comes from its FunctionLength, and the reserved form 0x3 gets "-"
    // for its size.
    Opened o(ExceptionImage(0xAA64, {{0x1000, packed}, {0x1100, 0x2000}, {0x1200, 0x3}}, record));
    EXPECT_EQ(o.listing.status, "[函数]数目：3");
    EXPECT_EQ(o.listing.rows.TableText(),
              Format("00001000  %08X  打包  00000080  .text\r\n", packed) +
                  "00001100  00002000  展开记录  00000100  .text\r\n"
                  "00001200  00000003  保留  -  .text\r\n");
    EXPECT_NE(o.Unwind(0).find("Flag：1 (打包)\r\nFunctionLength：32 (0x80 字节)\r\nRegF：1\r\nRegI：2\r\nH：1\r\nCR：3\r\n"
                               "FrameSize：5 (0x50 字节)\r\n"),
              std::string::npos)
        << o.Unwind(0);
    EXPECT_NE(o.Unwind(1).find("FunctionLength：64 (0x100 字节)\r\nVersion：0\r\nX：1\r\nE：0\r\n"
                               "EpilogCount：1\r\nCodeWords：1\r\n"
                               "Epilog 0：StartOffset 0x40  StartIndex 2\r\n"
                               "UnwindCodes：\r\n"
                               "  81          save_fplr_x [sp-#16]!\r\n"
                               "  E1          set_fp\r\n"
                               "  E4          end\r\n"
                               "  E3          nop\r\n"
                               "ExceptionHandler：00001234\r\n"),
              std::string::npos)
        << o.Unwind(1);
    EXPECT_NE(o.Unwind(2).find("Flag：3 (*保留的形式)"), std::string::npos);
}

TEST(ExceptionRowsTest, OtherMachinesListRawWords) {
    // A two-word entry with an arbitrary second word is listed raw, with its section and no size
    // or decoding.
    Opened o(ExceptionImage(0x014C, {{0x1000, 0xDEADBEEF}}, ""));
    EXPECT_EQ(o.listing.rows.TableText(), "00001000  DEADBEEF  .text\r\n");
    // Five-word entries are listed as five raw words followed by the section.
    Opened mips(ExceptionImage(0x0166, {{0x1000, 0x1010, 0x1100, 0x2000, 0x1004}}, ""));
    EXPECT_EQ(mips.listing.rows.TableText(), "00001000  00001010  00001100  00002000  00001004  .text\r\n");
}

}  // namespace
}  // namespace vantle

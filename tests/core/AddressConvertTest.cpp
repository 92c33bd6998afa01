/*
 * Tests the address converter, which turns a typed VA, RVA or raw file offset into all three, plus
 * the owning section's name and the first eight bytes at that offset, each as display text. The
 * parameterised fixture builds the same two-section image as PE32 or PE32+, collects its section
 * list once, and calls Calculate for each case. Later tests cut the file short, grow it past 2
 * GiB, or pass no file, a non-PE file or an empty section list. Separate tests pin the reference
 * fields, the hex text parser and the formula help text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/report/StructureReport.h"
#include "core/tools/AddressConvert.h"
#include "support/PeBuilder.h"

namespace vantle {
namespace {

using test::PeBuilder;

// Text shown in every field that cannot be mapped.
constexpr const char kOut[] = "超出范围";

// Base 0x00400000 (PE32) or 0x0000000100400000 (PE32+, whose low half counts), .text at RVA 0x1000
// from file offset 0x400, .data at RVA 0x3000 from 0x1C00; 0x5000 bytes with a recognisable byte
// at every offset (its low eight bits).
PeBuilder Example(bool is64) {
    PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
    pe.ImageBase(is64 ? 0x0000000100400000ull : 0x00400000u);
    pe.AddSection({".text", 0x1800, 0x1000, 0x1800, 0x400, 0x60000020});
    pe.AddSection({".data", 0x2000, 0x3000, 0x200, 0x1C00, 0xC0000040});
    pe.Resize(0x5000);
    // Offsets from 0x600 hold their own low byte, so the bytes at 0x634 read 34 35 36 and on;
    // below 0x600 the builder's header and .text bytes stay as built.
    for (uint32_t at = 0x600; at < 0x5000; ++at) pe.Set8(at, static_cast<uint8_t>(at));
    return pe;
}

// One conversion: input kind and text, then the expected display text of each result field.
struct Case {
    const char* name;
    AddressKind kind;
    const char* input;
    const char* va;
    const char* rva;
    const char* raw;
    const char* section;
    const char* data;
};

// The same cases for PE32 and PE32+: both images have the base 0x00400000 in their low 32 bits.
class AddressConvertTest : public ::testing::TestWithParam<bool> {
protected:
    // pe_ is declared before file_, so it is built first and file_ can take pe_.File(); the
    // section list is then read from that file once per test.
    AddressConvertTest() : pe_(Example(GetParam())), file_(pe_.File()) { CollectSectionList(&file_, sections_); }

    AddressFields Run(AddressKind kind, const char* input) { return Calculate(kind, input, &file_, sections_); }

    PeBuilder pe_;
    ImageFile file_;
    SectionList sections_;
};

TEST_P(AddressConvertTest, ConvertsEachKindOfInput) {
    // Worked case: VA 0x401234 minus base 0x400000 is RVA 0x1234, inside .text (RVA 0x1000 to
    // 0x2800), so raw = 0x1234 − 0x1000 + 0x400 = 0x634. VA and RVA inputs name the section with
    // its position, "[.text] [1/2]"; raw inputs give only ".text".
    const std::vector<Case> cases = {
        {"VA empty: the image base", AddressKind::Va, "", "00400000", "00000000", "00000000", "文件头",
         "4D 5A 90 00 03 00 00 00 "},
        {"VA inside .text", AddressKind::Va, "401234", "00401234", "00001234", "00000634", "[.text] [1/2]",
         "34 35 36 37 38 39 3A 3B "},
        {"VA below the base", AddressKind::Va, "3FFFFF", "003FFFFF", kOut, kOut, kOut, kOut},
        {"VA at the virtual end", AddressKind::Va, "405000", "00405000", kOut, kOut, kOut, kOut},
        {"RVA inside .text", AddressKind::Rva, "1234", "00401234", "00001234", "00000634", "[.text] [1/2]",
         "34 35 36 37 38 39 3A 3B "},
        {"RVA inside .data", AddressKind::Rva, "3100", "00403100", "00003100", "00001D00", "[.data] [2/2]",
         "00 01 02 03 04 05 06 07 "},
        {"RVA past .data's raw data", AddressKind::Rva, "3300", "00403300", "00003300", kOut, kOut, kOut},
        {"RVA beyond the image", AddressKind::Rva, "100000", kOut, "00100000", kOut, kOut, kOut},
        {"RVA 0", AddressKind::Rva, "0", "00400000", "00000000", "00000000", "文件头", "4D 5A 90 00 03 00 00 00 "},
        {"RAW inside .text", AddressKind::Raw, "634", "00401234", "00001234", "00000634", ".text",
         "34 35 36 37 38 39 3A 3B "},
        {"RAW in the headers", AddressKind::Raw, "3FF", "004003FF", "000003FF", "000003FF", "文件头",
         "00 00 00 00 00 00 00 00 "},
        {"RAW at the last byte .data holds", AddressKind::Raw, "1DFF", "004031FF", "000031FF", "00001DFF", ".data",
         "FF 00 01 02 03 04 05 06 "},
        // The file holds bytes there although no section maps them.
        {"RAW past the sections", AddressKind::Raw, "1E00", kOut, kOut, "00001E00", kOut,
         "00 01 02 03 04 05 06 07 "},
        {"RAW FFFFFFFF", AddressKind::Raw, "FFFFFFFF", kOut, kOut, "FFFFFFFF", kOut, kOut},
        {"input with blanks and a prefix", AddressKind::Rva, " 0X1234", "00401234", "00001234", "00000634",
         "[.text] [1/2]", "34 35 36 37 38 39 3A 3B "},
        {"input that is not a number reads 0", AddressKind::Rva, "XYZ", "00400000", "00000000", "00000000",
         "文件头", "4D 5A 90 00 03 00 00 00 "},
    };
    // Besides the per-case fields, the three reference fields must read the same for every input.
    for (const Case& c : cases) {
        const AddressFields f = Run(c.kind, c.input);
        EXPECT_EQ(f.va, c.va) << c.name;
        EXPECT_EQ(f.rva, c.rva) << c.name;
        EXPECT_EQ(f.raw, c.raw) << c.name;
        EXPECT_EQ(f.section, c.section) << c.name;
        EXPECT_EQ(f.data, c.data) << c.name;
        EXPECT_EQ(f.imageBase, "00400000") << c.name;
        EXPECT_EQ(f.sectionAlignment, "00001000") << c.name;
        EXPECT_EQ(f.fileAlignment, "00000200") << c.name;
    }
}

TEST_P(AddressConvertTest, DataNearTheEndOfTheFile) {
    // .data's raw data reach the end of a file cut at 0x1C03: three bytes, then the end.
    pe_.Resize(0x1C03);
    // file_ is refreshed to the cut bytes while sections_ is kept, since the header bytes that
    // hold the table are unchanged.
    file_ = pe_.File();
    // .data starts at raw 0x1C00, so this maps to RVA 0x3000; only 0x1C03 − 0x1C00 = 3 bytes
    // remain, shown before "[End]".
    AddressFields f = Run(AddressKind::Raw, "1C00");
    EXPECT_EQ(f.rva, "00003000");
    EXPECT_EQ(f.data, "00 01 02 [End]");
    // Past the file's last byte: no data, although the address translates.
    f = Run(AddressKind::Rva, "1234");
    EXPECT_EQ(f.raw, "00000634");
    EXPECT_EQ(f.data, "34 35 36 37 38 39 3A 3B ");
    // 0x1C03 equals the new file size, so neither a section nor data is found there.
    f = Run(AddressKind::Raw, "1C03");
    EXPECT_EQ(f.section, kOut);
    EXPECT_EQ(f.data, kOut);
}

// A file of 2 GiB and more (sparse on disk) holds bytes at offsets from 0x80000000: they are
// data, not out of range.
TEST_P(AddressConvertTest, DataOfAFileOfTwoGigabytes) {
    test::TempFile temp(pe_.Bytes());
    // The file grows to 0x80000010 bytes; the new bytes read as zero.
    std::filesystem::resize_file(temp.Path(), 0x80000010ull);
    {
        std::fstream out(temp.Path(), std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(0x7FFFFFFCll);
        // Twelve bytes from 0x7FFFFFFC: four lie below 0x80000000 and eight from it, so both
        // probes around the boundary see written values.
        out.write("\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC", 12);
    }
    auto file = ImageFile::Open(temp.Path());
    ASSERT_TRUE(file);
    struct Probe {
        const char* raw;
        const char* data;
    };
    // From 0x8000000C only four zero bytes remain before the end; 0x80000010 is the file size and
    // is out of range.
    for (const Probe& p : {Probe{"7FFFFFFC", "11 22 33 44 55 66 77 88 "}, Probe{"80000000", "55 66 77 88 99 AA BB CC "},
                           Probe{"8000000C", "00 00 00 00 [End]"}, Probe{"80000010", kOut}}) {
        // The fixture's sections_ still fit, because the grown file begins with pe_'s bytes.
        AddressFields f = Calculate(AddressKind::Raw, p.raw, &*file, sections_);
        EXPECT_EQ(f.raw, p.raw);
        EXPECT_EQ(f.data, p.data) << p.raw;
    }
}

// The bool parameter picks the layout and names the instance Pe32 or Pe64.
INSTANTIATE_TEST_SUITE_P(Pe32AndPe64, AddressConvertTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Pe64" : "Pe32"; });

TEST(AddressConvertFailures, NoFileNotPeAndNoReport) {
    // No file, or one that cannot be opened: the input stays as typed, the rest is empty.
    AddressFields expected;
    // With no file, the typed text stays as given ("12ab", not normalised) and only the section
    // field reports the failure.
    expected.rva = "12ab";
    expected.section = kCannotAccess;
    SectionList none;
    EXPECT_EQ(Calculate(AddressKind::Rva, "12ab", nullptr, none), expected);

    // "MZ" and two zero bytes are not a PE image: the VA text stays as typed and the section field
    // carries kInvalidPe.
    ImageFile text = ImageFile::FromBytes(std::vector<uint8_t>{'M', 'Z', 0, 0});
    expected = {};
    expected.va = "400000";
    expected.section = kInvalidPe;
    EXPECT_EQ(Calculate(AddressKind::Va, "400000", &text, none), expected);

    // A PE image whose report has not filled the list: nothing translates.
    PeBuilder pe = Example(false);
    ImageFile file = pe.File();
    // The image parses, so its base is filled in, but with no sections every mapping is out of
    // range.
    AddressFields f = Calculate(AddressKind::Rva, "1234", &file, none);
    EXPECT_EQ(f.va, kOut);
    EXPECT_EQ(f.raw, kOut);
    EXPECT_EQ(f.section, kOut);
    EXPECT_EQ(f.data, kOut);
    EXPECT_EQ(f.imageBase, "00400000");
    f = Calculate(AddressKind::Raw, "0", &file, none);
    EXPECT_EQ(f.rva, kOut);  // offset 0 lies in no section and before no header end
    EXPECT_EQ(f.section, "");
    // Offset 0x10, unlike offset 0, gives kOut in the section field.
    f = Calculate(AddressKind::Raw, "10", &file, none);
    EXPECT_EQ(f.section, kOut);
}

TEST(AddressConvertFailures, ReferenceFieldsOfAnImageWithOddAlignments) {
    PeBuilder pe = PeBuilder::Pe64();
    // The display drops the base's high half and shows both alignments as stored, neither zero nor
    // 0x80000001 refused.
    pe.ImageBase(0xFFFFFFFF00001000ull).SectionAlignment(0).FileAlignment(0x80000001);
    ImageFile file = pe.File();
    AddressFields f;
    LoadReference(&file, f);
    EXPECT_EQ(f.imageBase, "00001000");
    EXPECT_EQ(f.sectionAlignment, "00000000");
    EXPECT_EQ(f.fileAlignment, "80000001");
    // With no file, the reference fields are cleared, overwriting the values just loaded.
    LoadReference(nullptr, f);
    EXPECT_EQ(f.imageBase, "");
    EXPECT_EQ(f.fileAlignment, "");
}

TEST(AddressConvertFailures, ReadAddressText) {
    // Parsing skips leading blanks and one 0x or 0X, then reads hex digits up to the first other
    // character ("12G4" and "12 34" give 0x12). It takes no sign and stops at 0xFFFFFFFF
    // ("100000000").
    struct {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"", 0},          {"0", 0},          {"1234", 0x1234},       {"  \t1234", 0x1234}, {"0x1234", 0x1234},
        {"0X1234", 0x1234}, {"abcdef", 0xABCDEF}, {"12G4", 0x12},      {"0x", 0},            {"0xG", 0},
        {"x12", 0},       {"-1", 0},         {"+1", 0},              {"FFFFFFFF", 0xFFFFFFFF},
        {"100000000", 0xFFFFFFFF},          {"000000001234", 0x1234}, {"12 34", 0x12},    {"区段", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadAddressText(c.text), c.value) << c.text;
}

TEST(AddressConvertFailures, FormulaTextHasBothHalves) {
    // The two halves are separated by a blank CRLF line, and the text ends without a line break.
    const std::string text = kAddressFormulaText;
    EXPECT_TRUE(text.starts_with("【名词解释】：\r\n·基地址(ImageBase).\r\n"));
    EXPECT_NE(text.find("\r\n\r\n【计算公式】：\r\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("+ 该地址所在节的虚拟偏移(Virtual Offset)."));
}

}  // namespace
}  // namespace vantle

/*
 * Tests the four header editors against images that PeBuilder builds in memory. Each test builds,
 * patches or cuts an image, passes an ImageFile pointer to an editor function, and checks the
 * EditorPage it returns: whether it loaded, its caption, field texts looked up by numeric id,
 * labels, input limits and read-only flags, and the page's text form. Field ids run from 1000 in
 * display order. Load and TextOf are the shared helpers for this.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/editors/HeaderEditors.h"
#include "core/report/HeaderFields.h"
#include "support/PeBuilder.h"

namespace vantle {
namespace {

using test::PeBuilder;

// What `editor` shows for the image `pe` builds.
template <class Editor>
EditorPage Load(const PeBuilder& pe, Editor editor) {
    // The ImageFile is a local here, so it exists only while the editor runs; the page comes back
    // by value.
    ImageFile file = pe.File();
    return editor(&file);
}

// Uses EXPECT rather than ASSERT so that it can still return a value; a missing id fails the test
// and yields an empty text, so the checks after it still run.
std::string TextOf(const EditorPage& page, int id) {
    const EditorField* field = FindField(page, id);
    EXPECT_NE(field, nullptr) << id;
    return field ? field->text : std::string();
}

// Every editor shows nothing for no file, a file that is not a PE image, and a file with "MZ"
// whose e_lfanew does not lead to "PE\0\0".
TEST(HeaderEditorsTest, NothingWithoutAPeImage) {
    PeBuilder notPe = PeBuilder::Pe32();
    // Overwrites the four bytes at 0x80 with "PE\0\1", so the signature read there is not
    // "PE\0\0".
    notPe.SetBytes(0x80, std::string_view("PE\0\1", 4));
    const ImageFile file = notPe.File();
    // Four bytes, "MZ" and two zeros: too short to hold an e_lfanew at 0x3C.
    const ImageFile text = ImageFile::FromBytes(std::vector<uint8_t>{'M', 'Z', 0, 0});
    for (const ImageFile* f : {static_cast<const ImageFile*>(nullptr), &file, &text}) {
        for (const EditorPage& page :
             {DosHeaderEditor(f), FileHeaderEditor(f), OptionalHeaderEditor(f), DataDirectoryEditor(f)}) {
            EXPECT_FALSE(page.loaded) << page.caption;
            // The fields are still listed, so the page's layout stays the same; only their texts
            // are empty.
            for (const EditorField& field : page.fields) EXPECT_EQ(field.text, "") << page.caption << field.id;
        }
        // With no image the layout is unknown, so the caption carries neither the 32 nor the 64
        // suffix.
        EXPECT_EQ(OptionalHeaderEditor(f).caption, "[ IMAGE_OPTIONAL_HEADER (可选映像头) ]");
    }
}

TEST(HeaderEditorsTest, DosHeaderShowsWordsAsNumbers) {
    PeBuilder pe = PeBuilder::Pe32(0x80);
    // Little-endian: the bytes 01 02 form the word 0x0201, which is why field 1014 shows the four
    // e_res words as "0201" followed by twelve zeros.
    pe.SetBytes(0x1C, {0x01, 0x02});  // e_res[0]: the bytes 01 02 are the word 0201
    // e_res2 starts at 0x28, and 0x28 + 9 * 2 = 0x3A, so BEEF lands in the tenth word and appears
    // as the last four of the forty hex digits.
    pe.Set16(0x3A, 0xBEEF);            // e_res2[9]
    EditorPage page = Load(pe, DosHeaderEditor);
    ASSERT_TRUE(page.loaded);
    EXPECT_EQ(page.caption, "[ IMAGE_DOS_HEADER (DOS文件头) ]");
    ASSERT_EQ(page.fields.size(), 19u);
    EXPECT_EQ(TextOf(page, 1000), "5A4D");
    EXPECT_EQ(TextOf(page, 1001), "0090");
    EXPECT_EQ(TextOf(page, 1014), "0201000000000000");
    EXPECT_EQ(TextOf(page, 1017), std::string(36, '0') + "BEEF");
    EXPECT_EQ(TextOf(page, 1018), "00000080");
    EXPECT_EQ(page.fields[0].leftLabel, "e_magic:");
    EXPECT_EQ(page.fields[0].rightLabel, "(02h) [\"MZ\"头]*");
    EXPECT_EQ(page.fields[17].rightLabel, "(14h) [Reserved words]");
    // Each limit is the field's width in hex digits: ten words take 40, four words 16, a dword 8
    // and a word 4.
    EXPECT_EQ(page.fields[17].limit, 40);
    EXPECT_EQ(page.fields[14].limit, 16);
    EXPECT_EQ(page.fields[18].limit, 8);
    EXPECT_EQ(page.fields[1].limit, 4);
}

TEST(HeaderEditorsTest, FileHeaderForBothSizesOfNtHeaders) {
    for (bool is64 : {false, true}) {
        PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
        // Nt32 offsets count from the start of the NT headers: 0x0C is the 4-byte signature plus 8
        // into the file header (PointerToSymbolTable), and 0x10 is NumberOfSymbols.
        pe.TimeDateStamp(0x5F3A1C2B).FileCharacteristics(0x2102).Nt32(0x0C, 0x1234).Nt32(0x10, 0x56);
        EditorPage page = Load(pe, FileHeaderEditor);
        EXPECT_EQ(page.caption, "[ IMAGE_FILE_HEADER (映像文件头) ]");
        EXPECT_EQ(EditorPageText(page), std::string("[ IMAGE_FILE_HEADER (映像文件头) ]\r\n") +
                                            (is64 ? "Machine: 8664 (02h) [运行平台]*\r\n"
                                                  : "Machine: 014C (02h) [运行平台]*\r\n") +
                                            "NumberOfSections: 0000 (02h) [区段数目]*\r\n"
                                            "TimeDateStamp: 5F3A1C2B (04h) [时间戳]\r\n"
                                            "PointerOfSymbolTable: 00001234 (04h) [Pointer to COFF]\r\n"
                                            "NumberOfSymbols: 00000056 (04h) [COFF table size]\r\n" +
                                            (is64 ? "SizeOfOptionHeader: 00F0 (02h) [可选头大小]*\r\n"
                                                  : "SizeOfOptionHeader: 00E0 (02h) [可选头大小]*\r\n") +
                                            "Characteristics: 2102 (02h) [特征/特性]*\r\n");
    }
}

TEST(HeaderEditorsTest, OptionalHeaderInEachLayout) {
    struct Case {
        bool is64;
        const char* caption;
        const char* baseOfData;
        const char* imageBase;
        const char* stackReserve;
        const char* baseOfDataLabel;
        const char* imageBaseLabel;
        const char* sizeLabel;
        int wideLimit;
    };
    const Case cases[] = {
        {false, "[ IMAGE_OPTIONAL_HEADER32 (可选映像头) ]", "00003000", "00400000", "00100000", "(04h)", "(04h)*",
         "(04h)", 8},
        {true, "[ IMAGE_OPTIONAL_HEADER64 (可选映像头) ]", "无此项", "0000000140000000", "0000000000100000", "(0h)",
         "(08h)*", "(08h)", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        PeBuilder pe = c.is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
        // The optional header starts at NT + 0x18, so 0x60 is its offset 0x48. In both layouts
        // SizeOfStackReserve starts there.
        pe.EntryPoint(0x1234).Nt32(0x60, 0x00100000);  // SizeOfStackReserve, low half in both layouts
        // 0x30 is optional-header offset 0x18, which holds BaseOfData only in PE32.
        if (!c.is64) pe.Nt32(0x30, 0x3000);             // BaseOfData
        EditorPage page = Load(pe, OptionalHeaderEditor);
        ASSERT_TRUE(page.loaded);
        ASSERT_EQ(page.fields.size(), 30u);
        EXPECT_EQ(page.caption, c.caption);
        EXPECT_EQ(TextOf(page, 1000), c.is64 ? "020B" : "010B");
        EXPECT_EQ(TextOf(page, 1001), "0E");
        EXPECT_EQ(TextOf(page, 1006), "00001234");
        EXPECT_EQ(TextOf(page, 1008), c.baseOfData);
        EXPECT_EQ(TextOf(page, 1009), c.imageBase);
        EXPECT_EQ(TextOf(page, 1022), "0002");
        EXPECT_EQ(TextOf(page, 1024), c.stackReserve);
        EXPECT_EQ(TextOf(page, 1029), "00000010");
        // Field 8 (BaseOfData) has no data in PE32+, so it is shown as "无此项" with the size "(0h)"
        // and is read-only.
        EXPECT_EQ(page.fields[8].readOnly, c.is64);
        EXPECT_EQ(page.fields[8].rightLabel, c.baseOfDataLabel);
        EXPECT_EQ(page.fields[8].rightLabelId, 1074);
        EXPECT_EQ(page.fields[8].limit, 8);
        EXPECT_EQ(page.fields[9].rightLabel, c.imageBaseLabel);
        EXPECT_EQ(page.fields[6].rightLabel, "(04h)*");
        // The five fields that widen to 8 bytes in PE32+ (ImageBase and the four stack and heap
        // sizes) take 16 digits there and 8 in PE32.
        for (int id : {1009, 1024, 1025, 1026, 1027}) EXPECT_EQ(FindField(page, id)->limit, c.wideLimit) << id;
        for (int i = 24; i <= 27; ++i) {
            EXPECT_EQ(page.fields[static_cast<size_t>(i)].rightLabel, c.sizeLabel);
            EXPECT_EQ(page.fields[static_cast<size_t>(i)].rightLabelId, 1076 + i - 24);
        }
    }
}

TEST(HeaderEditorsTest, OptionalHeaderCommandLineLines) {
    PeBuilder pe = PeBuilder::Pe64();
    std::string text = EditorPageText(Load(pe, OptionalHeaderEditor));
    EXPECT_TRUE(text.starts_with("[ IMAGE_OPTIONAL_HEADER64 (可选映像头) ]\r\nMagic: 020B (02h)\r\n")) << text;
    EXPECT_NE(text.find("\r\nBaseOfData: 无此项 (0h)\r\nImageBase: 0000000140000000 (08h)*\r\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\r\nNumberOfRvaAndSizes: 00000010 (04h)\r\n"));
}

// The layout follows Machine; a file that ends inside the optional header shows zeros beyond
// its end, and SizeOfOptionalHeader plays no part.
TEST(HeaderEditorsTest, OptionalHeaderCutShortOrDeclaredShort) {
    PeBuilder pe = PeBuilder::Pe32();
    pe.Nt32(0x60, 0x100000).Nt32(0x64, 0x1000).SizeOfOptionalHeader(0x10);
    // Cutting the file at optional offset 0x48 keeps SizeOfHeaders (0x3C) and DllCharacteristics
    // (0x46). It drops everything from SizeOfStackReserve on, so the values written at 0x60 and
    // 0x64 must show as zeros.
    std::vector<uint8_t> cut = pe.Truncated(pe.OptionalHeaderOffset() + 0x48);
    ImageFile file = ImageFile::FromBytes(cut);
    EditorPage page = OptionalHeaderEditor(&file);
    ASSERT_TRUE(page.loaded);
    EXPECT_EQ(TextOf(page, 1020), "00000400");  // SizeOfHeaders, inside the file
    EXPECT_EQ(TextOf(page, 1023), "0000");
    for (int id = 1024; id <= 1029; ++id) EXPECT_EQ(TextOf(page, id), "00000000") << id;

    // Machine 0x0200 (IA64) takes the 64-bit layout whatever Magic says.
    PeBuilder ia64 = PeBuilder::Pe32().Machine(0x0200);
    // Only Machine changed here; Magic is still the PE32 value.
    EXPECT_EQ(Load(ia64, OptionalHeaderEditor).caption,
              "[ IMAGE_OPTIONAL_HEADER64 (可选映像头) ]");
}

TEST(HeaderEditorsTest, DataDirectoriesAlwaysSixteen) {
    for (bool is64 : {false, true}) {
        PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
        pe.DataDirectory(1, 0x2000, 0x3C).DataDirectory(15, 0xAAAA5555, 0x12345678);
        // NumberOfRvaAndSizes sits at optional offset 0x5C in PE32 and 0x6C in PE32+, which is NT
        // 0x74 or 0x84. Setting it to 2 must not cut the page to two rows.
        pe.Nt32(is64 ? 0x84 : 0x74, 2);  // NumberOfRvaAndSizes does not limit the rows
        EditorPage page = Load(pe, DataDirectoryEditor);
        ASSERT_EQ(page.fields.size(), 32u);
        // RVA fields use ids 1000 + index and Size fields 1030 + index, so entry 15 is 1015 and
        // 1045.
        EXPECT_EQ(TextOf(page, 1001), "00002000");
        EXPECT_EQ(TextOf(page, 1031), "0000003C");
        EXPECT_EQ(TextOf(page, 1000), "00000000");
        EXPECT_EQ(TextOf(page, 1015), "AAAA5555");
        EXPECT_EQ(TextOf(page, 1045), "12345678");
        std::vector<std::string> lines = test::SplitLines(DataDirectoryEditorText(page));
        ASSERT_EQ(lines.size(), 18u);  // caption, sixteen entries, the empty rest after the last line end
        EXPECT_EQ(lines[0], "[ IMAGE_DATA_DIRECTORY (数据目录表) ]");
        EXPECT_EQ(lines[1], "导出表: 00000000 00000000");
        EXPECT_EQ(lines[2], "导入表: 00002000 0000003C");
        EXPECT_EQ(lines[10], "TLS 表: 00000000 00000000");
        EXPECT_EQ(lines[16], "保留: AAAA5555 12345678");
        EXPECT_EQ(lines[17], "");
    }
    // Entries past the end of the file read as zeros.
    PeBuilder pe = PeBuilder::Pe32().DataDirectory(14, 0x1111, 0x2222);
    // In PE32 the directories start at optional offset 0x60. This cut keeps 2 bytes of entry 14's
    // RVA: its low bytes give 0x1111 and the missing high bytes read as zero. Its Size lies wholly
    // past the end of the file.
    ImageFile cut = ImageFile::FromBytes(pe.Truncated(pe.OptionalHeaderOffset() + 0x60 + 14 * 8 + 2));
    EditorPage page = DataDirectoryEditor(&cut);
    EXPECT_EQ(TextOf(page, 1014), "00001111");
    EXPECT_EQ(TextOf(page, 1044), "00000000");
}

TEST(HeaderEditorsTest, FieldLineLeavesOutEmptyParts) {
    // FieldLine joins the parts that are not empty with single spaces, so no blank part leaves a
    // stray space.
    EXPECT_EQ(FieldLine("e_magic:", "5A4D", "(02h) [\"MZ\"头]*"), "e_magic: 5A4D (02h) [\"MZ\"头]*");
    EXPECT_EQ(FieldLine("特征:", "", ""), "特征:");
    EXPECT_EQ(FieldLine("", "00000000", ""), "00000000");
    EXPECT_EQ(FieldLine("类型:", "00000002", ""), "类型: 00000002");
    EXPECT_EQ(FieldLine("", "", ""), "");
}

}  // namespace
}  // namespace vantle

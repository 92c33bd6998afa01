/*
 * Builds CLR images in memory from hand-assembled metadata and checks what ReadClr reports. That
 * covers the header text and its read-only editor fields, the metadata root and streams, assembly
 * and module details, and the AssemblyRef and TypeDef row lists. SampleMetadata lays out one table
 * stream whose rows follow the heap and coded index widths that Sample picks, so the same content
 * can be read at every width. Other tests feed damaged roots, streams, counts and indexes, names
 * that are not valid UTF-8, very long names and nesting loops. They expect error text beginning
 * with "(*" or cut values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/clr/ClrRows.h"
#include "core/clr/Metadata.h"
#include "core/report/StructureReport.h"
#include "support/ClrImage.h"
#include "support/PeBuilder.h"

namespace vantle {
namespace {

using test::ClrImage;
using test::MetadataRoot;
using test::PeBuilder;
using test::StreamSpec;
using test::StringHeap;
using test::TablesStream;
using test::U16;
using test::U32;

// ReadClr takes the section list to map the header and metadata RVAs. An RVA that no section
// covers shows as an error in the text.
ClrListing Load(const PeBuilder& pe) {
    ImageFile file = pe.File();
    SectionList sections;
    CollectSectionList(&file, sections);
    return ReadClr(ViewerFile::Over(file), sections);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The ECMA standard public key, whose token every .NET developer knows.
const std::string kEcmaKey("\x00\x00\x00\x00\x00\x00\x00\x00\x04\x00\x00\x00\x00\x00\x00\x00", 16);
// The expected output shows these bytes in order as B77A5C561934E089. This holds both where the
// blob stores this token and where it stores kEcmaKey.
const std::string kMscorlibToken("\xB7\x7A\x5C\x56\x19\x34\xE0\x89", 8);

// An assembly "Lib" (version 1.2.3.4, the ECMA key) of module Lib.dll with three types (one
// nested), two references (one by token, one by full key, with a culture) and `typeRefs` empty
// TypeRef rows. `heapSizes` picks the width of the heap indexes.
struct Sample {
    // Bit 1 widens #Strings indexes, bit 2 #GUID and bit 4 #Blob, each from two bytes to four.
    uint8_t heapSizes = 0;
    // Number of empty TypeRef rows; 0x4000 or more widens the ResolutionScope and TypeDefOrRef
    // coded indexes.
    uint32_t typeRefs = 0;
    uint32_t typeDefsClaimed = 0;  // a row count to claim for TypeDef instead of the true 3
    uint32_t stringIndexBeyond = 0;  // replaces the second reference's name index
};

std::string SampleMetadata(const Sample& s) {
    std::vector<uint32_t> str;
    const std::string strings =
        StringHeap({"<Module>", "Lib.dll", "Demo", "Widget", "Inner", "Lib", "mscorlib", "de-DE", "Lib2"}, str);
    std::string guid;
    for (int i = 0; i < 16; ++i) guid += static_cast<char>(i);
    // Blob index 0 is the empty blob. Index 1 holds length 8 and the token, ending at 9. Index 10
    // holds length 0x10 and the 16 key bytes. These are the offsets tokenBlob and keyBlob name.
    const std::string blob = std::string(1, '\0') + '\x08' + kMscorlibToken + '\x10' + kEcmaKey;
    const uint32_t tokenBlob = 1, keyBlob = 10;
    auto S = [&](uint32_t v) { return (s.heapSizes & 1) ? U32(v) : U16(v); };
    auto G = [&](uint32_t v) { return (s.heapSizes & 2) ? U32(v) : U16(v); };
    auto B = [&](uint32_t v) { return (s.heapSizes & 4) ? U32(v) : U16(v); };
    // Two tag bits leave 14 bits for the row, so 0x3FFF rows still fit two bytes and 0x4000 needs
    // four.
    const bool wideTypeRef = s.typeRefs >= 0x4000;  // ResolutionScope and TypeDefOrRef: 2 tag bits
    auto Coded = [&](uint32_t v) { return wideTypeRef ? U32(v) : U16(v); };

    std::string tables;
    // Module row fields: Generation, Name, Mvid (GUID index 1, the bytes 00..0F), EncId and
    // EncBaseId.
    tables += U16(0) + S(str[1]) + G(1) + G(0) + G(0);  // Module
    for (uint32_t i = 0; i < s.typeRefs; ++i) tables += Coded(0) + S(0) + S(0);
    // TypeDef row fields: Flags, TypeName, TypeNamespace, Extends, FieldList and MethodList. The
    // last two index empty tables and so stay two bytes.
    tables += U32(0) + S(str[0]) + S(0) + Coded(0) + U16(1) + U16(1);             // <Module>
    tables += U32(0x00100001) + S(str[3]) + S(str[2]) + Coded(0) + U16(1) + U16(1);  // Demo.Widget
    tables += U32(0x00100002) + S(str[4]) + S(0) + Coded(0) + U16(1) + U16(1);     // Inner, nested
    tables += U32(0x8004) + U16(1) + U16(2) + U16(3) + U16(4) + U32(1) + B(keyBlob) + S(str[5]) + S(0);  // Assembly
    tables += U16(4) + U16(0) + U16(0) + U16(0) + U32(0) + B(tokenBlob) + S(str[6]) + S(0) + B(0);
    tables += U16(1) + U16(0) + U16(0) + U16(0) + U32(1) + B(keyBlob) +
              S(s.stringIndexBeyond ? s.stringIndexBeyond : str[8]) + S(str[7]) + B(0);
    tables += U16(3) + U16(2);  // NestedClass: Inner in Widget

    // Row counts are keyed by table number; TypeRef is entered only when it has rows.
    std::map<unsigned, uint32_t> rows = {{0x00, 1}, {0x02, s.typeDefsClaimed ? s.typeDefsClaimed : 3}, {0x20, 1},
                                         {0x23, 2}, {0x29, 1}};
    if (s.typeRefs) rows[0x01] = s.typeRefs;
    return MetadataRoot("v4.0.30319", {{"#~", TablesStream(s.heapSizes, rows, tables)},
                                       {"#Strings", strings},
                                       {"#GUID", guid},
                                       {"#Blob", blob + std::string(3, '\0')}});
}

TEST(ClrRowsTest, HeaderMetadataAssemblyAndLists) {
    ClrListing clr = Load(ClrImage(SampleMetadata({}), 0x0002000B));
    ASSERT_TRUE(clr.present);
    EXPECT_TRUE(Has(clr.text, "[ .NET CLR Header (COM 描述符) ]\r\ncb: 00000048\r\nMajorRuntimeVersion: 0002\r\n"
                              "MinorRuntimeVersion: 0005\r\nMetaData: 00002048 "))
        << clr.text;
    EXPECT_TRUE(Has(clr.text, "Flags: 0002000B (ILONLY 32BITREQUIRED 32BITPREFERRED STRONGNAMESIGNED)\r\n"
                              "EntryPointToken: 06000001\r\n"))
        << clr.text;
    EXPECT_TRUE(Has(clr.text, "Signature: 424A5342\r\nMajorVersion: 0001\r\nMinorVersion: 0001\r\nLength: 0000000C\r\n"
                              "Version: v4.0.30319\r\nFlags: 0000\r\nStreams: 0004\r\n  #~  Offset 00000060"))
        << clr.text;
    EXPECT_TRUE(Has(clr.text, "  Module (00): 1\r\n  TypeDef (02): 3\r\n  Assembly (20): 1\r\n  AssemblyRef (23): 2\r\n"
                              "  NestedClass (29): 1\r\n"))
        << clr.text;
    // The Mvid bytes 00..0F print with the first three groups reversed (03020100, 0504, 0706) and
    // the rest in order.
    EXPECT_TRUE(Has(clr.text, "[ 程序集 ]\r\nName: Lib\r\nVersion: 1.2.3.4\r\nCulture: neutral\r\n"
                              "PublicKeyToken: B77A5C561934E089\r\nHashAlgId: 00008004\r\nFlags: 00000001\r\n"
                              "[ 模块 ]\r\nName: Lib.dll\r\nMvid: {03020100-0504-0706-0809-0A0B0C0D0E0F}\r\n"))
        << clr.text;
    EXPECT_FALSE(Has(clr.text, "(*")) << clr.text;
    EXPECT_EQ(clr.referencesStatus, "[AssemblyRef]数目：2");
    // Lib2's full key is shown as the same token that mscorlib's row stores directly.
    EXPECT_EQ(clr.references.TableText(),
              "mscorlib  4.0.0.0  neutral  B77A5C561934E089\r\n"
              "Lib2  1.0.0.0  de-DE  B77A5C561934E089\r\n");
    EXPECT_EQ(clr.typesStatus, "[TypeDef]数目：3");
    // Each token puts TypeDef's table number 02 in the top byte and the row number below it. Inner
    // has no namespace and gets Demo.Widget/Inner through the NestedClass row.
    EXPECT_EQ(clr.types.TableText(),
              "02000001  00000000    <Module>  <Module>\r\n"
              "02000002  00100001  Demo  Widget  Demo.Widget\r\n"
              "02000003  00100002    Inner  Demo.Widget/Inner\r\n");
}

// The header as the viewer's read-only fields: the lines of the text come from them, a
// directory's size beside its RVA, the flags by name beside Flags, the entry point's label by
// the NATIVE_ENTRYPOINT flag; the lines after the fields start at detailsFrom.
TEST(ClrRowsTest, HeaderFieldsGiveTheHeaderLines) {
    for (const uint32_t flags : {0x0002000Bu, 0x00000011u}) {
        SCOPED_TRACE(flags);
        ClrListing clr = Load(ClrImage(SampleMetadata({}), flags));
        // There are 19 fields. Those with an empty left label are directory sizes, which the text
        // puts after the RVA on the line before.
        ASSERT_EQ(clr.header.size(), 19u);
        const std::vector<EditorField> layout = ClrHeaderFieldLayout();
        ASSERT_EQ(layout.size(), clr.header.size());
        std::string lines;
        for (size_t i = 0; i < clr.header.size(); ++i) {
            const EditorField& f = clr.header[i];
            EXPECT_EQ(f.id, kClrFirstFieldId + static_cast<int>(i));
            EXPECT_TRUE(f.readOnly);
            EXPECT_EQ(layout[i].id, f.id);
            EXPECT_TRUE(layout[i].text.empty());
            if (f.leftLabel.empty()) {
                // lines.size() - 2 lands just before the previous line's "\r\n", which puts the
                // size right after an RVA such as MetaData: 00002048.
                lines.insert(lines.size() - 2, " " + f.text);  // the size after its RVA
                continue;
            }
            lines += FieldLine(f.leftLabel, f.text, f.rightLabel) + "\r\n";
        }
        const std::string caption = std::string(kClrHeaderCaption) + "\r\n";
        EXPECT_EQ(clr.text.substr(0, clr.detailsFrom), caption + lines);
        EXPECT_TRUE(clr.text.substr(clr.detailsFrom).starts_with("[ 元数据根 ]")) << clr.text.substr(clr.detailsFrom);
        const EditorField& flagsField = clr.header[5];
        EXPECT_EQ(flagsField.leftLabel, "Flags:");
        // Bit 0x10 picks the label: 0x00000011 gives EntryPointRVA, while 0x0002000B gives
        // EntryPointToken.
        EXPECT_EQ(clr.header[6].leftLabel, flags & 0x10 ? "EntryPointRVA:" : "EntryPointToken:");
        EXPECT_EQ(flagsField.rightLabel, flags == 0x0002000B ? "(ILONLY 32BITREQUIRED 32BITPREFERRED STRONGNAMESIGNED)"
                                                             : "(ILONLY NATIVE_ENTRYPOINT)");
        EXPECT_EQ(clr.header[3].leftLabel, "MetaData:");
        EXPECT_EQ(clr.header[3].text, "00002048");
        EXPECT_EQ(clr.header[4].leftLabel, "");
    }
    // A header that cannot be found has no fields; the text says why after the caption.
    ImageFile file = PeBuilder::Pe32().DataDirectory(14, 0x00900000, 0x48).File();
    SectionList sections;
    CollectSectionList(&file, sections);
    ClrListing lost = ReadClr(ViewerFile::Over(file), sections);
    EXPECT_TRUE(lost.present);
    EXPECT_TRUE(lost.header.empty());
    EXPECT_EQ(lost.text.substr(lost.detailsFrom), "(*CLR 头地址 00900000 无法转换)\r\n");
}

// Index widths as the format decides them: a heap's flag, and a coded index that turns wide
// when one of its tables reaches 2^(16 - tag bits) rows. Read with the wrong widths, every row
// after the TypeRef table would be garbage.
TEST(ClrRowsTest, WideHeapAndCodedIndexes) {
    const struct {
        uint8_t heapSizes;
        uint32_t typeRefs;
    } cases[] = {{0x00, 0}, {0x01, 0}, {0x07, 0}, {0x00, 0x3FFF}, {0x00, 0x4000}, {0x05, 0x4000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "HeapSizes " << int{c.heapSizes} << ", TypeRef rows " << c.typeRefs);
        ClrListing clr = Load(ClrImage(SampleMetadata({c.heapSizes, c.typeRefs})));
        EXPECT_FALSE(Has(clr.text, "(*")) << clr.text;
        // A correct full name and second reference show that the TypeDef, NestedClass and
        // AssemblyRef rows stayed aligned after the TypeRef rows.
        EXPECT_EQ(clr.types.FullName(2), "Demo.Widget/Inner");
        EXPECT_EQ(clr.references.RowText(1), "Lib2  1.0.0.0  de-DE  B77A5C561934E089");
        EXPECT_TRUE(Has(clr.text, "Mvid: {03020100-0504-0706-0809-0A0B0C0D0E0F}")) << clr.text;
    }
}

TEST(ClrRowsTest, HostileMetadata) {
    const std::string good = SampleMetadata({});
    std::vector<uint32_t> at;
    const std::string strings = StringHeap({"A"}, at);
    // In the overlap case, #Blob sits at 0x20 and #GUID at 0x28, each 0x10 long, so they share
    // 0x28..0x2F. The version case claims 0x7FFFFFF0 bytes, printed as 2147483632, yet the version
    // line still appears.
    const struct {
        const char* what;
        PeBuilder pe;
        std::vector<std::string> expected;
    } cases[] = {
        {"metadata RVA outside the image", ClrImage(good, 1, 0x00900000), {"(*元数据地址 00900000 无法转换)\r\n"}},
        {"metadata Size beyond its section", ClrImage(good, 1, test::kMetadataRva, 0x10000),
         {"(*元数据 00010000 字节中只有"}},
        {"version length past the data", ClrImage(MetadataRoot("v4.0.30319", {{"#Strings", strings}}, 0x7FFFFFF0)),
         {"(*版本字符串长度 2147483632 超出元数据)\r\n", "Version: v4.0.30319\r\n"}},
        {"stream count past the data", ClrImage(MetadataRoot("v4", {{"#Strings", strings}}, ~0u, 40)),
         {"(*流数目 40 超出元数据，只读出 1 个)\r\n", "  #Strings  Offset"}},
        {"overlapping streams",
         ClrImage(MetadataRoot("v4", {{"#Strings", strings}, {"#Blob", "", 0x20, 0x10}, {"#GUID", "", 0x28, 0x10}})),
         {"(*流 #GUID 与流 #Blob 重叠)\r\n"}},
        {"a stream beyond the metadata", ClrImage(MetadataRoot("v4", {{"#Blob", "", 0x100, 0x10}})),
         {"(*流 #Blob 超出元数据)\r\n"}},
        {"row counts beyond the table stream", ClrImage(SampleMetadata({0, 0, 0xFFFFFFFF})),
         {"(*表 TypeDef 的 4294967295 行超出表流，只有"}},
        {"a string index beyond its heap", ClrImage(SampleMetadata({0, 0, 0, 0x7000})), {}},
        {"no root signature", ClrImage(std::string("XXXX") + good.substr(4)), {"(*元数据签名 58585858 不是 424A5342)\r\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClrListing clr = Load(c.pe);
        EXPECT_TRUE(clr.present);
        for (const std::string& e : c.expected) EXPECT_TRUE(Has(clr.text, e)) << clr.text;
        // Every list stays within what the stream holds (a few rows of 14 bytes here).
        EXPECT_LT(clr.types.RowCount(), 10u);
        (void)clr.types.TableText();
        (void)clr.references.TableText();
    }
    // The string index case expects no text; its bad index shows up in the name cell of the second
    // reference.
    ClrListing beyond = Load(ClrImage(SampleMetadata({0, 0, 0, 0x7000})));
    EXPECT_EQ(beyond.references.Cell(1, 0), "(*索引 00007000 超出 #Strings)");
    ClrListing claimed = Load(ClrImage(SampleMetadata({0, 0, 0xFFFFFFFF})));
    // The claimed count is printed as given, even though the list stops at the rows the stream
    // holds.
    EXPECT_TRUE(Has(claimed.text, "  TypeDef (02): 4294967295\r\n")) << claimed.text;
}

TEST(ClrRowsTest, NamesThatAreNotText) {
    std::vector<uint32_t> str;
    // \xE4\xB8\xAD is valid UTF-8 and prints as 中; bytes 0x01 and 0xFF in the other name print as
    // \x escapes.
    const std::string strings = StringHeap({"Bad\x01\xFFName", "\xE4\xB8\xAD"}, str);
    // Narrow layout: a Module row named str[0] with Mvid index 0, then one TypeDef named str[0] in
    // namespace str[1].
    std::string tables = U16(0) + U16(str[0]) + U16(0) + U16(0) + U16(0) + U32(0) + U16(str[0]) + U16(str[1]) + U16(0) +
                         U16(0) + U16(0);
    ClrListing clr = Load(ClrImage(
        MetadataRoot("v4", {{"#~", TablesStream(0, {{0x00, 1}, {0x02, 1}}, tables)}, {"#Strings", strings}})));
    EXPECT_EQ(clr.types.RowText(0), "02000001  00000000  中  Bad\\x01\\xFFName  中.Bad\\x01\\xFFName");
    // GUID index 0 means there is no Mvid, shown as (*无).
    EXPECT_TRUE(Has(clr.text, "[ 模块 ]\r\nName: Bad\\x01\\xFFName\r\nMvid: (*无)\r\n")) << clr.text;
}

// A name of 100,000 bytes that every type takes, nested in a loop: each row stays short.
TEST(ClrRowsTest, LongNamesAndNestingLoopsAreCut) {
    std::vector<uint32_t> str;
    const std::string strings = StringHeap({std::string(100000, 'N'), "\xE4\xB8\xAD"}, str);
    // HeapSizes 1 makes string indexes four bytes wide, while the GUID, coded and list indexes
    // stay at two.
    std::string tables = U16(0) + U32(str[1]) + U16(0) + U16(0) + U16(0);
    for (int i = 0; i < 2; ++i) tables += U32(0) + U32(str[0]) + U32(str[1]) + U16(0) + U16(0) + U16(0);
    tables += U16(1) + U16(2) + U16(2) + U16(1);  // each nested in the other
    ClrListing clr = Load(ClrImage(MetadataRoot(
        "v4", {{"#~", TablesStream(1, {{0x00, 1}, {0x02, 2}, {0x29, 2}}, tables)}, {"#Strings", strings}})));
    ASSERT_EQ(clr.types.RowCount(), 2u);
    // A cell keeps the first 1024 bytes and appends an ellipsis.
    EXPECT_EQ(clr.types.Cell(0, 3), std::string(1024, 'N') + "…");
    const std::string full = clr.types.FullName(0);
    // The full name stays within 4096 bytes plus the three-byte UTF-8 ellipsis, although the loop
    // alone would never end.
    EXPECT_LE(full.size(), 4096u + 3);
    // After following the loop, the name opens with the nesting-too-deep marker and then the
    // enclosing names.
    EXPECT_TRUE(full.starts_with("(*嵌套过深)/中.")) << full.substr(0, 40);
    EXPECT_TRUE(full.ends_with("…"));
}

TEST(ClrRowsTest, NoClrHeader) {
    ClrListing clr = Load(PeBuilder::Pe32());
    // With no COM descriptor entry, present is false and no rows are listed.
    EXPECT_FALSE(clr.present);
    EXPECT_EQ(clr.types.RowCount(), 0u);
}

}  // namespace
}  // namespace vantle

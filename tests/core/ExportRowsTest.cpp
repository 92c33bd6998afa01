#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/report/StructureReport.h"
#include "core/viewers/ExportRows.h"
#include "support/ExportImage.h"
#include "support/PeBuilder.h"

namespace vantle {
namespace {

using test::AddExportSection;
using test::ExportLayout;
using test::ExportSpec;
using test::PeBuilder;

// An image and the section list its report leaves.
struct Opened {
    explicit Opened(const std::vector<uint8_t>& bytes) : file(ImageFile::FromBytes(bytes)) {
        CollectSectionList(&file, sections);
    }
    // The rows with their names copied; the rows reading names from the open file, as the
    // command-line tool makes them, must read alike.
    ExportListing List() const {
        ExportListing copied = ListExports(ViewerFile::Over(file), sections);
        ExportListing read = ListExports(ViewerFile::Over(file), sections, nullptr, true);
        EXPECT_EQ(read.status, copied.status);
        EXPECT_EQ(read.rows.TableText(), copied.rows.TableText());
        return copied;
    }
    ImageFile file;
    SectionList sections;
};

PeBuilder WithCode(bool is64) {
    PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020});
    return pe;
}

TEST(ExportRowsTest, RowsInOrdinalOrderInBothLayouts) {
    for (bool is64 : {false, true}) {
        SCOPED_TRACE(is64 ? "PE32+" : "PE32");
        Opened image(test::SampleExportImage(is64).Bytes());
        ExportListing l = image.List();
        EXPECT_EQ(l.status, "[导出表]数目：5  [名称]数目：4");
        EXPECT_EQ(l.rows.TableText(),
                  // Two names for one entry: a row each, in name table order. The unused entry
                  // (ordinal 6) has no row; the entry without a name has "-" for its name.
                  "0005h 5d  00001010  00000410  0  Alpha  \r\n"
                  "0005h 5d  00001010  00000410  1  AlphaAlias  \r\n"
                  "0007h 7d  00001020  00000420  -  -  \r\n"
                  "0008h 8d  0000207B  0000067B  2  HeapAlloc  NTDLL.RtlAllocateHeap\r\n"
                  "000Eh 14d  -  -  3  Zeta  (*序号越界)\r\n");
        EXPECT_EQ(ExportDirectoryText(l),
                  "Characteristics: 00000000 (04h)\r\n"
                  "TimeDateStamp: 5F3A1C2B (04h)\r\n"
                  "MajorVersion: 0001 (02h)\r\n"
                  "MinorVersion: 0002 (02h)\r\n"
                  "Name: 00002050 (04h) sample.dll\r\n"
                  "Base: 00000005 (04h)\r\n"
                  "NumberOfFunctions: 00000004 (04h)\r\n"
                  "NumberOfNames: 00000004 (04h)\r\n"
                  "AddressOfFunctions: 00002028 (04h)\r\n"
                  "AddressOfNames: 00002038 (04h)\r\n"
                  "AddressOfNameOrdinals: 00002048 (04h)\r\n");
        const EditorField* dll = FindField(l.directory, kExportDllNameFieldId);
        ASSERT_NE(dll, nullptr);
        EXPECT_EQ(dll->text, "sample.dll");
        for (size_t r = 0; r < l.rows.RowCount(); ++r) {
            std::string joined;
            for (size_t c = 0; c < l.rows.ColumnCount(); ++c) joined += (c ? "  " : "") + l.rows.Cell(r, c);
            EXPECT_EQ(l.rows.RowText(r), joined);
        }
    }
}

TEST(ExportRowsTest, NoDirectoryNoFileNotPe) {
    PeBuilder pe = WithCode(false);
    Opened image(pe.Bytes());
    ExportListing none = image.List();
    EXPECT_EQ(none.status, "[导出表]数目：0  [名称]数目：0");
    EXPECT_EQ(none.rows.RowCount(), 0u);
    EXPECT_TRUE(none.directory.loaded);
    for (const EditorField& f : none.directory.fields) EXPECT_EQ(f.text, "") << f.leftLabel;
    EXPECT_EQ(none.directory.fields.size(), 12u);

    SectionList sections;
    for (const ViewerFile& v : {ViewerFile::None(), ViewerFile::Unopened()}) {
        ExportListing l = ListExports(v, sections);
        EXPECT_EQ(l.status, "[导出表]数目：0  [名称]数目：0");
        EXPECT_FALSE(l.directory.loaded);
    }
    // An address outside the file, or none: no directory (a Size of 0 is read as the loader
    // reads it, LoaderDirectoryTest).
    for (auto [rva, size] : {std::pair{0x9000u, 0x40u}, std::pair{0u, 0x40u}}) {
        PeBuilder bad = test::SampleExportImage(false);
        bad.DataDirectory(0, rva, size);
        Opened b(bad.Bytes());
        EXPECT_EQ(b.List().status, "[导出表]数目：0  [名称]数目：0");
    }
}

// Counts far beyond the file: believed only as far as the file holds the tables.
TEST(ExportRowsTest, CountsBoundedByTheBytesTheFileHolds) {
    struct Case {
        const char* what;
        uint32_t functions;
        uint32_t names;
    };
    const Case cases[] = {
        {"a real sample's claim", 1252141, 4},
        {"every entry", 0xFFFFFFFF, 4},
        {"names too", 4, 0xFFFFFFFF},
        {"both", 0x40000000, 0x40000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PeBuilder pe = test::SampleExportImage(false);
        pe.Set32(0x600 + 0x14, c.functions).Set32(0x600 + 0x18, c.names);
        Opened image(pe.Bytes());
        ExportListing l = image.List();
        EXPECT_TRUE(l.truncated);
        EXPECT_NE(l.status.find("  (*表被截断)"), std::string::npos);
        // No more rows than address entries and names the file can hold.
        EXPECT_LE(l.rows.RowCount(), pe.Size() / 4 + pe.Size() / 2);
        EXPECT_EQ(l.rows.TableText().empty(), l.rows.RowCount() == 0);
    }
}

TEST(ExportRowsTest, TablesAndNamesCutByTheEndOfTheFile) {
    PeBuilder pe = test::SampleExportImage(false);
    // Cut inside "AlphaAlias" (at 0x661): that name ends where the file does; the names and the
    // forwarder text past the end cannot be read.
    Opened cut(pe.Truncated(0x666));
    ExportListing l = cut.List();
    EXPECT_EQ(l.status, "[导出表]数目：5  [名称]数目：4");
    EXPECT_EQ(l.rows.RowText(1), "0005h 5d  00001010  00000410  1  Alpha  ");
    EXPECT_EQ(l.rows.RowText(3), "0008h 8d  0000207B  -  2  (*读文件失败)  (*读文件失败)");

    // Cut inside the ordinal table (0x648): two names are held.
    Opened names(pe.Truncated(0x64C));
    ExportListing n = names.List();
    EXPECT_EQ(n.status, "[导出表]数目：4  [名称]数目：2  (*表被截断)");
    EXPECT_EQ(n.rows.Cell(0, 4), "(*读文件失败)");
    EXPECT_EQ(n.rows.Cell(2, 4), "-");

    // Cut inside the address table (0x628): one entry is held, the name table not at all.
    Opened functions(pe.Truncated(0x62C));
    ExportListing f = functions.List();
    EXPECT_EQ(f.status, "[导出表]数目：1  [名称]数目：0  (*表被截断)");
    EXPECT_EQ(f.rows.TableText(), "0005h 5d  00001010  00000410  -  -  \r\n");
}

TEST(ExportRowsTest, UnsortedNamesAndNamesThatCannotBeRead) {
    ExportSpec spec = test::SampleExportSpec();
    std::swap(spec.names[0], spec.names[2]);
    PeBuilder pe = WithCode(false);
    ExportLayout layout = AddExportSection(pe, spec, 0x2000, 0x600);
    Opened unsorted(pe.Bytes());
    ExportListing l = unsorted.List();
    EXPECT_EQ(l.status, "[导出表]数目：5  [名称]数目：4  (*名称表未排序)");
    // Rows still by ordinal, the names of one entry in name table order.
    EXPECT_EQ(l.rows.Cell(0, 4), "AlphaAlias");
    EXPECT_EQ(l.rows.Cell(1, 4), "Alpha");

    // Names sorted byte by byte, high bytes after ASCII; a name RVA outside the image.
    spec = test::SampleExportSpec();
    spec.names = {{"A", 0}, {"a", 0}, {"\xD3\xC3", 2}};
    PeBuilder gbk = WithCode(false);
    layout = AddExportSection(gbk, spec, 0x2000, 0x600);
    Opened sorted(gbk.Bytes());
    ExportListing s = sorted.List();
    EXPECT_EQ(s.status, "[导出表]数目：4  [名称]数目：3");
    EXPECT_EQ(s.rows.Cell(2, 4), "用");
    gbk.Set32(layout.Raw(layout.names) + 4, 0x7FFF0000);
    Opened unreadable(gbk.Bytes());
    EXPECT_EQ(unreadable.List().rows.Cell(1, 4), "(*读文件失败)");
}

TEST(ExportRowsTest, LongNamesAndForwardersAreCut) {
    ExportSpec spec;
    spec.entries = {{0, std::string(300, 'F')}, {0x1010, {}}};
    spec.names = {{std::string(2000, 'N'), 1}};
    PeBuilder pe = WithCode(true);
    AddExportSection(pe, spec, 0x2000, 0x600);
    Opened image(pe.Bytes());
    ExportListing l = image.List();
    ASSERT_EQ(l.rows.RowCount(), 2u);
    EXPECT_EQ(l.rows.Cell(0, 5), std::string(kMaxForwarder, 'F'));
    EXPECT_EQ(l.rows.Cell(1, 4), std::string(kMaxExportName, 'N'));
}

TEST(ExportRowsTest, OrdinalsBeyondSixteenBits) {
    ExportSpec spec;
    spec.base = 0xFFFFFFFF;
    spec.entries = {{0x1010, {}}, {0x1020, {}}};
    PeBuilder pe = WithCode(false);
    AddExportSection(pe, spec, 0x2000, 0x600);
    Opened image(pe.Bytes());
    ExportListing l = image.List();
    ASSERT_EQ(l.rows.RowCount(), 2u);
    EXPECT_EQ(l.rows.Cell(0, 0), "FFFFFFFFh 4294967295d");
    EXPECT_EQ(l.rows.Cell(1, 0), "0000h 0d");  // the ordinal wraps at 32 bits
}

}  // namespace
}  // namespace vantle

/*
 * Checks the bound import viewer on PE images built in memory. ListBoundImports turns the table
 * into one row per DLL descriptor plus a status line. ListForwarders takes those rows and a picked
 * row index, and lists that descriptor's forwarder records. Opened pairs an image with its
 * collected section list, which both listing calls take, and it rebuilds the descriptor rows
 * before each forwarder call. The tests cover PE32 and PE32+, the skipping of earlier forwarders,
 * missing or unusable tables and files, and tables cut off by the end of the file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/report/StructureReport.h"
#include "core/viewers/BoundImportRows.h"
#include "support/ImportImage.h"
#include "support/PeBuilder.h"
#include "support/ShanghaiTime.h"

namespace vantle {
namespace {

using test::AddBoundImports;
using test::BoundDll;
using test::PeBuilder;

// The tests write this both as the file offset where AddBoundImports puts the records and as the
// directory RVA. Records follow it in 8-byte steps.
constexpr uint32_t kTable = 0x300;

// Collects the section list when the object is built, so the image is never listed without its
// sections.
struct Opened {
    explicit Opened(const std::vector<uint8_t>& bytes) : file(ImageFile::FromBytes(bytes)) {
        CollectSectionList(&file, sections);
    }
    BoundImportListing Descriptors() const { return ListBoundImports(ViewerFile::Over(file), sections); }
    ForwarderListing Forwarders(size_t row) const {
        // Passes freshly built descriptor rows, so the picked index follows the same table order
        // as Descriptors().
        return ListForwarders(ViewerFile::Over(file), sections, Descriptors().rows, row);
    }
    ImageFile file;
    SectionList sections;
};

PeBuilder WithBoundImports(const std::vector<BoundDll>& dlls, bool is64 = false) {
    PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020});
    pe.Resize(0x600);
    AddBoundImports(pe, dlls, kTable);
    return pe;
}

// Runs each test under test::ShanghaiTimeTest; the calendar-time strings below are the ones
// expected under it.
class BoundImportRowsTest : public test::ShanghaiTimeTest {};

TEST_F(BoundImportRowsTest, DescriptorsAndTheForwardersOfThePickedOne) {
    for (bool is64 : {false, true}) {
        SCOPED_TRACE(is64 ? "PE32+" : "PE32");
        Opened image(WithBoundImports({{"KERNEL32.dll", 0x5F3A1C2B, {{"NTDLL.DLL", 0x3B7D8498}}},
                                       {"USER32.dll", 0x80000000, {}},
                                       {"GDI32.dll", 0x7FFFFFFF, {}}},
                                      is64)
                         .Bytes());
        BoundImportListing listing = image.Descriptors();
        EXPECT_EQ(listing.status, "[绑定导入表]数目：3");
        ASSERT_EQ(listing.rows.RowCount(), 3u);
        // Five records (three descriptors, a forwarder, the end record) before the names.
        EXPECT_EQ(listing.rows.RowText(0), "KERNEL32.dll  5F3A1C2B  2020.08.17 13:56:59  0028  0001h 1d");
        // 0x80000000 gets the no-calendar text, while 0x7FFFFFFF, one below it, still converts to
        // a date.
        EXPECT_EQ(listing.rows.RowText(1), "USER32.dll  80000000  无意义.  003F  0000h 0d");
        EXPECT_EQ(listing.rows.RowText(2), "GDI32.dll  7FFFFFFF  2038.01.19 11:14:07  004A  0000h 0d");

        // Row 0's single forwarder is NTDLL.DLL. GDI32.dll, row 2, has none, so its list is empty
        // and the count is zero.
        ForwarderListing first = image.Forwarders(0);
        EXPECT_EQ(first.statusSuffix, "  [Module Forwarders]数目：1");
        EXPECT_EQ(first.rows.TableText(), "NTDLL.DLL  3B7D8498  2001.08.18 04:54:48  0035  0000h 0d\r\n");
        ForwarderListing third = image.Forwarders(2);
        EXPECT_EQ(third.statusSuffix, "  [Module Forwarders]数目：0");
        EXPECT_EQ(third.rows.RowCount(), 0u);
    }
}

TEST_F(BoundImportRowsTest, ColumnTitlesDifferOnlyInTheLast) {
    const BoundImportRows descriptors(BoundImportRows::Kind::Descriptors);
    const BoundImportRows forwarders(BoundImportRows::Kind::Forwarders);
    const char* titles[] = {"DLL Name", "日期时间戳", "日历时间", "Offset Module Name"};
    const int widths[] = {100, 80, 135, 130, 185};
    ASSERT_EQ(descriptors.ColumnCount(), 5u);
    ASSERT_EQ(forwarders.ColumnCount(), 5u);
    for (size_t c = 0; c < 5; ++c) {
        if (c < 4) {
            EXPECT_STREQ(descriptors.Columns()[c].title, titles[c]);
            EXPECT_STREQ(forwarders.Columns()[c].title, titles[c]);
        }
        EXPECT_EQ(descriptors.Columns()[c].width, widths[c]);
        EXPECT_EQ(forwarders.Columns()[c].width, widths[c]);
    }
    EXPECT_STREQ(descriptors.Columns()[4].title, "NumberOfModuleForwarderRefs");
    EXPECT_STREQ(forwarders.Columns()[4].title, "Reserved(保留)");
}

TEST_F(BoundImportRowsTest, PickingTheSecondSkipsTheForwardersOfTheFirst) {
    Opened image(WithBoundImports({{"A.dll", 1, {{"FA.dll", 2}}}, {"B.dll", 3, {{"FB.dll", 4}, {"FC.dll", 5}}}, {"C.dll", 6, {}}})
                     .Bytes());
    BoundImportListing listing = image.Descriptors();
    ASSERT_EQ(listing.rows.RowCount(), 3u);
    // B.dll is the third record, after A.dll and FA.dll. Its count of 2 makes the descriptor walk
    // step over FB.dll and FC.dll, so C.dll becomes the third descriptor row.
    EXPECT_EQ(listing.rows.Cell(1, 4), "0002h 2d");
    EXPECT_EQ(listing.rows.Cell(2, 0), "C.dll");
    // Picking row 1 must step over A.dll's one forwarder so that it reaches FB.dll and FC.dll and
    // not FA.dll.
    ForwarderListing second = image.Forwarders(1);
    EXPECT_EQ(second.statusSuffix, "  [Module Forwarders]数目：2");
    ASSERT_EQ(second.rows.RowCount(), 2u);
    EXPECT_EQ(second.rows.Cell(0, 0), "FB.dll");
    EXPECT_EQ(second.rows.Cell(1, 0), "FC.dll");
}

TEST_F(BoundImportRowsTest, ForwarderRunEndingEarly) {
    // The descriptor announces three forwarders but an end record follows the first.
    PeBuilder pe = WithBoundImports({{"A.dll", 1, {{"FA.dll", 2}, {"FB.dll", 3}, {"FC.dll", 4}}}});
    pe.Set32(kTable + 16, 0);  // the second forwarder's TimeDateStamp
    // The count shown is the number of forwarders actually found, 1, not the 3 the descriptor
    // announces.
    ForwarderListing listing = Opened(pe.Bytes()).Forwarders(0);
    EXPECT_EQ(listing.statusSuffix, "  [Module Forwarders]数目：1");
    EXPECT_EQ(listing.rows.RowCount(), 1u);
}

TEST_F(BoundImportRowsTest, NoTableOrNoFile) {
    // Each of these three images must list nothing: the first has no Bound Import entry (directory
    // 11), the second has an RVA of 0x9000 outside its one .text section, and the third has a zero
    // size at a valid RVA.
    PeBuilder none = PeBuilder::Pe32();
    none.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0});
    PeBuilder outside = WithBoundImports({{"A.dll", 1, {}}});
    outside.DataDirectory(11, 0x9000, 0x20);
    PeBuilder zeroSize = WithBoundImports({{"A.dll", 1, {}}});
    zeroSize.DataDirectory(11, kTable, 0);
    for (const PeBuilder* pe : {&none, &outside, &zeroSize}) {
        BoundImportListing listing = Opened(pe->Bytes()).Descriptors();
        EXPECT_EQ(listing.status, "[绑定导入表]数目：0");
        EXPECT_EQ(listing.rows.RowCount(), 0u);
    }

    Opened image(WithBoundImports({{"A.dll", 1, {{"F.dll", 2}}}, {"B.dll", 3, {}}}).Bytes());
    const BoundImportListing listed = image.Descriptors();
    // Only two bytes, far too short for any PE header.
    const ImageFile notPe = ImageFile::FromBytes(std::vector<uint8_t>{'M', 'Z'});
    // A missing or unopened file gives a zero descriptor count with no error text.
    EXPECT_EQ(ListBoundImports(ViewerFile::None(), image.sections).status, "[绑定导入表]数目：0");
    EXPECT_EQ(ListBoundImports(ViewerFile::Unopened(), image.sections).status, "[绑定导入表]数目：0");
    // For forwarders the outcomes differ. No file, or a file that is not PE, gives an empty
    // suffix, while an unopened file reports the read failure.
    EXPECT_EQ(ListForwarders(ViewerFile::None(), image.sections, listed.rows, 0).statusSuffix, "");
    EXPECT_EQ(ListForwarders(ViewerFile::Over(notPe), image.sections, listed.rows, 0).statusSuffix, "");
    EXPECT_EQ(ListForwarders(ViewerFile::Unopened(), image.sections, listed.rows, 0).statusSuffix, "  (*读文件失败)");
    // Without forwarders the file is not needed.
    EXPECT_EQ(ListForwarders(ViewerFile::Unopened(), image.sections, listed.rows, 1).statusSuffix,
              "  [Module Forwarders]数目：0");
    PeBuilder gone = WithBoundImports({{"A.dll", 1, {{"F.dll", 2}}}});
    // Clearing directory 11 leaves the records in the bytes. The call still finds no table and
    // returns an empty suffix, even though the rows passed in claim a forwarder.
    gone.DataDirectory(11, 0, 0);
    Opened withoutTable(gone.Bytes());
    EXPECT_EQ(ListForwarders(ViewerFile::Over(withoutTable.file), withoutTable.sections, listed.rows, 0).statusSuffix, "");
}

TEST_F(BoundImportRowsTest, WalkEndsWhereTheFileEnds) {
    // Records without an end record up to the end of the file; the last one is cut short.
    PeBuilder pe = PeBuilder::Pe32();
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0});
    const uint32_t table = 0x400;
    // Writes 64 records, each with a nonzero stamp, name offset 0x10 and no forwarders, and no end
    // record after them.
    for (uint32_t i = 0; i < 64; ++i) pe.Set32(table + 8 * i, 0x1000 + i).Set16(table + 8 * i + 4, 0x10).Set16(table + 8 * i + 6, 0);
    // The directory claims 8 bytes, one record, yet all 64 are listed, so the walk is bounded by
    // the file and not by this size.
    pe.DataDirectory(11, 0x1000, 8);
    Opened image(pe.Truncated(table + 8 * 63 + 5));  // the last record keeps one byte of its name offset
    BoundImportListing listing = image.Descriptors();
    EXPECT_EQ(listing.status, "[绑定导入表]数目：64");
    // The missing bytes read as zero. The one kept low byte gives offset 0010, and the absent
    // count gives 0000h 0d.
    EXPECT_EQ(listing.rows.Cell(63, 3), "0010");
    EXPECT_EQ(listing.rows.Cell(63, 4), "0000h 0d");

    // A descriptor whose forwarders would run past the end: those the file holds are listed.
    PeBuilder fw = WithBoundImports({{"A.dll", 1, {{"FA.dll", 2}, {"FB.dll", 3}}}});
    // Fourteen bytes past the table hold A.dll's 8 bytes and six of FA.dll's. FA.dll still counts,
    // while FB.dll, which would start at +16, is never read.
    Opened cut(fw.Truncated(kTable + 8 + 6));  // the first forwarder's Reserved is cut
    ForwarderListing forwarders = cut.Forwarders(0);
    EXPECT_EQ(forwarders.statusSuffix, "  [Module Forwarders]数目：1");
    EXPECT_EQ(forwarders.rows.Cell(0, 0), "(*读文件失败)");  // its name lies past the end
}

}  // namespace
}  // namespace vantle

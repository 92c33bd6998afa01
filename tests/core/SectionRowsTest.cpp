/*
 * Checks the listing that ListSections builds from a SectionList and a ViewerFile source. Each
 * test builds a PE image, has CollectSectionList fill a SectionList from it and passes that list
 * to ListSections. The rows come from the collected records, but the status count is read through
 * the source, so one list is listed against several sources. A source that cannot be opened drops
 * the rows, and an invalid table adds the abnormal marker to the status.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/report/StructureReport.h"
#include "core/viewers/SectionTableRows.h"
#include "support/PeBuilder.h"

namespace vantle {
namespace {

using test::PeBuilder;

// The raw data of the four sections lies back to back and ends at 0x1800 + 0x200 = 0x1A00, the
// size the image is cut to. Each record gives name, virtual size, virtual address, raw size, raw
// offset and flags.
PeBuilder FourSections() {
    PeBuilder pe = PeBuilder::Pe32();
    pe.AddSection({".text", 0xA3C, 0x1000, 0xC00, 0x400, 0x60000020});
    pe.AddSection({".rdata", 0x5F2, 0x2000, 0x600, 0x1000, 0x40000040});
    pe.AddSection({".data", 0x388, 0x3000, 0x200, 0x1600, 0xC0000040});
    pe.AddSection({".rsrc", 0x1B0, 0x4000, 0x200, 0x1800, 0x40000040});
    pe.Resize(0x1A00);
    return pe;
}

TEST(SectionRowsTest, RowsOfTheLastReportAndTheCountOnDisk) {
    ImageFile file = FourSections().File();
    SectionList sections;
    CollectSectionList(&file, sections);
    SectionListing listing = ListSections(ViewerFile::Over(file), sections);
    EXPECT_EQ(listing.status, "数目：4");
    ASSERT_EQ(listing.rows.RowCount(), 4u);
    // A row orders its columns differently from the record: name, virtual address, virtual size,
    // raw offset, raw size, flags. Each number is written as eight uppercase hex digits, and the
    // columns are joined by two spaces.
    EXPECT_EQ(listing.rows.RowText(0), ".text  00001000  00000A3C  00000400  00000C00  60000020");
    // Every row ends with CRLF, the last one too.
    EXPECT_EQ(listing.rows.TableText(),
              ".text  00001000  00000A3C  00000400  00000C00  60000020\r\n"
              ".rdata  00002000  000005F2  00001000  00000600  40000040\r\n"
              ".data  00003000  00000388  00001600  00000200  C0000040\r\n"
              ".rsrc  00004000  000001B0  00001800  00000200  40000040\r\n");
    ASSERT_EQ(listing.rows.ColumnCount(), 6u);
    const char* titles[] = {"名称", "V.内存中偏移", "V.内存中大小", "R.文件中偏移", "R.文件中大小", "标志"};
    for (size_t c = 0; c < 6; ++c) {
        EXPECT_STREQ(listing.rows.Columns()[c].title, titles[c]);
        EXPECT_EQ(listing.rows.Columns()[c].width, 88);
    }
}

TEST(SectionRowsTest, StatusAndRowsByWhatTheLoadFound) {
    // A table out of order: the report keeps the first two and marks it abnormal; the status
    // gives the count on disk.
    PeBuilder disordered = PeBuilder::Pe32();
    // b's virtual address 0x1000 lies below a's 0x2000, which puts the table out of order.
    disordered.AddSection({"a", 0x100, 0x2000, 0x200, 0x400, 0});
    disordered.AddSection({"b", 0x100, 0x1000, 0x200, 0x600, 0});
    disordered.AddSection({"c", 0x100, 0x3000, 0x200, 0x800, 0});
    ImageFile file = disordered.File();
    SectionList sections;
    CollectSectionList(&file, sections);
    ASSERT_FALSE(sections.SectionTableValid());
    // Just the MZ signature: a file that can be read but is not a PE image, so the count read
    // through it is 0.
    const ImageFile notPe = ImageFile::FromBytes(std::vector<uint8_t>{'M', 'Z', 0, 0});

    struct Case {
        const char* what;
        ViewerFile source;
        size_t rows;
        const char* status;
    };
    Case cases[] = {
        {"abnormal table", ViewerFile::Over(file), 2, "数目：3      *段结构存在异常!"},
        // Before any file: the records (there are some here) and the count 0.
        {"no file", ViewerFile::None(), 2, "数目：0      *段结构存在异常!"},
        {"cannot be opened", ViewerFile::Unopened(), 0, "数目：0"},
        {"not a PE image", ViewerFile::Over(notPe), 2, "数目：0      *段结构存在异常!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case lists the same collected list, and only the source changes.
        SectionListing listing = ListSections(c.source, sections);
        EXPECT_EQ(listing.rows.RowCount(), c.rows);
        EXPECT_EQ(listing.status, c.status);
    }
}

TEST(SectionRowsTest, NamesAsTheFormatterShowsThem) {
    PeBuilder pe = PeBuilder::Pe32();
    // This name has eight bytes with no terminating zero and an unprintable last byte.
    pe.AddSection({std::string(".abcdef\x01", 8), 0x100, 0x1000, 0, 0, 0});
    // The formatter turns these four non-ASCII bytes into the expected text rather than '?'.
    pe.AddSection({std::string("\xD6\xD0\xCE\xC4", 4), 0x100, 0x2000, 0, 0, 0});
    ImageFile file = pe.File();
    SectionList sections;
    CollectSectionList(&file, sections);
    SectionListing listing = ListSections(ViewerFile::Over(file), sections);
    ASSERT_EQ(listing.rows.RowCount(), 2u);
    EXPECT_EQ(listing.rows.Cell(0, 0), ".abcdef?");
    EXPECT_EQ(listing.rows.Cell(1, 0), "中文");
}

TEST(SectionRowsTest, FileOpenedByPath) {
    test::TempFile image(FourSections().Bytes());
    SectionList sections;
    {
        auto file = ImageFile::Open(image.Path());
        CollectSectionList(&*file, sections);
    }
    EXPECT_EQ(ListSections(ViewerFile::Open(image.Path()), sections).status, "数目：4");
    // A missing file gives a count of 0 and, like an unopened source, no rows.
    EXPECT_EQ(ListSections(ViewerFile::Open(image.Dir() + "/gone.exe"), sections).status, "数目：0");
    EXPECT_EQ(ListSections(ViewerFile::Open(image.Dir() + "/gone.exe"), sections).rows.RowCount(), 0u);
    // An empty path keeps the collected rows, as ViewerFile::None does.
    EXPECT_EQ(ListSections(ViewerFile::Open(""), sections).rows.RowCount(), 4u);
}

}  // namespace
}  // namespace vantle

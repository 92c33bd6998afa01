/*
 * Tests the delay-import listings. Opened loads an image from bytes and collects its sections.
 * Descriptors lists the delay descriptors with the image base. Thunks lists one descriptor's
 * name-table rows twice, once copying names and once reading from the open file, and requires both
 * to agree. The cases check both layouts, new-form RVA and old-form VA descriptors, where the
 * descriptor list stops, and the status text for missing names, files that fail to read and absent
 * files.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/report/StructureReport.h"
#include "core/viewers/DelayImportRows.h"
#include "support/ExportImage.h"
#include "support/PeBuilder.h"

namespace vantle {
namespace {

using test::PeBuilder;

struct Opened {
    // file is declared before sections, so it is built first and the constructor body can fill
    // sections from it.
    explicit Opened(const std::vector<uint8_t>& bytes) : file(ImageFile::FromBytes(bytes)) {
        CollectSectionList(&file, sections);
    }
    // The listing is rebuilt on every call, so a test can read it again after the image changes.
    DelayDescriptorListing Descriptors() const { return ListDelayDescriptors(ViewerFile::Over(file), sections); }
    // The rows with names copied and the rows reading from the open file must read alike.
    ThunkListing Thunks(size_t row) const {
        DelayDescriptorListing d = Descriptors();
        ThunkListing copied = ListDelayThunks(ViewerFile::Over(file), sections, d.rows.Row(row), d.imageBase);
        // The trailing nullptr and true select the variant that reads from the open file.
        ThunkListing read =
            ListDelayThunks(ViewerFile::Over(file), sections, d.rows.Row(row), d.imageBase, nullptr, true);
        EXPECT_EQ(read.rows.TableText(), copied.rows.TableText());
        EXPECT_EQ(read.statusSuffix, copied.statusSuffix);
        // The copied listing is returned only after both checks, so every caller also tests that
        // the two forms agree.
        return copied;
    }
    ImageFile file;
    SectionList sections;
};

// New-form and old-form (virtual addresses) descriptors, in both layouts.
TEST(DelayImportRowsTest, DescriptorsAndNameTablesInBothLayouts) {
    struct Case {
        bool is64;
        const char* descriptors;
        const char* first;
        const char* old;
    };
    // Attribute 1 marks a new-form descriptor holding RVAs; 0 marks the old form holding VAs,
    // which adds "(VA)" to the status. The thunk rows step by 4 bytes in PE32 and by 8 in PE32+.
    // Each row shows the RVA, the file offset (0x3060 at 0x860) and the thunk value. A value with
    // the top bit set is listed as ordinal 0x10 (16) with "-" for the hint.
    const Case cases[] = {
        {false,
         "USER32.dll  00000001  000030B4  00003078  0000306C  00003060  00000000  00000000  00000000\r\n"
         "OLDDLL.dll  00000000  004030BF  00403090  00403088  00403080  00000000  00000000  00000000\r\n",
         "00003060  00000860  00003098  0215  MessageBoxA\r\n"
         "00003064  00000864  80000010  -  函数序号:0010h 16d\r\n",
         "00003080  00000880  004030A6  0007  OldFunction\r\n"},
        {true,
         "USER32.dll  00000001  000030DC  00003090  00003078  00003060  00000000  00000000  00000000\r\n"
         "OLDDLL.dll  00000000  400030E7  400030B8  400030A8  40003098  00000000  00000000  00000000\r\n",
         "00003060  00000860  00000000000030C0  0215  MessageBoxA\r\n"
         "00003068  00000868  8000000000000010  -  函数序号:0010h 16d\r\n",
         "00003098  00000898  00000001400030CE  0007  OldFunction\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.is64 ? "PE32+" : "PE32");
        Opened image(test::SampleDelayImage(c.is64).Bytes());
        DelayDescriptorListing d = image.Descriptors();
        EXPECT_EQ(d.status, "[延迟导入表]数目：2");
        EXPECT_EQ(d.rows.TableText(), c.descriptors);
        ThunkListing first = image.Thunks(0);
        EXPECT_EQ(first.statusSuffix, "  [Thunks]数目：2");
        EXPECT_EQ(first.rows.TableText(), c.first);
        ThunkListing old = image.Thunks(1);
        EXPECT_EQ(old.statusSuffix, "  [Thunks]数目：1  (VA)");
        EXPECT_EQ(old.rows.TableText(), c.old);
    }
}

TEST(DelayImportRowsTest, DescriptorsEndAtANameOfZeroTheSizeOrTheFile) {
    PeBuilder pe = test::SampleDelayImage(false);
    struct Case {
        const char* what;
        uint32_t size;
        size_t cut;  // 0: the whole file
        size_t rows;
    };
    // Descriptors are 32 bytes. A Size of 0 still reads one. A huge Size stops at the all-zero
    // third descriptor. Cutting the file at 0x824 ends it 4 bytes into the second descriptor at
    // 0x820, so only the first is listed.
    const Case cases[] = {
        {"Size for one", 32, 0, 1},
        {"Size below one descriptor still reads one", 0, 0, 1},
        {"Size far too large: the zero descriptor ends", 0xFFFFFFE0, 0, 2},
        {"file ends inside the second descriptor", 0xFFFFFFE0, 0x824, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PeBuilder p = pe;
        p.DataDirectory(13, 0x3000, c.size);
        Opened image(c.cut ? p.Truncated(c.cut) : p.Bytes());
        EXPECT_EQ(image.Descriptors().rows.RowCount(), c.rows);
    }
    // A descriptor whose DllNameRVA is 0 ends the list, whatever else it holds.
    PeBuilder ended = pe;
    // 0x800 + 32 is the second descriptor, and its DllNameRVA sits at +4.
    ended.Set32(0x800 + 32 + 4, 0);
    Opened e(ended.Bytes());
    EXPECT_EQ(e.Descriptors().status, "[延迟导入表]数目：1");
}

TEST(DelayImportRowsTest, StatusOfWhatTheLoadFound) {
    PeBuilder pe = test::SampleDelayImage(false);
    // +16 in the first descriptor is its import name table field.
    pe.Set32(0x800 + 16, 0);  // no import name table
    Opened image(pe.Bytes());
    EXPECT_EQ(image.Thunks(0).statusSuffix, "  (*不存在[Import Name Table]索引)");

    // An address outside the image gives zero thunks, not the missing-table message.
    pe.Set32(0x800 + 16, 0x00900000);  // outside the image
    Opened outside(pe.Bytes());
    EXPECT_EQ(outside.Thunks(0).statusSuffix, "  [Thunks]数目：0");

    SectionList none;
    DelayDescriptor d;
    d.importNameTableRva = 0x3060;
    // An unopened file reports a read failure. With no file at all the suffix is empty and no
    // descriptors are counted.
    EXPECT_EQ(ListDelayThunks(ViewerFile::Unopened(), none, d, 0).statusSuffix, "  (*读文件失败)");
    EXPECT_EQ(ListDelayThunks(ViewerFile::None(), none, d, 0).statusSuffix, "");
    EXPECT_EQ(ListDelayDescriptors(ViewerFile::None(), none).status, "[延迟导入表]数目：0");

    // A plain image with no delay-import directory lists none.
    PeBuilder absent = PeBuilder::Pe32();
    Opened a(absent.Bytes());
    EXPECT_EQ(a.Descriptors().status, "[延迟导入表]数目：0");
}

}  // namespace
}  // namespace vantle

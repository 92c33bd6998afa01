#include <gtest/gtest.h>

#include "core/image/DirectoryLocator.h"
#include "core/image/OptionalHeader.h"
#include "support/PeBuilder.h"
#include "support/SectionListOf.h"

namespace vantle {
namespace {

using test::PeBuilder;
using test::SectionListOf;

// SectionAlignment 0x1000, FileAlignment 0x200, file size 0x5000; .text maps RVA 0x1000-0x2FFF
// to file offsets 0x400-0x1BFF, .data RVA 0x3000-0x31FF to 0x1C00-0x1DFF.
PeBuilder Image(bool is64) {
    PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
    pe.AddSection({".text", 0x1800, 0x1000, 0x1800, 0x400, 0x60000020})
        .AddSection({".data", 0x2000, 0x3000, 0x200, 0x1C00, 0xC0000040})
        .Resize(0x5000);
    return pe;
}

TEST(DirectoryLocatorTest, ImportTable) {
    struct Case {
        uint32_t virtualAddress;
        uint32_t size;
        uint32_t offset;
        uint32_t count;
    };
    const Case cases[] = {
        {0x2000, 0x28, 0x1400, 2},
        {0x2000, 0x10, 0x1400, 1},
        {0x2000, 0x3C, 0x1400, 3},
        {0x2000, 0, 0x1400, 1},          // a size below one descriptor still counts one
        {0x3100, 0x64, 0x1D00, 5},
        {0x6000, 0x28, kOutOfImage, 0},  // in no section
        {0x3300, 0x28, kOutOfImage, 0},  // in .data, past its raw data
        {0, 0, 0, 1},                    // no directory: the header rule maps it to offset 0
    };
    for (bool is64 : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (is64 ? "PE32+ " : "PE32 ") << std::hex << c.virtualAddress << "/"
                                            << c.size);
            PeBuilder pe = Image(is64).DataDirectory(kImportDirectory, c.virtualAddress, c.size);
            SectionList sections = SectionListOf(pe);
            uint32_t count = 0xDEAD;
            EXPECT_EQ(DirectoryLocator().LocateImportTable(pe.File(), sections, count), c.offset);
            EXPECT_EQ(count, c.count);
        }
    }
}

TEST(DirectoryLocatorTest, DebugAndBoundImportDirectories) {
    struct Case {
        uint32_t virtualAddress;
        uint32_t size;
        uint32_t offset;
        uint32_t shownSize;
    };
    const Case cases[] = {
        {0x3100, 0x1C, 0x1D00, 0x1C},
        {0x1234, 0x38, 0x634, 0x38},
        {0x100, 0x40, 0x100, 0x40},          // in the headers
        {0x6000, 0x1C, kOutOfImage, 0},      // in no section
        {0x3300, 0x1C, kOutOfImage, 0},      // past the raw data of .data
        {0x6000, 0, 0, 0},                   // size 0: absent, the address is not looked at
        {0, 0, 0, 0},
    };
    DirectoryLocator locator;
    for (bool is64 : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (is64 ? "PE32+ " : "PE32 ") << std::hex << c.virtualAddress << "/"
                                            << c.size);
            // Each directory is read from its own entry: the other one holds something else.
            PeBuilder debug = Image(is64)
                                  .DataDirectory(kDebugDirectory, c.virtualAddress, c.size)
                                  .DataDirectory(kBoundImportDirectory, 0x1000, 0x99);
            uint32_t size = 0xDEAD;
            EXPECT_EQ(locator.LocateDebugDirectory(debug.File(), SectionListOf(debug), size), c.offset);
            EXPECT_EQ(size, c.shownSize);

            PeBuilder bound = Image(is64)
                                  .DataDirectory(kBoundImportDirectory, c.virtualAddress, c.size)
                                  .DataDirectory(kDebugDirectory, 0x1000, 0x99);
            size = 0xDEAD;
            EXPECT_EQ(locator.LocateBoundImportTable(bound.File(), SectionListOf(bound), size), c.offset);
            EXPECT_EQ(size, c.shownSize);
        }
    }
}

// Without sections nothing can be translated (the file was not a PE image, or the list is
// from no report at all).
TEST(DirectoryLocatorTest, EmptySectionList) {
    PeBuilder pe = Image(false)
                       .DataDirectory(kImportDirectory, 0x2000, 0x28)
                       .DataDirectory(kDebugDirectory, 0x3100, 0x1C);
    SectionList none;
    uint32_t count = 0xDEAD;
    uint32_t size = 0xDEAD;
    DirectoryLocator locator;
    EXPECT_EQ(locator.LocateImportTable(pe.File(), none, count), kOutOfImage);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(locator.LocateDebugDirectory(pe.File(), none, size), kOutOfImage);
    EXPECT_EQ(size, 0u);
}

// The entry is read in the layout Machine names, and a file cut before the data directory
// reads the entry as empty.
TEST(DirectoryLocatorTest, EntryLayoutAndTruncatedHeader) {
    PeBuilder pe = Image(true).DataDirectory(kImportDirectory, 0x2000, 0x28);
    pe.Machine(0x014C);  // now the entry is looked for at the 32-bit position, which holds 0
    uint32_t count = 0;
    EXPECT_EQ(DirectoryLocator().LocateImportTable(pe.File(), SectionListOf(pe), count), 0u);
    EXPECT_EQ(count, 1u);

    PeBuilder whole = Image(false).DataDirectory(kDebugDirectory, 0x3100, 0x1C);
    SectionList sections = SectionListOf(whole);
    ImageFile cut = ImageFile::FromBytes(whole.Truncated(0x80 + 0x78));
    uint32_t size = 0xDEAD;
    EXPECT_EQ(DirectoryLocator().LocateDebugDirectory(cut, sections, size), 0u);
    EXPECT_EQ(size, 0u);
}

}  // namespace
}  // namespace vantle

/*
 * Tests the relocation listing made from a loaded image: block rows, the entry rows of one block,
 * a view of all entries, type names by machine, and where a malformed block stops the walk. Loaded
 * opens a PeBuilder image, collects its section list and then lists the relocations. Each test
 * inspects listing.status, the block table and the entry rows. The entry and all-entry views are
 * built from a finished listing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/image/ImageFile.h"
#include "core/loader/RelocationRows.h"
#include "core/report/StructureReport.h"
#include "support/LoaderImage.h"
#include "support/PeBuilder.h"

namespace vantle {
namespace {

using test::AddRelocations;
using test::DataRaw;
using test::LoaderImage;
using test::PeBuilder;
using test::RelocBlockSpec;

struct Loaded {
    // The section list is filled before ListRelocations is called, because the listing is built
    // over it.
    explicit Loaded(const PeBuilder& pe) : file(pe.File()) {
        CollectSectionList(&file, sections);
        listing = ListRelocations(ViewerFile::Over(file), sections);
    }
    ImageFile file;
    SectionList sections;
    RelocationListing listing;
};

TEST(RelocationRowsTest, ListsBlocksAndTheirEntriesWithTargetsInEachLayout) {
    // Each layout uses its own full-width type, in the top four bits of each entry: 3 (HIGHLOW)
    // for PE32 and 0xA (DIR64) for PE32+. The low 12 bits are the offset in the page.
    for (bool is64 : {false, true}) {
        SCOPED_TRACE(is64 ? "PE32+" : "PE32");
        PeBuilder pe = LoaderImage(is64);
        const uint16_t type = is64 ? 0xA000 : 0x3000;
        AddRelocations(pe, {{0x1000, {static_cast<uint16_t>(type | 0x010), static_cast<uint16_t>(type | 0xFF8), 0x0000}},
                            {0x2000, {static_cast<uint16_t>(type | 0x004)}}});
        pe.Set64(DataRaw(0x1010), 0x1122334455667788ull);
        pe.Set32(DataRaw(0x2004), 0x00401234);
        Loaded l(pe);
        // The count of 4 includes the ABSOLUTE padding entry.
        EXPECT_EQ(l.listing.status, "[重定位块]数目：2  [重定位项]数目：4");
        // SizeOfBlock is the 8-byte header plus two bytes per entry: 3 entries give 0xE and 1
        // entry gives 0xA.
        EXPECT_EQ(l.listing.blocks.TableText(),
                  "00001000  0000000E  3  [.data] [1/2]\r\n"
                  "00002000  0000000A  1  [.data] [1/2]\r\n");
        const std::string name = is64 ? "DIR64" : "HIGHLOW";
        const std::string first = is64 ? "1122334455667788" : "55667788";
        // RVA 0x1010 maps to file offset 0x410. The PE32 target shows only the low four bytes of
        // the value written there, 55667788. The ABSOLUTE entry shows no target, only "-".
        EXPECT_EQ(ListRelocationEntries(l.listing, 0).TableText(),
                  name + "  010  00001010  00000410  " + first + "\r\n" +
                  name + "  FF8  00001FF8  000013F8  " + (is64 ? "0000000000000000" : "00000000") + "\r\n" +
                  "ABSOLUTE  000  00001000  00000400  -\r\n");
        const RelocationEntryRows all = ListAllRelocationEntries(l.listing);
        ASSERT_EQ(all.RowCount(), 4u);
        // In the all-entries view each row starts with its block's page RVA.
        EXPECT_EQ(all.RowText(3), "00002000  " + name + "  004  00002004  00001404  " +
                                      (is64 ? "0000000000401234" : "00401234"));
        // The cells one by one give the same text as the row written in one pass.
        for (size_t r = 0; r < all.RowCount(); ++r) {
            std::string joined;
            // Cells are joined with two spaces, the same separator RowText uses.
            for (size_t c = 0; c < all.ColumnCount(); ++c) joined += (c ? "  " : "") + all.Cell(r, c);
            EXPECT_EQ(joined, all.RowText(r));
        }
    }
}

TEST(RelocationRowsTest, BlocksThatDoNotFitEndTheWalkThere) {
    struct Case {
        const char* what;
        uint32_t secondSize;      // SizeOfBlock of the second block
        uint32_t directorySize;   // ~0: the blocks' bytes
        size_t blocks;
        bool abnormal;
    };
    // The first block is 0xE bytes, so a directory size of 0x0E + 4 ends inside the second block's
    // 8-byte header. Size 0, a size below 8, an odd size and a size past the directory each stop
    // the walk after one block. A directory that reaches past the file still lists both blocks,
    // but the listing is flagged.
    const Case cases[] = {
        {"well formed", 0, ~0u, 2, false},
        {"size 0", 0x0, ~0u, 1, true},
        {"size below 8", 0x6, ~0u, 1, true},
        {"odd size", 0xB, ~0u, 1, true},
        {"beyond the directory", 0x100, ~0u, 1, true},
        {"directory cut inside a header", 0, 0x0E + 4, 1, true},
        {"directory beyond the file", 0, 0x7FFFFFF0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PeBuilder pe = LoaderImage(false);
        RelocBlockSpec second{0x2000, {0x3004}};
        // Only the cases that test SizeOfBlock overwrite it. The others keep the size
        // AddRelocations computes.
        if (std::string(c.what) != "well formed" && c.directorySize == ~0u) second.sizeOfBlock = c.secondSize;
        AddRelocations(pe, {{0x1000, {0x3000, 0x3004, 0x3008}}, second}, c.directorySize);
        Loaded l(pe);
        EXPECT_EQ(l.listing.blocks.RowCount(), c.blocks);
        EXPECT_EQ(l.listing.status.ends_with("  (*重定位块异常)"), c.abnormal) << l.listing.status;
    }
}

TEST(RelocationRowsTest, EntriesOutsideTheFileOrCutByItShowNoTarget) {
    PeBuilder pe = LoaderImage(true);
    // A page beyond every section, and an entry on the last bytes of the file.
    AddRelocations(pe, {{0x9000, {0xA000}}, {0x3000, {0xA1FC}}});
    Loaded l(pe);
    const RelocationEntryRows outside = ListRelocationEntries(l.listing, 0);
    // Page 0x9000 lies in no section, so it has no file offset and no target.
    EXPECT_EQ(outside.RowText(0), "DIR64  000  00009000  超出范围  -");
    EXPECT_EQ(l.listing.blocks.Cell(0, 3), "超出范围");
    EXPECT_EQ(ListRelocationEntries(l.listing, 1).RowText(0), "DIR64  1FC  000031FC  000025FC  (*读文件失败)");
    // Block index 2 does not exist, so it lists no rows.
    EXPECT_EQ(ListRelocationEntries(l.listing, 2).RowCount(), 0u);
}

TEST(RelocationRowsTest, TypeNamesFollowTheMachine) {
    struct Case {
        unsigned type;
        uint16_t machine;
        const char* name;
        unsigned width;
    };
    // Types 5 to 9 are named by the machine. The width is the target size in bytes, and it is 0
    // for ABSOLUTE and for unknown types.
    const Case cases[] = {
        {0, 0x14C, "ABSOLUTE", 0},       {1, 0x14C, "HIGH", 2},
        {2, 0x14C, "LOW", 2},            {3, 0x14C, "HIGHLOW", 4},
        {4, 0x14C, "HIGHADJ", 2},        {10, 0x8664, "DIR64", 8},
        {5, 0x1C4, "ARM_MOV32", 8},      {7, 0x1C2, "THUMB_MOV32", 8},
        {5, 0x5064, "RISCV_HIGH20", 4},  {7, 0x5032, "RISCV_LOW12I", 4},
        {8, 0x5128, "RISCV_LOW12S", 4},  {8, 0x6264, "LOONGARCH64_MARK_LA", 4},
        {8, 0x6232, "LOONGARCH32_MARK_LA", 4}, {5, 0x166, "MIPS_JMPADDR", 4},
        {9, 0x266, "MIPS_JMPADDR16", 4}, {9, 0x200, "IA64_IMM64", 8},
        {5, 0x8664, "未知(5)", 0},       {11, 0x8664, "未知(11)", 0},
        {15, 0xAA64, "未知(15)", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RelocationTypeName(c.type, c.machine), c.name) << c.type << " " << c.machine;
        EXPECT_EQ(RelocationTargetWidth(c.type, c.machine), c.width) << c.name;
    }
}

TEST(RelocationRowsTest, AMillionEntriesAreHeldAsTheirBytes) {
    constexpr uint32_t kEntries = 1'000'000;
    constexpr uint32_t kPerBlock = 2000;
    const PeBuilder pe = test::ManyRelocationsImage(kEntries / kPerBlock, kPerBlock);
    // 1,000,000 entries at 2000 per block make 500 blocks.
    Loaded l(pe);
    EXPECT_EQ(l.listing.status, "[重定位块]数目：500  [重定位项]数目：1000000");
    // The table holds no more entry slots than half the image's byte size.
    EXPECT_LE(l.listing.table->entries.capacity() * 2, pe.Size());
    const RelocationEntryRows all = ListAllRelocationEntries(l.listing);
    ASSERT_EQ(all.RowCount(), kEntries);
    // Rows asked for out of order find their blocks.
    EXPECT_EQ(all.Cell(kEntries - 1, 0), "00002000");
    // Row 2000 is the first entry of the second block and row 1999 is the last of the first, so
    // lookups must land on either side of a block edge.
    EXPECT_EQ(all.Cell(kPerBlock, 0), "00002000");
    EXPECT_EQ(all.Cell(kPerBlock - 1, 0), "00001000");
    // Entry 1999 has offset 1999 * 2 % 0xFFC = 3998 = 0xF9E, and 0x1000 + 0xF9E = 0x1F9E.
    EXPECT_EQ(all.Cell(kPerBlock - 1, 3), "00001F9E");  // 1999 * 2 % 0xFFC
}

}  // namespace
}  // namespace vantle

/*
 * Checks the import listings. ListImportDescriptors gives one row per import descriptor plus a
 * status count, and ListThunks gives one row per entry of a descriptor's Original First Thunk or
 * First Thunk array plus a status suffix. Images are built with PeBuilder and AddImportSection,
 * then opened by the Opened helper, which collects the section list the listings need before any
 * listing is made. Each thunk listing is made twice, once with names copied and once with names
 * read from the open file, and the two must match. The cases cover both layouts, ordinals and
 * bound values, missing arrays and names, and files cut short.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/report/StructureReport.h"
#include "core/viewers/ImportRows.h"
#include "support/ImportImage.h"
#include "support/PeBuilder.h"

namespace vantle {
namespace {

using test::AddImportSection;
using test::ImportedDll;
using test::ImportedFunction;
using test::ImportLayout;
using test::PeBuilder;

// The thunk list writes a row's text in one pass; it must be its cells joined by two blanks.
void ExpectRowsAreTheirCellsJoined(const RowTable& rows) {
    // Cells are joined left to right with two blanks between them and none before the first, so a
    // five-column row reads c0  c1  c2  c3  c4.
    for (size_t r = 0; r < rows.RowCount(); ++r) {
        std::string joined;
        for (size_t c = 0; c < rows.ColumnCount(); ++c) joined += (c ? "  " : "") + rows.Cell(r, c);
        EXPECT_EQ(rows.RowText(r), joined) << "row " << r;
    }
}

// An image and the section list its report leaves.
struct Opened {
    // The section list is filled once from the file, before any listing is made, and both listings
    // are handed it.
    explicit Opened(const std::vector<uint8_t>& bytes) : file(ImageFile::FromBytes(bytes)) {
        CollectSectionList(&file, sections);
    }
    // Each call lists the descriptors afresh, so Thunks takes its descriptor from a new listing.
    ImportDescriptorListing Descriptors() const { return ListImportDescriptors(ViewerFile::Over(file), sections); }
    // The thunk rows with their names copied; the same rows reading the names from the open
    // file, as the command-line tool makes them, must read alike.
    ThunkListing Thunks(size_t row, ThunkArray array) const {
        ThunkListing copied = ListThunks(ViewerFile::Over(file), sections, Descriptors().rows.Row(row), array);
        ThunkListing read = ListThunks(ViewerFile::Over(file), sections, Descriptors().rows.Row(row), array, nullptr, true);
        EXPECT_EQ(read.rows.TableText(), copied.rows.TableText());
        EXPECT_EQ(read.statusSuffix, copied.statusSuffix);
        // The copied listing is the one the tests go on to inspect.
        return copied;
    }
    ImageFile file;
    SectionList sections;
};

// A code section, then the imports at RVA 0x2000 (file offset 0x600).
PeBuilder WithCode(bool is64) {
    PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020});
    return pe;
}

// KERNEL32.dll imports two functions by name and one by ordinal 0x10 with an empty name.
// USER32.dll carries the time stamp 0xFFFFFFFF and the forwarder chain 0x12345678, which its row
// shows in columns 2 and 3.
const std::vector<ImportedDll> kTwoDlls = {
    {"KERNEL32.dll", {{"GetProcAddress", 0x01A2}, {"", 0, 0x10}, {"ExitProcess", 0x0120}}},
    {"USER32.dll", {{"MessageBoxA", 0x0200}}, 0xFFFFFFFF, 0x12345678},
};

TEST(ImportRowsTest, DescriptorsOfAPe32Image) {
    PeBuilder pe = WithCode(false);
    ImportLayout layout = AddImportSection(pe, kTwoDlls, 0x2000, 0x600);
    Opened image(pe.Bytes());
    ImportDescriptorListing listing = image.Descriptors();
    // The status carries the descriptor count, 2 here; the terminating descriptor is not counted.
    EXPECT_EQ(listing.status, "[导入表]数目：2");
    // Both descriptors have an Original First Thunk, so the flag stays false. It is set in the
    // tests below where a descriptor's Original First Thunk is zero.
    EXPECT_FALSE(listing.firstThunkChecked);
    ASSERT_EQ(listing.rows.RowCount(), 2u);
    char expected[200];
    // The columns run name, Original First Thunk, time stamp, forwarder chain, name RVA and First
    // Thunk, each value as eight hex digits.
    std::snprintf(expected, sizeof expected, "KERNEL32.dll  %08X  00000000  00000000  %08X  %08X", layout.lookupTables[0],
                  layout.dllNames[0], layout.addressTables[0]);
    EXPECT_EQ(listing.rows.RowText(0), expected);
    EXPECT_EQ(listing.rows.Cell(1, 0), "USER32.dll");
    EXPECT_EQ(listing.rows.Cell(1, 2), "FFFFFFFF");
    EXPECT_EQ(listing.rows.Cell(1, 3), "12345678");
    const char* titles[] = {"DLL Name", "Original First Thunk", "Time/Date Stamp", "Forwarder Chain", "Name(RVA)", "First Thunk"};
    const int widths[] = {105, 135, 105, 105, 90, 90};
    ASSERT_EQ(listing.rows.ColumnCount(), 6u);
    for (size_t c = 0; c < 6; ++c) {
        EXPECT_STREQ(listing.rows.Columns()[c].title, titles[c]);
        EXPECT_EQ(listing.rows.Columns()[c].width, widths[c]);
    }
}

// Entries are 4 bytes apart in PE32 and 8 bytes apart in PE32+, and both arrays of the first DLL
// list the same three entries.
TEST(ImportRowsTest, ThunksByNameAndOrdinalInBothLayouts) {
    for (bool is64 : {false, true}) {
        SCOPED_TRACE(is64 ? "PE32+" : "PE32");
        PeBuilder pe = WithCode(is64);
        ImportLayout layout = AddImportSection(pe, kTwoDlls, 0x2000, 0x600);
        Opened image(pe.Bytes());
        const unsigned width = is64 ? 8 : 4;
        for (ThunkArray array : {ThunkArray::OriginalFirstThunk, ThunkArray::FirstThunk}) {
            ThunkListing listing = image.Thunks(0, array);
            EXPECT_EQ(listing.statusSuffix, "  [Thunks]数目：3");
            ASSERT_EQ(listing.rows.RowCount(), 3u);
            const uint32_t rva = array == ThunkArray::FirstThunk ? layout.addressTables[0] : layout.lookupTables[0];
            for (size_t k = 0; k < 3; ++k) {
                char cell[20];
                std::snprintf(cell, sizeof cell, "%08X", rva + static_cast<uint32_t>(k) * width);
                EXPECT_EQ(listing.rows.Cell(k, 0), cell);
                // The offset cell is the RVA mapped through the imports' section as RVA − 0x2000 +
                // 0x600; an entry at RVA 0x2050 would show offset 0x650.
                std::snprintf(cell, sizeof cell, "%08X", rva - 0x2000 + 0x600 + static_cast<uint32_t>(k) * width);
                EXPECT_EQ(listing.rows.Cell(k, 1), cell);
            }
            // A PE32+ value cell has 16 hex digits, the high eight zero for a hint/name RVA, while
            // a PE32 cell has the low eight alone.
            std::string value = is64 ? "00000000" : "";
            char low[20];
            std::snprintf(low, sizeof low, "%08X", layout.hintNames[0][0]);
            // The hint cell shows 01A2 as four hex digits, and the name follows it.
            EXPECT_EQ(listing.rows.RowText(0), listing.rows.Cell(0, 0) + "  " + listing.rows.Cell(0, 1) + "  " + value +
                                                   low + "  01A2  GetProcAddress");
            // The ordinal entry has its top bit set. Its hint is '-', and its name shows ordinal
            // 0x10 in hex and as 16 in decimal.
            EXPECT_EQ(listing.rows.Cell(1, 2), is64 ? "8000000000000010" : "80000010");
            EXPECT_EQ(listing.rows.Cell(1, 3), "-");
            EXPECT_EQ(listing.rows.Cell(1, 4), "函数序号:0010h 16d");
            EXPECT_EQ(listing.rows.Cell(2, 4), "ExitProcess");
            ExpectRowsAreTheirCellsJoined(listing.rows);
        }
    }
}

// A ThunkRows made empty already carries its five columns.
TEST(ImportRowsTest, ThunkColumns) {
    ThunkRows rows;
    const char* titles[] = {"Thunk RVA", "Thunk Offset", "Thunk Value", "Hint", "API Name"};
    const int widths[] = {90, 90, 120, 90, 240};
    ASSERT_EQ(rows.ColumnCount(), 5u);
    for (size_t c = 0; c < 5; ++c) {
        EXPECT_STREQ(rows.Columns()[c].title, titles[c]);
        EXPECT_EQ(rows.Columns()[c].width, widths[c]);
    }
}

// Entries that are not hint/name RVAs: a bound address table, and PE32+ values with high bits.
TEST(ImportRowsTest, ValuesThatAreNotNameRvas) {
    struct Case {
        bool is64;
        uint64_t value;
        const char* valueCell;
        const char* apiName;
    };
    // An ordinal has the top bit of the entry set: 0x8000000000000123 gives 0x123 = 291, and
    // 0x8000FFFF gives 0xFFFF = 65535. The other values here show as 函数序号 with their low 32 bits,
    // so 0x0000000100002000 reads 00002000 even though 0x2000 is the imports' RVA. The value
    // 0x0FFFFF00 in a later test reads instead as a name that fails.
    const Case cases[] = {
        {false, 0x7C801D7B, "7C801D7B", "函数序号:7C801D7B"},
        {false, 0x10000000, "10000000", "函数序号:10000000"},
        {true, 0x00007FF812345678, "00007FF812345678", "函数序号:12345678"},
        {true, 0x0000000100002000, "0000000100002000", "函数序号:00002000"},
        {true, 0x8000000000000123, "8000000000000123", "函数序号:0123h 291d"},
        {false, 0x8000FFFF, "8000FFFF", "函数序号:FFFFh 65535d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valueCell);
        PeBuilder pe = WithCode(c.is64);
        ImportedDll dll{"A.dll", {{"F", 1}}};
        // The bound value goes into the address table, so the First Thunk array is the one listed.
        dll.boundAddresses = {c.value};
        AddImportSection(pe, {dll}, 0x2000, 0x600);
        Opened image(pe.Bytes());
        ThunkListing listing = image.Thunks(0, ThunkArray::FirstThunk);
        ASSERT_EQ(listing.rows.RowCount(), 1u);
        EXPECT_EQ(listing.rows.Cell(0, 2), c.valueCell);
        EXPECT_EQ(listing.rows.Cell(0, 3), "-");
        EXPECT_EQ(listing.rows.Cell(0, 4), c.apiName);
        ExpectRowsAreTheirCellsJoined(listing.rows);
    }
}

TEST(ImportRowsTest, DescriptorWithoutOriginalFirstThunk) {
    PeBuilder pe = WithCode(false);
    std::vector<ImportedDll> dlls = kTwoDlls;
    // USER32.dll gets no Original First Thunk, which sets firstThunkChecked for the whole listing.
    dlls[1].withOriginalFirstThunk = false;
    AddImportSection(pe, dlls, 0x2000, 0x600);
    Opened image(pe.Bytes());
    ImportDescriptorListing listing = image.Descriptors();
    EXPECT_TRUE(listing.firstThunkChecked);
    EXPECT_EQ(image.Thunks(1, ThunkArray::FirstThunk).rows.Cell(0, 4), "MessageBoxA");
    // Its lookup table is absent, so no rows are listed, and the suffix says the index does not
    // exist instead of giving a count.
    ThunkListing missing = image.Thunks(1, ThunkArray::OriginalFirstThunk);
    EXPECT_EQ(missing.rows.RowCount(), 0u);
    EXPECT_EQ(missing.statusSuffix, "  (*不存在[Original First Thunk]索引)");

    ImportDescriptor noArrays = listing.rows.Row(0);
    // A copied row with its First Thunk zeroed gets the same kind of message for the First Thunk
    // array.
    noArrays.firstThunk = 0;
    EXPECT_EQ(ListThunks(ViewerFile::Over(image.file), image.sections, noArrays, ThunkArray::FirstThunk).statusSuffix,
              "  (*不存在[First Thunk]索引)");
}

TEST(ImportRowsTest, StatusByWhatTheLoadFound) {
    PeBuilder pe = WithCode(false);
    AddImportSection(pe, kTwoDlls, 0x2000, 0x600);
    Opened image(pe.Bytes());
    // The descriptor comes from a good image, so only the source differs between the cases.
    const ImportDescriptor picked = image.Descriptors().rows.Row(0);
    const ImageFile notPe = ImageFile::FromBytes(std::vector<uint8_t>{'M', 'Z'});
    struct Case {
        const char* what;
        ViewerFile source;
        const char* thunkSuffix;
    };
    // Every source yields no descriptors and no thunks. Only the file that could not be opened
    // adds a read-failure suffix to the thunks.
    Case cases[] = {
        {"no file", ViewerFile::None(), ""},
        {"cannot be opened", ViewerFile::Unopened(), "  (*读文件失败)"},
        {"not a PE image", ViewerFile::Over(notPe), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImportDescriptorListing descriptors = ListImportDescriptors(c.source, image.sections);
        EXPECT_EQ(descriptors.status, "[导入表]数目：0");
        EXPECT_EQ(descriptors.rows.RowCount(), 0u);
        EXPECT_FALSE(descriptors.firstThunkChecked);
        ThunkListing thunks = ListThunks(c.source, image.sections, picked, ThunkArray::OriginalFirstThunk);
        EXPECT_EQ(thunks.statusSuffix, c.thunkSuffix);
        EXPECT_EQ(thunks.rows.RowCount(), 0u);
    }
}

TEST(ImportRowsTest, ImportDirectoryAbsentOrOutsideTheFile) {
    struct Case {
        const char* what;
        uint32_t rva, size;
    };
    // Each case overwrites data directory 1, the import directory, after AddImportSection has set
    // it: empty, at an RVA in no section, or where the file holds none of its bytes.
    const Case cases[] = {{"absent", 0, 0}, {"in no section", 0x9000, 40}, {"beyond the raw data", 0x2F00, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PeBuilder pe = WithCode(false);
        AddImportSection(pe, kTwoDlls, 0x2000, 0x600);
        pe.DataDirectory(1, c.rva, c.size);
        ImportDescriptorListing listing = Opened(pe.Bytes()).Descriptors();
        EXPECT_EQ(listing.status, "[导入表]数目：0");
        EXPECT_EQ(listing.rows.RowCount(), 0u);
    }
}

TEST(ImportRowsTest, DirectorySizeDecidesTheCountUpToTheFirstZeroName) {
    struct Case {
        uint32_t size;
        size_t rows;
    };
    // Size / 20, at least 1; a Size far beyond the file reads up to the terminating descriptor.
    const Case cases[] = {{0, 1}, {19, 1}, {20, 1}, {39, 1}, {40, 2}, {60, 2}, {0xFFFFFFFF, 2}};
    for (const Case& c : cases) {
        PeBuilder pe = WithCode(false);
        AddImportSection(pe, kTwoDlls, 0x2000, 0x600);
        pe.DataDirectory(1, 0x2000, c.size);
        EXPECT_EQ(Opened(pe.Bytes()).Descriptors().rows.RowCount(), c.rows) << c.size;
    }
}

TEST(ImportRowsTest, DescriptorsEndWhereTheFileEnds) {
    // Descriptors without a terminator that run to the end of the file, the last one cut short.
    PeBuilder pe = WithCode(false);
    pe.AddSection({".idata", 0x1000, 0x2000, 0x1000, 0x600, 0});
    for (uint32_t i = 0; i < 3; ++i) {
        // From 0x600, descriptors 20 bytes apart each get Original First Thunk 0, Name 0x2100 at
        // +12, and First Thunk 0x2200 + i at +16. Name 0x2100 maps to offset 0x700, where D.dll is
        // written.
        pe.Set32(0x600 + 20 * i, 0).Set32(0x600 + 20 * i + 12, 0x2100).Set32(0x600 + 20 * i + 16, 0x2200 + i);
    }
    pe.SetBytes(0x700, std::string("D.dll\0", 6));
    pe.DataDirectory(1, 0x2000, 0xFFFFFFF0);
    // The file ends 14 bytes into the third descriptor: its Name is whole, its FirstThunk is cut.
    Opened image(pe.Truncated(0x600 + 40 + 14));
    ImportDescriptorListing listing = image.Descriptors();
    // The directory Size of 0xFFFFFFF0 asks for far more than the file holds, and the count stops
    // at the three descriptors that begin inside the file.
    EXPECT_EQ(listing.status, "[导入表]数目：3");
    ASSERT_EQ(listing.rows.RowCount(), 3u);
    EXPECT_EQ(listing.rows.Cell(0, 0), "(*读文件失败)");  // the name lies past the end
    EXPECT_EQ(listing.rows.Cell(2, 5), "00000000");       // only the bytes the file holds
    // All three descriptors have Original First Thunk 0, so the flag is set.
    EXPECT_TRUE(listing.firstThunkChecked);
    // An array past the end of the file lists nothing.
    EXPECT_EQ(image.Thunks(0, ThunkArray::FirstThunk).statusSuffix, "  [Thunks]数目：0");
}

TEST(ImportRowsTest, NamesThatCannotBeRead) {
    PeBuilder pe = WithCode(false);
    ImportedDll dll{"A.dll", {{"F", 1}, {"G", 2}}};
    // An entry that looks like a hint/name RVA but lies in no section.
    dll.boundAddresses = {0x0FFFFF00, 0};
    // The 0 after 0x0FFFFF00 ends the address table, so the thunk count below is 1.
    ImportLayout layout = AddImportSection(pe, {dll}, 0x2000, 0x600);
    // The Name field sits 12 bytes into the descriptor, and its RVA is turned into a file offset
    // by the same − 0x2000 + 0x600 mapping.
    pe.Set32(layout.descriptors + 12 - 0x2000 + 0x600, 0x0FFFFF00);  // DLL Name in no section
    Opened image(pe.Bytes());
    ImportDescriptorListing listing = image.Descriptors();
    EXPECT_EQ(listing.rows.Cell(0, 0), "(*读文件失败)");
    ThunkListing thunks = image.Thunks(0, ThunkArray::FirstThunk);
    EXPECT_EQ(thunks.statusSuffix, "  [Thunks]数目：1");
    ASSERT_EQ(thunks.rows.RowCount(), 1u);
    EXPECT_EQ(thunks.rows.Cell(0, 3), "-");
    EXPECT_EQ(thunks.rows.Cell(0, 4), "(*读文件失败)");
    // An array whose RVA lies in no section: nothing is read in its place.
    ImportDescriptor outside = listing.rows.Row(0);
    outside.originalFirstThunk = 0x0FFFFF00;
    ThunkListing none = ListThunks(ViewerFile::Over(image.file), image.sections, outside, ThunkArray::OriginalFirstThunk);
    // Unlike a zero RVA, an RVA in no section keeps the plain count suffix, with a count of 0.
    EXPECT_EQ(none.rows.RowCount(), 0u);
    EXPECT_EQ(none.statusSuffix, "  [Thunks]数目：0");
}

TEST(ImportRowsTest, ArraysAndNamesCutByTheEndOfTheFile) {
    PeBuilder pe = WithCode(false);
    pe.AddSection({".idata", 0x1000, 0x2000, 0x1000, 0x600, 0});
    // One descriptor sits at 0x600 with Original First Thunk 0, Name 0x2100 and First Thunk
    // 0x2200. First Thunk 0x2200 maps to offset 0x800, where the entries go.
    pe.Set32(0x600 + 12, 0x2100).Set32(0x600 + 16, 0x2200);
    pe.SetBytes(0x700, std::string("A.dll\0", 6));
    pe.DataDirectory(1, 0x2000, 40);
    // There are four entries: 0x2300, 0x2310, 0x2315, and a 16-bit 0x2300 whose upper half is left
    // zero.
    pe.Set32(0x800, 0x2300).Set32(0x804, 0x2310).Set32(0x808, 0x2315).Set16(0x80C, 0x2300);
    pe.Set16(0x900, 0x0042).SetBytes(0x902, std::string("Whole\0", 6));
    // RVA 0x2300 is offset 0x900, holding hint 0x42 and the name Whole. RVA 0x2310 is offset
    // 0x910, holding hint 0x43 and CutName with no terminating zero.
    pe.Set16(0x910, 0x0043).SetBytes(0x912, "CutName");
    // The file ends inside the second name; the third hint/name entry starts on its last byte.
    Opened image(pe.Truncated(0x916));
    ThunkListing listing = image.Thunks(0, ThunkArray::FirstThunk);
    ASSERT_EQ(listing.rows.RowCount(), 4u);
    EXPECT_EQ(listing.rows.RowText(0), "00002200  00000800  00002300  0042  Whole");
    EXPECT_EQ(listing.rows.RowText(1), "00002204  00000804  00002310  0043  CutN");
    // Only the low byte of its hint is held; the rest reads as zero and the name is empty.
    EXPECT_EQ(listing.rows.RowText(2), "00002208  00000808  00002315  004E  ");
    EXPECT_EQ(listing.rows.RowText(3), "0000220C  0000080C  00002300  0042  Whole");

    // An array with no zero entry that runs into the end of the file, its last entry holding
    // only two of its four bytes; its names now lie past the end.
    Opened cutArray(pe.Truncated(0x80E));
    ThunkListing cut = cutArray.Thunks(0, ThunkArray::FirstThunk);
    EXPECT_EQ(cut.statusSuffix, "  [Thunks]数目：4");
    ASSERT_EQ(cut.rows.RowCount(), 4u);
    EXPECT_EQ(cut.rows.Cell(3, 2), "00002300");
    EXPECT_EQ(cut.rows.Cell(3, 3), "-");
    EXPECT_EQ(cut.rows.Cell(3, 4), "(*读文件失败)");
    ExpectRowsAreTheirCellsJoined(listing.rows);
    ExpectRowsAreTheirCellsJoined(cut.rows);
}

TEST(ImportRowsTest, LongAndGbkNames) {
    PeBuilder pe = WithCode(false);
    const std::string longName(300, 'N');
    // The DLL name and the first function name are 300 bytes long, and the second function name is
    // given as GBK bytes.
    AddImportSection(pe, {{std::string(300, 'D'), {{longName, 7}, {"\xBB\xF1\xC8\xA1", 8}}}}, 0x2000, 0x600);
    Opened image(pe.Bytes());
    // The 300 'D' come out as 260 characters, and the 300 'N' below come out as 258.
    EXPECT_EQ(image.Descriptors().rows.Cell(0, 0), std::string(260, 'D'));
    ThunkListing listing = image.Thunks(0, ThunkArray::OriginalFirstThunk);
    EXPECT_EQ(listing.rows.Cell(0, 4), std::string(258, 'N'));
    // The GBK bytes come out as UTF-8 text.
    EXPECT_EQ(listing.rows.Cell(1, 4), "获取");
    ExpectRowsAreTheirCellsJoined(listing.rows);
}

// Rows reading from an open file (as the command-line tool makes them) across many pieces of the
// array and of the file's read-ahead window, asked for out of order: the same texts as the rows
// holding their entries, also where the file ends among the names.
TEST(ImportRowsTest, RowsReadingFromTheOpenFileInAnyOrder) {
    std::vector<ImportedFunction> functions;
    // Of the 6000 entries, those with k % 7 == 3 are ordinals, some names are 300 bytes long, some
    // begin with GBK bytes, and the rest read FunctionN.
    for (uint16_t k = 0; k < 6000; ++k) {
        if (k % 7 == 3) functions.push_back({"", 0, k});
        else if (k % 11 == 5) functions.push_back({std::string(300, static_cast<char>('A' + k % 26)), k});
        else if (k % 13 == 6) functions.push_back({"\xBB\xF1\xC8\xA1" + std::to_string(k), k});
        else functions.push_back({"Function" + std::to_string(k), k});
    }
    for (bool is64 : {false, true}) {
        PeBuilder pe = WithCode(is64);
        AddImportSection(pe, {{"MANY.dll", functions}}, 0x2000, 0x600);
        const std::vector<uint8_t> whole = pe.Bytes();
        // Both the whole file and a copy 0x9000 + 5 bytes shorter are checked; the shorter file
        // ends among the names.
        for (size_t size : {whole.size(), whole.size() - 0x9000 - 5}) {
            SCOPED_TRACE(testing::Message() << (is64 ? "PE32+, " : "PE32, ") << size << " bytes");
            test::TempFile path(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
            std::optional<ImageFile> file = ImageFile::Open(path.Path());
            ASSERT_TRUE(file);
            SectionList sections;
            CollectSectionList(&*file, sections);
            const ImportDescriptor picked = ListImportDescriptors(ViewerFile::Over(*file), sections).rows.Row(0);
            for (ThunkArray array : {ThunkArray::OriginalFirstThunk, ThunkArray::FirstThunk}) {
                ThunkListing copied = ListThunks(ViewerFile::Over(*file), sections, picked, array);
                ThunkListing read = ListThunks(ViewerFile::Over(*file), sections, picked, array, nullptr, true);
                ASSERT_EQ(read.rows.RowCount(), 6000u);
                EXPECT_EQ(read.statusSuffix, copied.statusSuffix);
                // Row 5999 is asked for first, before any earlier row has been read.
                EXPECT_EQ(read.rows.RowText(5999), copied.rows.RowText(5999));
                // Rows are then read backwards, against the order of the file, and every 97th row
                // is also checked cell by cell.
                for (size_t r = 6000; r-- > 0;) {
                    ASSERT_EQ(read.rows.RowText(r), copied.rows.RowText(r)) << "row " << r;
                    if (r % 97 != 0) continue;
                    for (size_t c = 0; c < 5; ++c) ASSERT_EQ(read.rows.Cell(r, c), copied.rows.Cell(r, c));
                }
                EXPECT_EQ(read.rows.TableText(), copied.rows.TableText());
            }
        }
    }
}

TEST(ImportRowsTest, ArrayBeginningWithZero) {
    PeBuilder pe = WithCode(false);
    // EMPTY.dll imports nothing, so its lookup table starts with its terminating zero and lists no
    // rows.
    AddImportSection(pe, {{"EMPTY.dll", {}}}, 0x2000, 0x600);
    Opened image(pe.Bytes());
    ThunkListing listing = image.Thunks(0, ThunkArray::OriginalFirstThunk);
    EXPECT_EQ(listing.rows.RowCount(), 0u);
    EXPECT_EQ(listing.statusSuffix, "  [Thunks]数目：0");
}

}  // namespace
}  // namespace vantle

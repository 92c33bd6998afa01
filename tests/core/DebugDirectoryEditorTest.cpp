/*
 * Tests the debug directory viewer and the backward path scan beneath it. Each viewer case builds
 * an image with the test builders and collects its section list. It then opens the page over that
 * image and checks the ten field texts, the hint and the rendered text. The cases cover PE32 and
 * PE32+, directories with several entries, a cap on how many entries are read, and directories
 * that are absent or unreadable. ReadPdbPath is also driven on its own, over bytes in memory and
 * over a file on disk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/editors/DebugDirectoryEditor.h"
#include "core/image/Gbk.h"
#include "core/image/TextFormat.h"
#include "core/report/StructureReport.h"
#include "support/DebugImage.h"
#include "support/PeBuilder.h"

namespace vantle {
namespace {

using test::CodeViewRecord;
using test::DebugEntrySpec;
using test::DebugImage;
using test::PeBuilder;

// The viewer over an image, with the section list its report leaves.
DebugDirectoryPage Load(const PeBuilder& pe) {
    // The section list comes from the same collection the structure report runs, so the directory
    // address is translated to a file offset the way the report would translate it.
    ImageFile file = pe.File();
    SectionList sections;
    CollectSectionList(&file, sections);
    return DebugDirectoryEditor(&file, sections);
}

// Fields keep page order: 0 characteristics, 1 timestamp, 2 and 3 versions, 4 type, 5 data size, 6
// raw data address, 7 raw data pointer, 8 path offset, 9 path.
std::vector<std::string> Texts(const DebugDirectoryPage& page) {
    std::vector<std::string> texts;
    for (const EditorField& field : page.fields) texts.push_back(field.text);
    return texts;
}

const std::string kPath = "C:\\work\\build\\Release\\app.pdb";

TEST(DebugDirectoryEditorTest, OneCodeViewEntry) {
    for (bool is64 : {false, true}) {
        // Type 2 is the CodeView entry. The expected path offset 0x518 is the data pointer 0x500
        // plus 0x18, so the name starts 24 bytes into the record.
        PeBuilder pe = DebugImage(is64, {{2, CodeViewRecord(kPath)}});
        DebugDirectoryPage page = Load(pe);
        // The data size is shown as eight upper-case hex digits of the record's byte length.
        const std::string size = Format("%08X", static_cast<unsigned>(CodeViewRecord(kPath).size()));
        EXPECT_EQ(Texts(page), (std::vector<std::string>{"00000000", "5F3A1C2B", "0000", "0000", "00000002", size,
                                                          "00002100", "00000500", "00000518", kPath}));
        EXPECT_EQ(page.hint, "存在调试信息!");
        // The text form has a heading, then one "label: value" line per field and the hint, each
        // ending in CRLF.
        EXPECT_EQ(DebugDirectoryEditorText(page),
                  "[ DeBug Descriptor (调试信息表) ]\r\n"
                  "特征: 00000000\r\n"
                  "时间日期戳: 5F3A1C2B\r\n"
                  "主版本号: 0000\r\n"
                  "副版本号: 0000\r\n"
                  "类型: 00000002\r\n"
                  "数据大小: " + size + "\r\n"
                  "RAW数据地址: 00002100\r\n"
                  "RAW数据指针: 00000500\r\n"
                  ".pdb地址(RAW): 00000518\r\n"
                  ".pdb文件(URL): " + kPath + "\r\n"
                  "存在调试信息!\r\n");
    }
}

// Directories of several entries, as current toolchains write them: the first CodeView entry is
// shown, else the first entry.
TEST(DebugDirectoryEditorTest, SeveralEntries) {
    // directorySize is passed to DebugImage as the directory entry's Size, so a case can claim
    // more or fewer bytes than the entries fill.
    struct Case {
        const char* name;
        std::vector<DebugEntrySpec> entries;
        uint32_t directorySize;
        const char* type;
        const char* path;
    };
    const std::string cv = CodeViewRecord(kPath);
    // In the "no CodeView" case the first entry (type 0x10) is shown. Its data still ends in a
    // zero-terminated name holding ".pdb", so "y.pdb" fills the path field.
    const Case cases[] = {
        {"CodeView first", {{2, cv}, {12, "abcd"}, {13, "efgh"}, {16, ""}}, ~0u, "00000002", kPath.c_str()},
        {"CodeView later", {{13, "POGO"}, {2, cv}, {16, ""}}, ~0u, "00000002", kPath.c_str()},
        {"no CodeView", {{16, std::string("x\0y.pdb\0", 8)}, {20, "abc"}}, ~0u, "00000010", "y.pdb"},
        {"size not a multiple of 28", {{2, cv}}, 30, "00000002", kPath.c_str()},
        {"size far beyond the file", {{13, "POGO"}, {2, cv}}, 0xFFFFFFF0, "00000002", kPath.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DebugDirectoryPage page = Load(DebugImage(false, c.entries, c.directorySize));
        EXPECT_EQ(page.hint, "存在调试信息!");
        EXPECT_EQ(page.fields[4].text, c.type);
        EXPECT_EQ(page.fields[9].text, c.path);
    }
}

// A Size far beyond any real directory is believed only for the first 4096 entries.
TEST(DebugDirectoryEditorTest, LooksThroughAtMostSoManyEntries) {
    // The directory claims kMaxDebugEntries + 1 entries of 28 bytes, 28 * 4097 = 0x1C01C bytes,
    // which fits in the 0x30000-byte section, so every entry lies inside the file.
    for (uint32_t codeViewAt : {kMaxDebugEntries - 1, kMaxDebugEntries}) {
        constexpr uint32_t kSectionSize = 0x30000;
        PeBuilder pe = PeBuilder::Pe32();
        pe.AddSection({".rdata", kSectionSize, 0x2000, kSectionSize, 0x400, 0x40000040});
        pe.DataDirectory(6, 0x2000, 28 * (kMaxDebugEntries + 1));
        // Offset 0x0C of an entry is its Type. Only entry codeViewAt is set to 2; every other
        // entry stays zero.
        pe.Set32(0x400 + 28 * codeViewAt + 0x0C, 2);
        pe.Resize(0x400 + kSectionSize);
        DebugDirectoryPage page = Load(pe);
        EXPECT_EQ(page.hint, "存在调试信息!");
        // At index kMaxDebugEntries the CodeView entry is never reached, so the all-zero first
        // entry is shown and its type reads 00000000.
        EXPECT_EQ(page.fields[4].text, codeViewAt < kMaxDebugEntries ? "00000002" : "00000000") << codeViewAt;
    }
}

TEST(DebugDirectoryEditorTest, NoDebugInformation) {
    struct Case {
        const char* name;
        PeBuilder pe;
    };
    // 27 bytes is one short of a 28-byte entry. 0x9000 lies in no section. Cutting the file to
    // 0x400 leaves the directory past its end.
    const Case cases[] = {
        {"no directory", PeBuilder::Pe32()},
        {"smaller than one entry", DebugImage(false, {{2, CodeViewRecord(kPath)}}, 27)},
        {"address in no section", DebugImage(false, {{2, CodeViewRecord(kPath)}}).DataDirectory(6, 0x9000, 28)},
        {"address past the end of the file", DebugImage(false, {{2, CodeViewRecord(kPath)}}).Resize(0x400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DebugDirectoryPage page = Load(c.pe);
        EXPECT_TRUE(page.loaded);
        EXPECT_EQ(page.hint, "不存在调试信息!");
        // A loaded page with no usable entry still has ten fields, each holding an empty string.
        EXPECT_EQ(Texts(page), std::vector<std::string>(10));
    }
    // Without a file the page is marked not loaded but still carries the "no debug information"
    // hint.
    DebugDirectoryPage none = DebugDirectoryEditor(nullptr, SectionList());
    EXPECT_FALSE(none.loaded);
    EXPECT_EQ(none.hint, "不存在调试信息!");
    // An empty value renders as the bare "label:" with no trailing space.
    EXPECT_EQ(DebugDirectoryEditorText(none),
              "[ DeBug Descriptor (调试信息表) ]\r\n特征:\r\n时间日期戳:\r\n主版本号:\r\n副版本号:\r\n类型:\r\n数据大小:\r\n"
              "RAW数据地址:\r\nRAW数据指针:\r\n.pdb地址(RAW):\r\n.pdb文件(URL):\r\n不存在调试信息!\r\n");
}

TEST(DebugDirectoryEditorTest, PathOnlyWithLowerCasePdb) {
    // Only a lower-case ".pdb" counts: the entry is still reported, but the path offset and path
    // fields stay blank.
    DebugDirectoryPage upper = Load(DebugImage(false, {{2, CodeViewRecord("C:\\APP.PDB")}}));
    EXPECT_EQ(upper.hint, "存在调试信息!");
    EXPECT_EQ(upper.fields[8].text, "");
    EXPECT_EQ(upper.fields[9].text, "");
    // A path in code page 936 comes out whole.
    const std::string gbkPath = Utf8ToGbk("D:\\项目\\调试.pdb");
    DebugDirectoryPage gbk = Load(DebugImage(false, {{2, CodeViewRecord(gbkPath)}}));
    // The path bytes are read in code page 936 and the field holds the UTF-8 form.
    EXPECT_EQ(gbk.fields[9].text, "D:\\项目\\调试.pdb");
}

TEST(DebugDirectoryEditorTest, ReadPdbPathScansBackwards) {
    auto file = [](const std::string& bytes) {
        return ImageFile::FromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    };
    struct Case {
        const char* name;
        std::string bytes;
        uint32_t start;
        std::string path;
        uint32_t offset;
    };
    const std::string longPath = std::string(6000, 'a') + ".pdb";  // spans several blocks
    // The start is the last byte before the terminating zero. The scan walks back to the previous
    // zero or to the file's start, and succeeds only if the bytes hold ".pdb" and fit
    // kMaxPdbPathLength. In "longer than any path" the start kMaxPdbPathLength + 5 is the final
    // 'b' of ".pdb", so the run would be kMaxPdbPathLength + 5 bytes long.
    const Case cases[] = {
        {"path after a zero", std::string("xx\0a.pdb\0", 9), 7, "a.pdb", 3},
        {"no .pdb", std::string("xx\0a.txt\0", 9), 7, "", 0},
        {"start on the zero", std::string("xx\0a.pdb\0", 9), 8, "", 0},
        {"start past the end", std::string("xx\0a.pdb", 8), 8, "", 0},
        {"start far past the end", std::string("a.pdb", 5), 0xFFFFFFFF, "", 0},
        {"runs to the start of the file", "a.pdbxyz", 7, "a.pdbxyz", 0},
        {"runs to the start without .pdb", "abc", 2, "", 0},
        {"several blocks", std::string(1, '\0') + longPath + std::string(1, '\0'),
         static_cast<uint32_t>(longPath.size()), longPath, 1},
        {"longer than any path", std::string(1, '\0') + std::string(kMaxPdbPathLength + 1, 'b') + ".pdb",
         static_cast<uint32_t>(kMaxPdbPathLength + 5), "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On any failure both the bytes and the offset come back empty or zero, so each case
        // checks the pair.
        PdbPath path = ReadPdbPath(file(c.bytes), c.start);
        EXPECT_EQ(path.bytes, c.path);
        EXPECT_EQ(path.offset, c.offset);
    }
}

// An entry whose data is the start of the file ("MZ" and the DOS header's first bytes, no zero
// before them) names no program database.
TEST(DebugDirectoryEditorTest, DataAtTheStartOfTheFileIsNoPath) {
    PeBuilder pe = DebugImage(false, {{2, "RSDS"}});
    pe.Set32(test::kDebugDirectoryRaw + 0x10, 4);  // SizeOfData
    pe.Set32(test::kDebugDirectoryRaw + 0x18, 0);  // PointerToRawData
    pe.Set16(2, 0x0041);                           // e_cblp: "MZA" before the scan's first zero
    DebugDirectoryPage page = Load(pe);
    // Size and pointer still show the entry's values (4 and 0). Only the path fields go blank,
    // because the scan from 'A' reaches the file's start through "MZA" without finding ".pdb".
    EXPECT_EQ(page.fields[5].text, "00000004");
    EXPECT_EQ(page.fields[7].text, "00000000");
    EXPECT_EQ(page.fields[8].text, "");
    EXPECT_EQ(page.fields[9].text, "");
    EXPECT_EQ(page.hint, "存在调试信息!");
}

// A file on disk is read in blocks: the scan of a long path costs a few reads, not one per byte.
TEST(DebugDirectoryEditorTest, ReadPdbPathFromDisk) {
    const std::string longPath = "C:\\" + std::string(9000, 'd') + "\\x.pdb";
    // The path begins at 102: two bytes of "MZ" plus 100 zeros. The start passed below is the
    // path's last byte.
    std::string bytes = "MZ" + std::string(100, '\0') + longPath + std::string(1, '\0');
    test::TempFile temp(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    auto file = ImageFile::Open(temp.Path());
    // Open yields an optional; the test stops here if the temporary file cannot be opened.
    ASSERT_TRUE(file);
    PdbPath path = ReadPdbPath(*file, static_cast<uint32_t>(102 + longPath.size() - 1));
    EXPECT_EQ(path.bytes, longPath);
    EXPECT_EQ(path.offset, 102u);
}

}  // namespace
}  // namespace vantle

/*
 * Tests turning resource leaf data into readable or saveable form. This covers version-info text
 * and its damage flags, string tables, text decoding by BOM or content, and icon and cursor groups
 * exported as whole .ico or .cur files. It also covers bitmaps given a file header, content-kind
 * choice, hex dump lines, and saving exported bytes without touching the inspected file. Images
 * come from PeBuilder and the resource helpers. ResourcesOf opens them into a tree and a file, and
 * a leaf is found by type and name before its data is read, parsed or exported.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/report/StructureReport.h"
#include "core/resources/ResourceContent.h"
#include "core/resources/ResourceExport.h"
#include "core/resources/ResourceTree.h"
#include "core/resources/TextDecode.h"
#include "core/resources/VersionInfo.h"
#include "support/PeBuilder.h"
#include "support/ResourceImage.h"

namespace vantle {
namespace {

using test::PeBuilder;
using test::VersionBlock;

// The span points into the string's storage, so it is valid only while that string lives and is
// unchanged.
std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::string ParsedText(const std::string& data) { return VersionInfoText(ParseVersionInfo(Bytes(data))); }

TEST(VersionInfoTest, FixedPartStringTablesAndTranslation) {
    const std::string data = test::VersionInfoData(10, 0, 19041, 1, "080404B0",
                                                   {{"CompanyName", "公司"}, {"FileVersion", "10.0"}, {"Comments", ""}},
                                                   0x04B00804);
    // The Translation value 0x04B00804 is shown low word first, as "0804 04B0".
    EXPECT_EQ(ParsedText(data),
              "文件版本: 10.0.19041.1\r\n"
              "产品版本: 10.0.19041.1\r\n"
              "文件标志: 00000000\r\n"
              "操作系统: 00040004 VOS_NT_WINDOWS32\r\n"
              "文件类型: 00000001 VFT_APP\r\n"
              "文件子类型: 00000000\r\n"
              "文件日期: 0000000000000000\r\n"
              "StringFileInfo: 080404B0\r\n"
              // The builder writes ASCII per byte: the UTF-8 bytes of "公司" come back one by one.
              "CompanyName: \u00E5\u0085\u00AC\u00E5\u008F\u00B8\r\n"
              "FileVersion: 10.0\r\n"
              "Comments: \r\n"
              "VarFileInfo\\Translation: 0804 04B0\r\n");
}

// A root block with one StringFileInfo of one table, its strings given as raw blocks.
std::string WithStrings(const std::vector<VersionBlock>& strings) {
    // The root has an empty value and so no fixed part, which the "no fixed part" case relies on.
    VersionBlock table{"040904B0", "", 1, strings};
    return test::VersionBlockBytes({"VS_VERSION_INFO", "", 0, {{"StringFileInfo", "", 1, {table}}}});
}

TEST(VersionInfoTest, DamagedBlocksShowWhatParsesAndFlagTheRest) {
    struct Case {
        const char* what;
        std::string data;
        std::vector<std::string> present;
    };
    std::string pastParent = WithStrings({{"A", test::Utf16("one"), 1, {}}, {"B", test::Utf16("two"), 1, {}}});
    // The second string claims 0x200 bytes: it runs past its table and the root.
    const size_t second = pastParent.rfind(test::Utf16("B")) - 6;
    pastParent[second] = 0x00;
    pastParent[second + 1] = 0x02;
    std::string zeroLength = WithStrings({{"A", test::Utf16("one"), 1, {}}, {"B", test::Utf16("two"), 1, {}}});
    // zeroLength has the same layout as pastParent, so the same offset reaches its second wLength.
    zeroLength[second] = 0;
    zeroLength[second + 1] = 0;
    std::string unterminated = WithStrings({{"Key", test::Utf16("value", false), 1, {}}});
    // A last string whose block ends on an odd byte, inside its last character.
    std::string odd = WithStrings({{"Key", test::Utf16("value", false) + "v", 1, {}}});
    const size_t oddStart = odd.find(test::Utf16("Key")) - 6;
    // The value is five UTF-16 characters (10 bytes) plus one byte "v", so adding 11 to its start
    // gives the end of the odd byte.
    const size_t oddEnd = odd.find(test::Utf16("value", false) + "v") + 11;
    // Only the low byte of wLength is written. This assumes the block is shorter than 256 bytes.
    odd[oddStart] = static_cast<char>(oddEnd - oddStart);
    const std::string full = test::VersionInfoData(1, 2, 3, 4, "040904B0", {{"ProductName", "P"}});
    const std::vector<Case> cases = {
        {"a child past its parent", pastParent, {"A: one", "B: two", "(*子块超出父块)"}},
        {"a child too short to be a block", zeroLength, {"A: one", "(*块长度异常: 0)"}},
        {"a value without its zero", unterminated, {"Key: value"}},
        {"odd-length UTF-16", odd, {"Key: value", "(*UTF-16 字节数为奇数: Key)"}},
        {"no fixed part", WithStrings({}), {"(*无固定文件信息)"}},
        {"no StringFileInfo",
         test::VersionBlockBytes({"VS_VERSION_INFO", "", 0, {{"VarFileInfo", "", 1, {}}}}),
         {"(*无 StringFileInfo)"}},
        {"a wrong root key", test::VersionBlockBytes({"VS_VERSION", "", 0, {}}), {"(*根块键名不是 VS_VERSION_INFO: VS_VERSION)"}},
        {"cut in the middle of the strings", full.substr(0, full.size() - 40), {"文件版本: 1.2.3.4", "(*子块超出父块)"}},
        {"cut inside the header", full.substr(0, 4), {"(*块头超出数据)"}},
        {"nothing", "", {"(*块头超出数据)"}},
    };
    for (const Case& c : cases) {
        const std::string text = ParsedText(c.data);
        // Each expected line must appear whole, ending in CRLF, anywhere in the text.
        for (const std::string& line : c.present)
            EXPECT_NE(text.find(line + "\r\n"), std::string::npos) << c.what << ": " << line << "\n" << text;
    }
}

TEST(VersionInfoTest, ValuesCannotBreakTheirLine) {
    const std::string data = test::VersionInfoData(1, 0, 0, 0, "040904B0", {{"Comments", "a\r\nb\x1B[2J"}});
    // CR, LF and ESC are written as escapes, so a value stays on its own line and cannot send
    // terminal controls.
    EXPECT_NE(ParsedText(data).find("Comments: a\\r\\nb\\x1B[2J\r\n"), std::string::npos);
}

TEST(ResourceContentTest, StringTableIdsFromTheBlockNumber) {
    ResourceNode block;
    block.id = 7;
    // A string-table block holds 16 strings. Block id 7 starts at (7 - 1) * 16 = 96, and empty
    // strings still get their line.
    EXPECT_EQ(StringTableText(Bytes(test::StringBlock({"zero", "", "two"})), block).substr(0, 25),
              "96: zero\r\n97: \r\n98: two\r\n");
    const std::string text = StringTableText(Bytes(test::StringBlock({"zero", "", "two"})), block);
    // The block's last id is 96 + 15 = 111.
    EXPECT_NE(text.find("111: \r\n"), std::string::npos);
    // Cut inside the third string: it is shown as far as it goes, the rest flagged.
    const std::string cut = test::StringBlock({"zero", "", "two"}).substr(0, 2 + 8 + 2 + 2 + 2);
    const std::string partial = StringTableText(Bytes(cut), block);
    EXPECT_NE(partial.find("98: t(*超出数据)\r\n99: (*超出数据)\r\n"), std::string::npos) << partial;
    // A named block has no number to derive ids from, so ids start at 0.
    block.flags = ResourceNode::kNamed;
    EXPECT_EQ(StringTableText(Bytes(test::StringBlock({"zero"})), block).substr(0, 9), "0: zero\r\n");
}

TEST(ResourceContentTest, DocumentsDecodedByBomOrContent) {
    struct Case {
        std::string bytes;
        TextEncoding encoding;
        std::string text;
    };
    // Bare LF and each lone CR become CRLF, so "\r\r" becomes two line ends. UTF-16LE without a
    // BOM and GBK are recognised from the bytes. Trailing NUL characters are dropped.
    const std::vector<Case> cases = {
        {"\xEF\xBB\xBF<a>\n</a>", TextEncoding::Utf8Bom, "<a>\r\n</a>"},
        {"\xFF\xFE" + test::Utf16("<a>\r\n", false), TextEncoding::Utf16LeBom, "<a>\r\n"},
        {std::string("\xFE\xFF\0<\0a\0>", 8), TextEncoding::Utf16BeBom, "<a>"},
        {test::Utf16("<assembly/>\n"), TextEncoding::Utf16Le, "<assembly/>\r\n"},
        {"中文\r\rx", TextEncoding::Utf8, "中文\r\n\r\nx"},
        {"\xD6\xD0\xCE\xC4\n", TextEncoding::Gbk, "中文\r\n"},
        {std::string("text\0\0", 6), TextEncoding::Utf8, "text"},
    };
    for (const Case& c : cases) {
        DecodedText d = DecodeDocument(Bytes(c.bytes));
        EXPECT_EQ(d.encoding, c.encoding) << c.text;
        EXPECT_EQ(d.text, c.text);
    }
}

using Opened = test::ResourcesOf;

// Little-endian reads. b must hold at least at + 2 bytes (at + 4 for U32).
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | uint32_t{U16(b, at + 2)} << 16; }

TEST(ResourceContentTest, IconGroupBecomesAWholeIcoFile) {
    const PeBuilder pe = test::SampleResourceImage();
    Opened o(pe.Bytes());
    const uint32_t group = o.Leaf("RT_GROUP_ICON", "#101");
    const std::vector<uint8_t> ico = ExportBytes(o.tree, o.file, group, false);
    const std::string icon16 = test::IconImage(16, 0xFF2060C0), icon32 = test::IconImage(32, 0xFFC04020);
    // An .ico file is a 6-byte header, 16 bytes per entry, then each image in group order.
    ASSERT_EQ(ico.size(), 6 + 2 * 16 + icon16.size() + icon32.size());
    // The header type is 1 for icons and the count is 2.
    EXPECT_EQ(U16(ico, 2), 1);
    EXPECT_EQ(U16(ico, 4), 2);
    EXPECT_EQ(ico[6], 16);
    EXPECT_EQ(U16(ico, 6 + 6), 32);
    EXPECT_EQ(U32(ico, 6 + 8), icon16.size());
    // The first image starts right after the directory, at 6 + 2 * 16 = 38. The second starts
    // after it, at 38 plus the size of the first.
    EXPECT_EQ(U32(ico, 6 + 12), 38u);
    EXPECT_EQ(ico[22], 32);
    EXPECT_EQ(U32(ico, 22 + 12), 38u + icon16.size());
    EXPECT_TRUE(std::equal(icon32.begin(), icon32.end(), ico.end() - static_cast<long>(icon32.size()),
                           [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
    // The group's members and their texts.
    const std::vector<uint8_t> directory = ReadLeafData(o.tree.nodes[group], o.file);
    const ResourceGroup g = ReadGroup(o.tree, group, directory);
    ASSERT_EQ(g.members.size(), 2u);
    EXPECT_EQ(MemberText(g.members[1], false), "#2  32×32  32 位  4264 字节");
    // Raw bytes are the group directory itself.
    EXPECT_EQ(ExportBytes(o.tree, o.file, group, true), directory);
}

TEST(ResourceContentTest, CursorGroupKeepsTheHotSpotInItsEntry) {
    const PeBuilder pe = test::SampleResourceImage();
    Opened o(pe.Bytes());
    const std::vector<uint8_t> cur = ExportBytes(o.tree, o.file, o.Leaf("RT_GROUP_CURSOR", "#102"), false);
    const std::string image = test::CursorImage(32, 3, 5);
    // The stored cursor image begins with a 4-byte hot spot. That is moved into the entry, so each
    // image is 4 bytes shorter in the file.
    ASSERT_EQ(cur.size(), 6 + 16 + image.size() - 4);
    // The header type is 2 for cursors.
    EXPECT_EQ(U16(cur, 2), 2);
    EXPECT_EQ(cur[6], 32);
    EXPECT_EQ(cur[7], 32);  // the group holds twice the height
    // The hot spot (3, 5) sits where an icon entry keeps planes and bit count, at entry offsets 4
    // and 6.
    EXPECT_EQ(U16(cur, 10), 3);
    EXPECT_EQ(U16(cur, 12), 5);
    EXPECT_EQ(U32(cur, 14), image.size() - 4);
    // The image offset is 6 + 16 = 22, and the image's first field, its header size, is 40.
    EXPECT_EQ(U32(cur, 22), 40u);  // the DIB header follows directly
}

TEST(ResourceContentTest, MissingMembersAndShortDirectories) {
    PeBuilder pe = PeBuilder::Pe32();
    const std::string icon = test::IconImage(16, 0xFF000000);
    std::string group = test::IconGroupData({{16, 32, static_cast<uint32_t>(icon.size()), 1}, {48, 32, 9999, 9}});
    // Byte 4 is the low byte of the group's count word. It now claims 200 members while only two
    // entries follow.
    group[4] = static_cast<char>(200);  // the count claims 200 members
    test::AddResourceSection(pe, {{3, 1, 0x0409, icon}, {14, 1, 0x0409, group}});
    Opened o(pe.Bytes());
    const uint32_t leaf = o.Leaf("RT_GROUP_ICON", "#1");
    const ResourceGroup g = ReadGroup(o.tree, leaf, ReadLeafData(o.tree.nodes[leaf], o.file));
    // The count is clipped to the entries the data holds. The member with id 9 has no RT_ICON
    // resource, so it is flagged and left out of the export, which holds one image.
    EXPECT_TRUE(g.clipped);
    ASSERT_EQ(g.members.size(), 2u);
    EXPECT_EQ(MemberText(g.members[1], false), "#9  48×48  32 位  9999 字节  (*无此成员)");
    const std::vector<uint8_t> ico = ExportBytes(o.tree, o.file, leaf, false);
    EXPECT_EQ(U16(ico, 4), 1);
    EXPECT_EQ(ico.size(), 6 + 16 + icon.size());
}

TEST(ResourceContentTest, AnImageNamedOverAndOverCannotBlowUpTheIcoFile) {
    PeBuilder pe = PeBuilder::Pe32();
    const std::string icon = test::IconImage(64, 0xFF000000);  // 16.6 KB
    std::vector<test::GroupEntry> entries(4000, {64, 32, static_cast<uint32_t>(icon.size()), 1});
    test::AddResourceSection(pe, {{3, 1, 0x0409, icon}, {14, 1, 0x0409, test::IconGroupData(entries)}});
    Opened o(pe.Bytes());
    const std::vector<uint8_t> ico = ExportBytes(o.tree, o.file, o.Leaf("RT_GROUP_ICON", "#1"), false);
    // 4000 entries all name the same 16.6 KB image. The export must stay within the directory plus
    // the image's own size, not 4000 copies.
    EXPECT_LE(ico.size(), 6 + 16 * 4000 + pe.Size());
    EXPECT_GE(U16(ico, 4), 1);
}

TEST(ResourceContentTest, BitmapGetsItsFileHeader) {
    const PeBuilder pe = test::SampleResourceImage();
    Opened o(pe.Bytes());
    const std::vector<uint8_t> bmp = ExportBytes(o.tree, o.file, o.Leaf("RT_BITMAP", "#103"), false);
    const std::string dib = test::BitmapData(4, 3, 0x00FF8000);
    // A 14-byte BITMAPFILEHEADER is placed before the DIB. bfSize at offset 2 is the total size
    // and bfOffBits at offset 10 is 14 + 40 = 54 for a 24-bit image.
    ASSERT_EQ(bmp.size(), 14 + dib.size());
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(U32(bmp, 2), bmp.size());
    EXPECT_EQ(U32(bmp, 10), 54u);  // a 24-bit image has no colour table
    // A palette of 16 colours for 4 bits, and bit fields after a 40-byte header.
    std::string four = dib + std::string(64, '\0');
    // The bit count at DIB offset 14 is set to 4, which gives a 16-colour palette of 4-byte
    // entries: 54 + 64.
    four[14] = 4;
    EXPECT_EQ(U32(BitmapFile(Bytes(four)), 10), 54u + 64);
    std::string fields = dib;
    fields[14] = 32;
    // A 32-bit image with compression 3 (bit fields) is followed by three 4-byte masks: 54 + 12.
    fields[16] = 3;
    EXPECT_EQ(U32(BitmapFile(Bytes(fields)), 10), 54u + 12);
    // A header that claims more than the data holds points no further than the data's end.
    std::string huge = dib.substr(0, 40);
    // biSize becomes 0xFFFF while only 40 bytes exist, so the offset is bounded at 14 + 40 = 54.
    huge[0] = static_cast<char>(0xFF);
    huge[1] = static_cast<char>(0xFF);
    EXPECT_EQ(U32(BitmapFile(Bytes(huge)), 10), 54u);
}

TEST(ResourceContentTest, KindsOfContent) {
    const PeBuilder pe = test::SampleResourceImage();
    Opened o(pe.Bytes());
    struct Case {
        const char* type;
        const char* name;
        ContentKind kind;
    };
    // Standard types pick their kind by type. Dialogs and custom types fall back to a hex dump.
    const std::vector<Case> cases = {
        {"RT_VERSION", "#1", ContentKind::VersionInfo}, {"RT_MANIFEST", "#1", ContentKind::Text},
        {"RT_ICON", "#1", ContentKind::Picture},        {"RT_GROUP_ICON", "#101", ContentKind::IconGroup},
        {"RT_CURSOR", "#7", ContentKind::Picture},      {"RT_GROUP_CURSOR", "#102", ContentKind::IconGroup},
        {"RT_BITMAP", "#103", ContentKind::Picture},    {"RT_STRING", "#7", ContentKind::StringTable},
        {"RT_DIALOG", "ABOUTBOX", ContentKind::HexDump}, {"MYDATA", "CONFIG", ContentKind::HexDump},
    };
    for (const Case& c : cases) {
        const uint32_t leaf = o.Leaf(c.type, c.name);
        ASSERT_NE(leaf, ResourceTree::kNoNode) << c.type;
        EXPECT_EQ(KindOfLeaf(o.tree, leaf, ReadLeafData(o.tree.nodes[leaf], o.file)), c.kind) << c.type;
    }
    const std::string png("\x89PNG\r\n\x1A\n....", 12);
    // Data that starts with the PNG signature is a Picture whatever its type.
    EXPECT_EQ(KindOfLeaf(o.tree, o.Leaf("MYDATA", "CONFIG"), Bytes(png)), ContentKind::Picture);
}

TEST(ResourceContentTest, HexDumpLines) {
    std::string line;
    // A line is the 8-digit offset, 16 bytes in two groups of 8, and a text column where bytes
    // outside printable ASCII show as '.'.
    AppendHexDumpLine(line, 0x10, Bytes(std::string("MZ\x90\x00 0123456789AB", 16)));
    EXPECT_EQ(line, "00000010  4D 5A 90 00 20 30 31 32  33 34 35 36 37 38 39 41  MZ.. 0123456789A");
    line.clear();
    AppendHexDumpLine(line, 0x20, Bytes("ab"));
    // A short line is padded so that its text column lines up with full lines.
    EXPECT_EQ(line, "00000020  61 62                                             ab");
}

// Each test gets its own directory under the system temporary directory, named by process id and
// removed after the test. Entries counts what is left there.
class SaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("vantle-save-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    size_t Entries() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir_), {}));
    }
    std::filesystem::path dir_;
};

TEST_F(SaveTest, WritesANewFileAndReplacesAnOldOne) {
    const std::string inspected = Path("image.exe");
    std::ofstream(inspected) << "MZ";
    const std::string out = Path("out.ico");
    EXPECT_EQ(SaveToNewFile(out, Bytes("first"), inspected).status, SaveResult::Saved);
    EXPECT_EQ(SaveToNewFile(out, Bytes("second"), inspected).status, SaveResult::Saved);
    EXPECT_EQ(Read(out), "second");
    // Two entries means the inspected file and out.ico, so no temporary file is left beside it.
    EXPECT_EQ(Entries(), 2u);  // no temporary file is left beside it
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    // 0044 are the group and other read bits.
    EXPECT_NE(st.st_mode & 0044, 0u);  // the usual permissions, not a temporary file's
}

TEST_F(SaveTest, NeverOverTheInspectedFileByAnyName) {
    const std::string inspected = Path("image.exe");
    std::ofstream(inspected) << "MZ";
    // The hard link, the symlink and the "/./" path all reach the inspected file by another name,
    // and each is refused.
    std::filesystem::create_hard_link(inspected, Path("link.exe"));
    std::filesystem::create_symlink(inspected, Path("sym.exe"));
    for (const char* name : {"image.exe", "link.exe", "sym.exe"})
        EXPECT_EQ(SaveToNewFile(Path(name), Bytes("x"), inspected).status, SaveResult::InspectedFile) << name;
    EXPECT_EQ(SaveToNewFile(dir_.string() + "/./image.exe", Bytes("x"), inspected).status, SaveResult::InspectedFile);
    EXPECT_EQ(Read(inspected), "MZ");
}

TEST_F(SaveTest, AFailedWriteLeavesNothingBehind) {
    const std::string inspected = Path("image.exe");
    std::ofstream(inspected) << "MZ";
    SaveResult r = SaveToNewFile(Path("missing/out.ico"), Bytes("x"), inspected);
    // A missing parent directory fails, and the reason is the system's error text.
    EXPECT_EQ(r.status, SaveResult::Failed);
    EXPECT_EQ(r.reason, "No such file or directory");
    std::filesystem::create_directory(Path("folder"));
    r = SaveToNewFile(Path("folder"), Bytes("x"), inspected);
    EXPECT_EQ(r.status, SaveResult::Failed);
    EXPECT_EQ(r.reason, "Is a directory");
    // The two entries are image.exe and the folder, so neither failed save left a file.
    EXPECT_EQ(Entries(), 2u);
}

}  // namespace
}  // namespace vantle

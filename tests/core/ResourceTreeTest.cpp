/*
 * Builds PE images in memory with test::PeBuilder, opens their resource directory through
 * test::ResourcesOf, and checks both the text listing and the ResourceTree model behind it. The
 * sample image holds a fixed set of twelve resources whose data offsets come back in a
 * ResourceLayout, so expected RVAs and offsets are computed rather than written out. The Small
 * fixture holds one resource at known offsets, so single fields can be overwritten to make
 * malformed directories. The remaining tests cover clipped counts, overlapping directories, walks
 * filtered to one type, lookup by displayed names, and the memory a large tree holds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/image/TextFormat.h"
#include "core/report/StructureReport.h"
#include "core/resources/ResourceExport.h"
#include "core/resources/ResourceTree.h"
#include "support/PeBuilder.h"
#include "support/ResourceImage.h"

namespace vantle {
namespace {

using test::PeBuilder;
using test::Resource;
using test::ResourceLayout;

using Opened = test::ResourcesOf;

TEST(ResourceTreeTest, EveryLevelLabelledInTreeOrder) {
    ResourceLayout layout;
    const PeBuilder pe = test::SampleResourceImage(&layout);
    const std::vector<Resource> resources = test::SampleResources();
    Opened opened(pe.Bytes());
    // Builds the line tail for resource i. The section sits at file offset 0x800 and RVA 0x3000,
    // so data at file offset 0x858 shows RVA 0x3058. The size is the resource's byte count, and
    // the code page is 0 for every sample resource.
    auto leaf = [&](size_t i) {
        return Format("  RVA: %08X  大小: %08X  偏移: %08X  代码页: 0", 0x3000 + layout.data[i] - 0x800,
                      static_cast<unsigned>(resources[i].data.size()), layout.data[i]);
    };
    // The count in the heading is the number of leaves (12), not of types. The named type MYDATA
    // comes first here, and the ID types follow in the order fixed by this text.
    const std::string expected = "[资源]数目：12\r\n"
                                 "MYDATA\r\n"
                                 "  CONFIG\r\n"
                                 "    0000 中性" + leaf(11) + "\r\n"
                                 "RT_VERSION 版本信息\r\n"
                                 "  #1\r\n"
                                 "    0409 English (US)" + leaf(0) + "\r\n"
                                 "    0804 中文(简体)" + leaf(1) + "\r\n"
                                 "RT_MANIFEST 清单\r\n"
                                 "  #1\r\n"
                                 "    0409 English (US)" + leaf(2) + "\r\n"
                                 "RT_ICON 图标\r\n"
                                 "  #1\r\n"
                                 "    0409 English (US)" + leaf(3) + "\r\n"
                                 "  #2\r\n"
                                 "    0409 English (US)" + leaf(4) + "\r\n"
                                 "RT_GROUP_ICON 图标组\r\n"
                                 "  #101\r\n"
                                 "    0409 English (US)" + leaf(5) + "\r\n"
                                 "RT_CURSOR 光标\r\n"
                                 "  #7\r\n"
                                 "    0409 English (US)" + leaf(6) + "\r\n"
                                 "RT_GROUP_CURSOR 光标组\r\n"
                                 "  #102\r\n"
                                 "    0409 English (US)" + leaf(7) + "\r\n"
                                 "RT_BITMAP 位图\r\n"
                                 "  #103\r\n"
                                 "    0409 English (US)" + leaf(8) + "\r\n"
                                 "RT_STRING 字符串表\r\n"
                                 "  #7\r\n"
                                 "    0804 中文(简体)" + leaf(9) + "\r\n"
                                 "RT_DIALOG 对话框\r\n"
                                 "  ABOUTBOX\r\n"
                                 "    0409 English (US)" + leaf(10) + "\r\n";
    EXPECT_EQ(opened.TreeText(), expected);
    // The model's view of the same tree: parents, rows, ancestors.
    const ResourceTree& t = opened.tree;
    // There are ten types under the root, and row 1 is RT_VERSION because the named type holds row
    // 0. The Chinese leaf is the second language under version's first name, so its row among its
    // siblings is 1 and its type-level ancestor (level 0) is version.
    ASSERT_EQ(t.ChildCount(ResourceTree::kNoNode), 10u);
    const uint32_t version = t.Child(ResourceTree::kNoNode, 1);
    const uint32_t chinese = t.Child(t.Child(version, 0), 1);
    EXPECT_EQ(t.RowOf(chinese), 1u);
    EXPECT_EQ(t.AncestorAt(chinese, 0), version);
    // With a second argument, FirstLeafOfType resumes after that leaf. Type 16 is RT_VERSION, so
    // the search yields the 0409 leaf, then the 0804 leaf, then kNoNode once that type's leaves
    // are used up.
    EXPECT_EQ(t.FirstLeafOfType(16), t.Child(t.Child(version, 0), 0));
    EXPECT_EQ(t.FirstLeafOfType(16, t.FirstLeafOfType(16)), chinese);
    EXPECT_EQ(t.FirstLeafOfType(16, chinese), ResourceTree::kNoNode);
}

// Covers two failure states. With no resource data directory the tree reports NoDirectory and a
// zero count. Pointing directory 2 at RVA 0x9000, which no section maps, gives Outside and a
// flagged heading.
TEST(ResourceTreeTest, NoDirectoryOrOneOutsideTheFile) {
    PeBuilder pe = PeBuilder::Pe32();
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020}, "x");
    {
        Opened opened(pe.Bytes());
        EXPECT_EQ(opened.tree.state, ResourceTree::State::NoDirectory);
        EXPECT_EQ(opened.TreeText(), "[资源]数目：0\r\n");
    }
    pe.DataDirectory(2, 0x9000, 0x100);
    Opened opened(pe.Bytes());
    EXPECT_EQ(opened.tree.state, ResourceTree::State::Outside);
    EXPECT_EQ(opened.TreeText(), "[资源]数目：0  (*资源目录超出文件)\r\n");
}

// One type, one name, one language: the offsets of its three directories and its data entry
// inside the section (at file offset 0x800, RVA 0x3000).
struct Small {
    PeBuilder pe = PeBuilder::Pe32();
    static constexpr uint32_t kRaw = 0x800;
    static constexpr uint32_t kTypeEntry = kRaw + 16;       // root's one entry
    static constexpr uint32_t kNameDir = kRaw + 24;         // the type's directory
    static constexpr uint32_t kNameEntry = kNameDir + 16;
    static constexpr uint32_t kLangDir = kNameDir + 24;
    static constexpr uint32_t kLangEntry = kLangDir + 16;
    // Each directory is a 16-byte header plus one 8-byte entry, so the data entry lands at 0x800 +
    // 3 × 24 = 0x848. Its 7 bytes of data follow 16 bytes later at 0x858, the offset the leaf
    // lines below show.
    static constexpr uint32_t kDataEntry = kLangDir + 24;

    Small() {
        // Type 10 (RT_RCDATA), name ID 5, language 0x0409, seven bytes of data. The check confirms
        // the builder put the data entry where the constants expect, since every case below writes
        // at those offsets.
        ResourceLayout l = test::AddResourceSection(pe, {{10, 5, 0x0409, "payload"}});
        EXPECT_EQ(l.dataEntries[0], kDataEntry);
    }
    std::string Text() const { return Opened(pe.Bytes()).TreeText(); }
};

TEST(ResourceTreeTest, HostileDirectoriesAreWalkedOnceAndFlagged) {
    struct Case {
        const char* what;
        void (*make)(Small&);
        std::string expected;
    };
    const std::string leaf = "    0409 English (US)  RVA: 00003058  大小: 00000007  偏移: 00000858  代码页: 0\r\n";
    // Each case overwrites one field of the Small image. In an entry, the dword at +4 points to a
    // subdirectory when its top bit is set, with the low bits an offset from the section start.
    // Offset 0 is the root and kNameDir - kRaw is the type's own directory, so both close a loop.
    // A cycle or an out-of-file directory yields no leaves (count 0), while a bad data entry or
    // bad data still counts its leaf (count 1).
    const std::vector<Case> cases = {
        {"a name that leads back to the root",
         [](Small& s) { s.pe.Set32(Small::kNameEntry + 4, 0x80000000u); },
         "[资源]数目：0\r\nRT_RCDATA 原始数据\r\n  #5 (*循环引用)\r\n"},
        {"a type directory that lists itself",
         [](Small& s) { s.pe.Set32(Small::kNameEntry + 4, 0x80000000u | (Small::kNameDir - Small::kRaw)); },
         "[资源]数目：0\r\nRT_RCDATA 原始数据\r\n  #5 (*循环引用)\r\n"},
        {"a language that is a directory again",
         [](Small& s) { s.pe.Set32(Small::kLangEntry + 4, 0x80000000u | (Small::kNameDir - Small::kRaw)); },
         "[资源]数目：0\r\nRT_RCDATA 原始数据\r\n  #5\r\n    0409 English (US) (*层级异常)\r\n"},
        {"a directory outside the file",
         [](Small& s) { s.pe.Set32(Small::kTypeEntry + 4, 0xFFFFFF00u); },
         "[资源]数目：0\r\nRT_RCDATA 原始数据 (*目录超出文件)\r\n"},
        {"a data entry outside the file",
         [](Small& s) { s.pe.Set32(Small::kLangEntry + 4, 0x7FFFFF00u); },
         "[资源]数目：1\r\nRT_RCDATA 原始数据\r\n  #5\r\n    0409 English (US)  (*数据项超出文件)\r\n"},
        {"data outside the file",
         [](Small& s) { s.pe.Set32(Small::kDataEntry, 0x00900000); },
         "[资源]数目：1\r\nRT_RCDATA 原始数据\r\n  #5\r\n"
         "    0409 English (US)  RVA: 00900000  大小: 00000007  偏移: (*超出文件)  代码页: 0\r\n"},
        {"data of an absurd size",
         [](Small& s) { s.pe.Set32(Small::kDataEntry + 4, 0xFFFFFFF0u); },
         "[资源]数目：1\r\nRT_RCDATA 原始数据\r\n  #5\r\n"
         "    0409 English (US)  RVA: 00003058  大小: FFFFFFF0  偏移: 00000858  代码页: 0 (*数据超出文件)\r\n"},
        {"a name whose length runs past the end of the file",
         [](Small& s) {
             // Marks the name entry as named, with its string at 0x9FC. It then declares 0xFFFF
             // UTF-16 units and cuts the file at 0xA00, so only one unit, 'A', fits. The name is
             // shown cut short and flagged, while the leaf below it stays intact.
             s.pe.Set32(Small::kNameEntry, 0x80000000u | (0x9FC - Small::kRaw));
             s.pe.Set16(0x9FC, 0xFFFF);
             s.pe.SetBytes(0x9FE, {'A', 0});
             s.pe.Resize(0xA00);
         },
         "[资源]数目：1\r\nRT_RCDATA 原始数据\r\n  A(*名称超出文件)\r\n" + leaf},
    };
    for (const Case& c : cases) {
        // A fresh Small per case, so each text reflects a single corruption.
        Small s;
        c.make(s);
        EXPECT_EQ(s.Text(), c.expected) << c.what;
    }
}

TEST(ResourceTreeTest, CountsAreClippedToTheEntriesTheFileHolds) {
    Small s;
    s.pe.Set16(Small::kRaw + 14, 0xFFFF);  // the root claims 65535 types
    s.pe.Set16(Small::kNameDir + 14, 0xFFFF);
    // Cutting the file at 0xA00 leaves room for far fewer than 65535 entries. Each entry is 8
    // bytes, so the file's size divided by 8 caps how many nodes can be read.
    s.pe.Resize(0xA00);
    Opened opened(s.pe.Bytes());
    // Every entry the file holds is read (zeros after the section: ids 0 that are leaves with
    // their data entry at the section's start), never more.
    EXPECT_LE(opened.tree.nodes.size(), s.pe.Size() / 8);
    // Clipping is recorded as a flag on the root and also shown in the text.
    EXPECT_EQ(opened.tree.rootFlags & ResourceNode::kCountClipped, ResourceNode::kCountClipped);
    EXPECT_NE(opened.TreeText().find("  (*数目超出文件)"), std::string::npos);
}

TEST(ResourceTreeTest, DirectoriesThatShareEntriesCannotMultiplyTheWalk) {
    // Each of many types points to its own directory, and the directories overlap: each lists the
    // entries of the next. The bound on nodes keeps the walk to the file's size.
    PeBuilder pe = PeBuilder::Pe32();
    constexpr uint32_t kRaw = 0x800, kCount = 500;
    std::string section(16 + 8 * kCount, '\0');
    // The root count, 500, is stored little-endian in header bytes 14 and 15 (0xF4, 0x01).
    section[14] = static_cast<char>(kCount & 0xFF);
    section[15] = static_cast<char>(kCount >> 8);
    for (uint32_t i = 0; i < kCount; ++i) {
        const uint32_t target = 0x80000000u | (8 * i);  // a "directory" inside the entries
        for (int b = 0; b < 4; ++b) section[16 + 8 * i + 4 + static_cast<uint32_t>(b)] = static_cast<char>(target >> (8 * b));
        // Masking to 7 bits keeps the first dword's top bit clear, so each entry is read as an ID,
        // not as a name string.
        section[16 + 8 * i] = static_cast<char>(i & 0x7F);
    }
    pe.AddSection({".rsrc", static_cast<uint32_t>(section.size()), 0x3000, 0x1000, kRaw, 0x40000040}, section);
    pe.DataDirectory(2, 0x3000, static_cast<uint32_t>(section.size()));
    Opened opened(pe.Bytes());
    // Same cap as for clipped counts: no more nodes than 8-byte slots in the file, however often
    // the directories reuse one another's entries.
    EXPECT_LE(opened.tree.nodes.size(), pe.Size() / 8);
    EXPECT_FALSE(opened.TreeText().empty());
}

// A walk of one type reads that type's subtree as the whole walk does, and nothing below the
// other types.
TEST(ResourceTreeTest, WalkOfOneTypeReadsThatTypeAlone) {
    const PeBuilder pe = test::SampleResourceImage();
    const Opened whole(pe.Bytes());
    // Types 16, 24 and 14 are present in the sample. Type 9 is not, so its filtered walk reads no
    // leaves.
    for (uint32_t type : {16u, 24u, 14u, 9u}) {
        const ResourceTree one = ReadResourceTree(whole.file, whole.sections, type);
        // The filtered walk still lists every type at the top level with the same labels, but
        // leaves the other types without children.
        ASSERT_EQ(one.topCount, whole.tree.topCount);
        size_t leaves = 0;
        for (uint32_t row = 0; row < one.topCount; ++row) {
            const uint32_t t = one.Child(ResourceTree::kNoNode, row);
            const uint32_t w = whole.tree.Child(ResourceTree::kNoNode, row);
            EXPECT_EQ(NodeLabel(one, whole.file, t), NodeLabel(whole.tree, whole.file, w));
            const bool wanted = !one.nodes[t].Has(ResourceNode::kNamed) && one.nodes[t].id == type;
            if (!wanted) {
                EXPECT_EQ(one.ChildCount(t), 0u) << NodeLabel(one, whole.file, t);
                continue;
            }
            // Below the type: the same labels and the same leaves.
            auto subtree = [](const ResourceTree& tree, const ImageFile& file, uint32_t node, size_t* count) {
                std::string text;
                auto visit = [&](auto& self, uint32_t n) -> void {
                    text += NodeLabel(tree, file, n) + "|" + LeafFields(tree.nodes[n], file) + "\n";
                    if (tree.nodes[n].IsLeaf() && count) ++*count;
                    for (uint32_t c = 0; c < tree.ChildCount(n); ++c) self(self, tree.Child(n, c));
                };
                visit(visit, node);
                return text;
            };
            EXPECT_EQ(subtree(one, whole.file, t, &leaves), subtree(whole.tree, whole.file, w, nullptr));
        }
        EXPECT_EQ(one.leafCount, leaves);
        // The first leaf of the type is the same resource (the sample has no RT_ACCELERATOR, 9).
        const uint32_t first = one.FirstLeafOfType(type), wholeFirst = whole.tree.FirstLeafOfType(type);
        // Only type 9 has no first leaf. For the other types, the data read through the filtered
        // tree must equal the whole tree's.
        ASSERT_EQ(first == ResourceTree::kNoNode, type == 9u);
        if (first != ResourceTree::kNoNode) {
            EXPECT_EQ(ReadLeafData(one.nodes[first], whole.file), whole.Data(wholeFirst));
        }
    }
}

TEST(ResourceTreeTest, FindLeafByTheNamesTheTreeShows) {
    const PeBuilder pe = test::SampleResourceImage();
    Opened o(pe.Bytes());
    struct Case {
        std::string type, name, language;
        bool found;
        uint32_t typeId;
        uint32_t lcid;
    };
    // A type matches as a constant name, a bare or #-prefixed number, or the full label, and a
    // name matches with or without #. An empty language picks the first language listed, so
    // RT_VERSION #1 yields 0409, not 0804. Matching is case-sensitive (rt_icon fails), and an
    // absent type, name or language yields kNoNode. A typeId of 0 skips the ancestor check, as for
    // the named type MYDATA.
    const std::vector<Case> cases = {
        {"RT_GROUP_ICON", "#101", "", true, 14, 0x0409},
        {"14", "101", "", true, 14, 0x0409},
        {"#14", "#101", "0409", true, 14, 0x0409},
        {"RT_GROUP_ICON 图标组", "#101", "0409 English (US)", true, 14, 0x0409},
        {"RT_VERSION", "#1", "0804", true, 16, 0x0804},
        {"RT_VERSION", "#1", "", true, 16, 0x0409},
        {"RT_VERSION", "#1", "0407", false, 0, 0},
        {"RT_DIALOG", "ABOUTBOX", "", true, 5, 0x0409},
        {"MYDATA", "CONFIG", "0000", true, 0, 0},
        {"RT_ICON", "#3", "", false, 0, 0},
        {"RT_FONT", "#1", "", false, 0, 0},
        {"rt_icon", "#1", "", false, 0, 0},
    };
    for (const Case& c : cases) {
        const uint32_t leaf = FindLeaf(o.tree, o.file, c.type, c.name, c.language);
        ASSERT_EQ(leaf != ResourceTree::kNoNode, c.found) << c.type << " " << c.name << " " << c.language;
        if (!c.found) continue;
        EXPECT_EQ(o.tree.nodes[leaf].id, c.lcid);
        if (c.typeId != 0) {
            EXPECT_EQ(o.tree.nodes[o.tree.AncestorAt(leaf, 0)].id, c.typeId);
        }
    }
}

TEST(ResourceTreeTest, FiftyThousandResourcesAreHeldInAFewMegabytes) {
    std::vector<Resource> many;
    for (uint32_t i = 0; i < 50000; ++i) many.push_back({10, i + 1, 0x0409, "x"});
    PeBuilder pe = PeBuilder::Pe32();
    test::AddResourceSection(pe, many);
    Opened opened(pe.Bytes());
    EXPECT_EQ(opened.tree.leafCount, 50000u);
    // 5 MiB spread over 50000 leaves allows about 105 bytes per resource, type and name levels
    // included.
    EXPECT_LT(opened.tree.HeldBytes(), 5u * 1024 * 1024);
}

}  // namespace
}  // namespace vantle

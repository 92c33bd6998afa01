// The resource viewer over arbitrary bytes: the tree and its text, and for the first leaves
// everything the viewer and the export make of them (version information, string table, icon or
// cursor group, text, the saved bytes). The same bytes are also parsed as version information on
// their own, and the tree below RT_VERSION alone is read as version-info reads it. Beyond the sanitizers, the target checks that the tree keeps its shape: no more nodes
// than the file has 8-byte entries, children inside the array, levels that grow by one.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"
#include "core/report/StructureReport.h"
#include "core/resources/ResourceContent.h"
#include "core/resources/ResourceNames.h"
#include "core/resources/ResourceTree.h"
#include "core/resources/TextDecode.h"
#include "core/resources/VersionInfo.h"

namespace {

using namespace vantle;

constexpr size_t kLeavesOpened = 32;
constexpr size_t kDataLimit = 1 << 20;

struct CountingSink : TextSink {
    size_t bytes = 0;
    void Write(std::string_view piece) override { bytes += piece.size(); }
};

void CheckShape(const ResourceTree& tree, size_t fileSize) {
    if (tree.nodes.size() > fileSize / 8 + 1) __builtin_trap();
    for (uint32_t i = 0; i < tree.nodes.size(); ++i) {
        const ResourceNode& n = tree.nodes[i];
        if (n.level > 2) __builtin_trap();
        if (uint64_t{n.firstChild} + n.childCount > tree.nodes.size() && n.childCount != 0) __builtin_trap();
        for (uint32_t c = 0; c < n.childCount; ++c) {
            const ResourceNode& child = tree.nodes[n.firstChild + c];
            if (child.parent != i || child.level != n.level + 1) __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VersionInfoText(ParseVersionInfo(std::span(data, size)));
    DecodeDocument(std::span(data, size));

    ImageFile file = ImageFile::FromBytes(std::span(data, size));
    SectionList sections;
    CollectSectionList(&file, sections);
    const ResourceTree tree = ReadResourceTree(file, sections);
    CheckShape(tree, size);
    CountingSink sink;
    WriteResourceTree(tree, file, sink);
    if (sink.bytes == 0) __builtin_trap();
    // The walk below one type, as version-info reads it.
    const ResourceTree versions = ReadResourceTree(file, sections, kRtVersion);
    CheckShape(versions, size);
    const uint32_t first = versions.FirstLeafOfType(kRtVersion);
    if (first != ResourceTree::kNoNode)
        VersionInfoText(ParseVersionInfo(ReadLeafData(versions.nodes[first], file, 0x10000)));

    size_t opened = 0;
    for (uint32_t i = 0; i < tree.nodes.size() && opened < kLeavesOpened; ++i) {
        const ResourceNode& leaf = tree.nodes[i];
        if (!leaf.IsLeaf()) continue;
        ++opened;
        const std::vector<uint8_t> bytes = ReadLeafData(leaf, file, kDataLimit);
        switch (KindOfLeaf(tree, i, bytes)) {
            case ContentKind::VersionInfo: VersionInfoText(ParseVersionInfo(bytes)); break;
            case ContentKind::Text: DecodeDocument(bytes); break;
            case ContentKind::StringTable: {
                const uint32_t name = tree.AncestorAt(i, 1);
                if (name != ResourceTree::kNoNode) StringTableText(bytes, tree.nodes[name]);
                break;
            }
            case ContentKind::IconGroup: {
                const ResourceGroup group = ReadGroup(tree, i, bytes);
                for (const GroupMember& m : group.members) MemberText(m, group.cursor);
                break;
            }
            case ContentKind::Picture:
            case ContentKind::HexDump: {
                std::string line;
                AppendHexDumpLine(line, 0, std::span(bytes).first(std::min<size_t>(16, bytes.size())));
                break;
            }
        }
        if (bytes.size() < kDataLimit) {
            ExportBytes(tree, file, i, false);
            ExportBytes(tree, file, i, true);
        }
        NodeLabel(tree, file, i);
        LeafFields(leaf, file);
    }
    return 0;
}

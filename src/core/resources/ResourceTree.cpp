/*
 * Reads a PE resource directory into a flat vector of nodes and renders it. Walk.Directory reads
 * one directory's entries, appends them so each node's children form one contiguous run, then
 * descends into subdirectories, flagging loops, repeats, extra depth, directories outside the file
 * and clipped counts instead of following them. ReadDataEntries runs after the walk to fill each
 * leaf's RVA, size, code page and data offset. The ResourceTree methods navigate through parent,
 * firstChild and childCount, with kNoNode standing for the root, and NodeLabel, LeafFields and
 * ResourceStatus make the text that WriteResourceTree streams through a TextBuffer.
 */
#include "core/resources/ResourceTree.h"

#include <algorithm>
#include <unordered_set>

#include "core/image/AddressTranslator.h"
#include "core/image/LoaderDirectory.h"
#include "core/image/OptionalHeader.h"
#include "core/image/TextFormat.h"
#include "core/resources/ResourceNames.h"
#include "core/resources/TextDecode.h"

namespace vantle {

namespace {

constexpr uint32_t kDirectoryHeaderSize = 16;
constexpr uint32_t kEntrySize = 8;
constexpr uint32_t kHighBit = 0x80000000u;

class Walk {
public:
    // The budget allows one node per 8 bytes of file, the size of one entry, so a directory
    // referenced again and again cannot grow the tree without bound relative to the file.
    Walk(const ImageFile& file, const AddressTranslator& translator, ResourceTree& tree,
         std::optional<uint32_t> onlyType)
        : file_(file), translator_(translator), tree_(tree), onlyType_(onlyType),
          budget_(static_cast<size_t>(file.Size() / kEntrySize)) {}

    // Lists the entries of the directory at `offset` as children of `parent` and walks on.
    void Directory(uint32_t parent, uint32_t offset, uint8_t level) {
        visited_.insert(offset);
        const uint64_t size = file_.Size();
        // The header's two 16-bit counts, named entries at +12 and id entries at +14, are summed,
        // so a directory claims at most 131070 entries.
        uint32_t count = uint32_t{file_.Read16(uint64_t{offset} + 12)} + file_.Read16(uint64_t{offset} + 14);
        const uint64_t entries = uint64_t{offset} + kDirectoryHeaderSize;
        // held is how many entries the rest of the file can hold: 100 bytes after the header hold
        // 12, so a count of 20 becomes 12 and the parent, or the root, is flagged.
        const uint64_t held = entries < size ? (size - entries) / kEntrySize : 0;
        bool clipped = false;
        if (count > held) {
            count = static_cast<uint32_t>(held);
            clipped = true;
        }
        // room is what the budget has left; once it is spent, later directories get no children
        // and the whole tree is marked nodesClipped.
        const size_t room = budget_ - std::min(budget_, tree_.nodes.size());
        if (count > room) {
            count = static_cast<uint32_t>(room);
            tree_.nodesClipped = true;
        }
        // The entries are appended as one block, so first and count describe them all;
        // subdirectories are walked only after the whole block is in, which keeps it contiguous.
        const auto first = static_cast<uint32_t>(tree_.nodes.size());
        if (parent == ResourceTree::kNoNode) {
            tree_.topFirst = first;
            tree_.topCount = count;
            if (clipped) tree_.rootFlags |= ResourceNode::kCountClipped;
        } else {
            ResourceNode& p = tree_.nodes[parent];
            p.firstChild = first;
            p.childCount = count;
            if (clipped) p.flags |= ResourceNode::kCountClipped;
        }
        // The entries in one read; the data entries of the leaves are read after the walk, in
        // the order they lie in the file (see ReadDataEntries).
        const std::vector<uint8_t> bytes = file_.ReadZeroFilled(entries, size_t{count} * kEntrySize);
        auto u32 = [&](size_t at) {
            return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
                   uint32_t{bytes[at + 3]} << 24;
        };
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t name = u32(size_t{i} * kEntrySize);
            const uint32_t target = u32(size_t{i} * kEntrySize + 4);
            ResourceNode node;
            node.parent = parent;
            node.level = level;
            // With the high bit set the name is an offset from the directory's start to a
            // length-prefixed string, and id then holds its translated file offset, which NodeName
            // reads.
            if (name & kHighBit) {
                node.flags |= ResourceNode::kNamed;
                node.id = Translate(name & ~kHighBit);
            } else {
                node.id = name;
            }
            // A target with the high bit set is a subdirectory; without it, the offset of a data
            // entry, and the node is a leaf.
            if (target & kHighBit) {
                node.offset = Translate(target & ~kHighBit);
            } else {
                node.flags |= ResourceNode::kLeaf;
                node.offset = Translate(target);
                // Leaves whose data entry lies outside the image are counted but never read.
                if (node.offset != kOutOfImage) leaves_.push_back(static_cast<uint32_t>(tree_.nodes.size()));
                ++tree_.leafCount;
            }
            tree_.nodes.push_back(node);
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t index = first + i;
            ResourceNode& node = tree_.nodes[index];
            // Leaves need no walk, and at the top level only types passing Wanted are descended,
            // so a filtered tree keeps every type node but only one type's subtree.
            if (node.IsLeaf() || (level == 0 && !Wanted(node))) continue;
            if (node.offset == kOutOfImage) {
                node.flags |= ResourceNode::kDirectoryOutside;
            } else if (level >= 2) {
                node.flags |= ResourceNode::kTooDeep;
            } else if (visited_.count(node.offset) != 0) {
                // A directory already read is not read again: it is a loop when it belongs to an
                // ancestor or the root, otherwise a repeat shared with another branch.
                node.flags |= IsAncestor(parent, node.offset) ? ResourceNode::kLoop : ResourceNode::kRepeated;
            } else {
                Directory(index, node.offset, static_cast<uint8_t>(level + 1));
            }
        }
    }

    // The data entries of the leaves, read in file order: a walk in tree order would jump between
    // the directories and the data entries at every leaf.
    void ReadDataEntries() {
        // Sorting by data-entry offset turns the reads into one forward pass; node indices are
        // left unchanged.
        std::sort(leaves_.begin(), leaves_.end(),
                  [&](uint32_t a, uint32_t b) { return tree_.nodes[a].offset < tree_.nodes[b].offset; });
        for (uint32_t index : leaves_) {
            ResourceNode& node = tree_.nodes[index];
            // Each data entry holds the data's RVA, size and code page as consecutive 32-bit
            // words; the RVA is then mapped to a file offset, which may be kOutOfImage.
            node.dataRva = file_.Read32(node.offset);
            node.dataSize = file_.Read32(uint64_t{node.offset} + 4);
            node.codePage = file_.Read32(uint64_t{node.offset} + 8);
            node.dataOffset = translator_.RvaToRawOffset(node.dataRva);
        }
    }

private:
    // Whether the walk goes below a type.
    bool Wanted(const ResourceNode& type) const {
        // Without a filter every type is wanted; with one, only the numbered type of that id.
        return !onlyType_ || (!type.Has(ResourceNode::kNamed) && type.id == *onlyType_);
    }

    // The file offset of an offset into the resource directory.
    uint32_t Translate(uint32_t offset) const {
        // Directory offsets are relative to the resource directory's RVA.
        return translator_.RvaToRawOffset(tree_.directoryRva + offset);
    }

    // Climbs the parent chain from node; the root has no node of its own, so its offset is checked
    // last.
    bool IsAncestor(uint32_t node, uint32_t offset) const {
        for (; node != ResourceTree::kNoNode; node = tree_.nodes[node].parent)
            if (tree_.nodes[node].offset == offset) return true;
        return offset == tree_.rootOffset;
    }

    const ImageFile& file_;
    const AddressTranslator& translator_;
    ResourceTree& tree_;
    const std::optional<uint32_t> onlyType_;
    const size_t budget_;
    std::unordered_set<uint32_t> visited_;
    std::vector<uint32_t> leaves_;
};

// Each set flag adds its own note, so a node can carry several.
void AppendFlags(std::string& out, uint16_t flags) {
    if (flags & ResourceNode::kLoop) out += " (*循环引用)";
    if (flags & ResourceNode::kRepeated) out += " (*重复引用)";
    if (flags & ResourceNode::kTooDeep) out += " (*层级异常)";
    if (flags & ResourceNode::kDirectoryOutside) out += " (*目录超出文件)";
    if (flags & ResourceNode::kCountClipped) out += " (*数目超出文件)";
}

}  // namespace

// kNoNode stands for the root, whose children are the top-level type nodes.
uint32_t ResourceTree::ChildCount(uint32_t parent) const {
    return parent == kNoNode ? topCount : nodes[parent].childCount;
}

uint32_t ResourceTree::Child(uint32_t parent, uint32_t row) const {
    return (parent == kNoNode ? topFirst : nodes[parent].firstChild) + row;
}

// A node's row is its distance from its parent's first child, which relies on siblings being
// contiguous.
uint32_t ResourceTree::RowOf(uint32_t node) const {
    const uint32_t parent = nodes[node].parent;
    return node - (parent == kNoNode ? topFirst : nodes[parent].firstChild);
}

// Climbs until the node is no deeper than level, giving kNoNode when the chain ends first.
uint32_t ResourceTree::AncestorAt(uint32_t node, uint8_t level) const {
    while (node != kNoNode && nodes[node].level > level) node = nodes[node].parent;
    return node != kNoNode && nodes[node].level == level ? node : kNoNode;
}

uint32_t ResourceTree::FirstLeafOfType(uint32_t type, uint32_t after) const {
    // Tree order is the order of the walk below each type; leaves are found through their types.
    bool passed = after == kNoNode;
    for (uint32_t t = 0; t < topCount; ++t) {
        const ResourceNode& typeNode = nodes[topFirst + t];
        if (typeNode.Has(ResourceNode::kNamed) || typeNode.id != type) continue;
        // Depth-first over at most three levels.
        auto visit = [&](auto& self, uint32_t node) -> uint32_t {
            const ResourceNode& n = nodes[node];
            if (n.IsLeaf()) {
                if (passed) return node;
                if (node == after) passed = true;
                return kNoNode;
            }
            for (uint32_t c = 0; c < n.childCount; ++c) {
                uint32_t found = self(self, n.firstChild + c);
                if (found != kNoNode) return found;
            }
            return kNoNode;
        };
        uint32_t found = visit(visit, topFirst + t);
        if (found != kNoNode) return found;
    }
    return kNoNode;
}

// An address of 0 leaves the tree empty in its default state, and an address with no file offset
// gives State::Outside.
ResourceTree ReadResourceTree(const ImageFile& file, const SectionList& sections, std::optional<uint32_t> onlyType) {
    ResourceTree tree;
    const LoaderDirectory entry = ReadLoaderDirectory(file, kResourceDirectory);
    tree.directory = entry;
    tree.directoryRva = entry.virtualAddress;
    tree.directorySize = entry.size;
    if (entry.virtualAddress == 0) return tree;
    const AddressTranslator translator(sections, file);
    tree.rootOffset = translator.RvaToRawOffset(entry.virtualAddress);
    if (tree.rootOffset == kOutOfImage) {
        tree.state = ResourceTree::State::Outside;
        return tree;
    }
    tree.state = ResourceTree::State::Read;
    Walk walk(file, translator, tree, onlyType);
    walk.Directory(ResourceTree::kNoNode, tree.rootOffset, 0);
    walk.ReadDataEntries();
    // The vector grew entry by entry during the walk; its spare capacity is released.
    tree.nodes.shrink_to_fit();
    return tree;
}

// For a named node id holds the file offset of a 16-bit count of UTF-16 units followed by the
// units: a count of 5 reads 10 bytes from id + 2.
std::string NodeName(const ResourceTree& tree, const ImageFile& file, uint32_t node) {
    const ResourceNode& n = tree.nodes[node];
    if (!n.Has(ResourceNode::kNamed)) return {};
    if (n.id == kOutOfImage) return "(*名称超出文件)";
    const uint32_t length = file.Read16(n.id);
    const uint64_t start = uint64_t{n.id} + 2;
    const uint64_t held = start < file.Size() ? file.Size() - start : 0;
    // The read is cut to what the file holds, and the name is flagged when it was cut.
    const size_t bytes = static_cast<size_t>(std::min<uint64_t>(uint64_t{length} * 2, held));
    std::string name = OneLine(Utf16ToUtf8(file.ReadZeroFilled(start, bytes)));
    if (bytes < uint64_t{length} * 2) name += "(*名称超出文件)";
    return name;
}

// Named nodes show their string; numbered ones show the type label at level 0, "#N" at level 1 and
// the language label at level 2, followed by the node's flags.
std::string NodeLabel(const ResourceTree& tree, const ImageFile& file, uint32_t node) {
    const ResourceNode& n = tree.nodes[node];
    std::string label;
    if (n.Has(ResourceNode::kNamed)) label = NodeName(tree, file, node);
    else if (n.level == 0) label = TypeLabel(n.id);
    else if (n.level == 2) label = LanguageLabel(n.id);
    else label = Format("#%u", n.id);
    AppendFlags(label, n.flags);
    return label;
}

// The declared size clamped to what lies between the data's offset and the end of the file; 0 when
// the offset is outside.
uint32_t AvailableDataSize(const ResourceNode& leaf, const ImageFile& file) {
    if (leaf.dataOffset == kOutOfImage || leaf.dataOffset >= file.Size()) return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(leaf.dataSize, file.Size() - leaf.dataOffset));
}

std::vector<uint8_t> ReadLeafData(const ResourceNode& leaf, const ImageFile& file, size_t limit) {
    const size_t size = std::min<size_t>(AvailableDataSize(leaf, file), limit);
    // A zero size reads from offset 0, so kOutOfImage is never passed on as an offset.
    return file.ReadZeroFilled(size == 0 ? 0 : leaf.dataOffset, size);
}

// A leaf whose data entry lay outside the image had none of its fields read, so only the note is
// shown.
std::string LeafFields(const ResourceNode& leaf, const ImageFile& file) {
    if (leaf.offset == kOutOfImage) return "(*数据项超出文件)";
    std::string out = Format("RVA: %08X  大小: %08X  偏移: ", leaf.dataRva, leaf.dataSize);
    if (leaf.dataOffset == kOutOfImage) out += "(*超出文件)";
    else AppendFormat(out, "%08X", leaf.dataOffset);
    AppendFormat(out, "  代码页: %u", leaf.codePage);
    // Data the file holds only in part is flagged after the code page.
    if (leaf.dataOffset != kOutOfImage && AvailableDataSize(leaf, file) < leaf.dataSize)
        out += " (*数据超出文件)";
    return out;
}

std::string ResourceStatus(const ResourceTree& tree) {
    // The count includes leaves whose data entry lies outside the image.
    std::string status = Format("[资源]数目：%zu", tree.leafCount);
    if (tree.state == ResourceTree::State::Outside) status += "  (*资源目录超出文件)";
    if (tree.rootFlags & ResourceNode::kCountClipped) status += "  (*数目超出文件)";
    if (tree.nodesClipped) status += "  (*项数超出文件)";
    return status + DirectoryNotes(tree.directory);
}

void WriteResourceTree(const ResourceTree& tree, const ImageFile& file, TextSink& sink) {
    std::string text = ResourceStatus(tree) + "\r\n";
    // text is both the line being built and the buffer's store, so each PassOnWhenFull may hand it
    // to the sink and clear it, and the final PassOn sends what remains.
    TextBuffer buffer{text, &sink};
    auto visit = [&](auto& self, uint32_t node) -> void {
        const ResourceNode& n = tree.nodes[node];
        // Two spaces of indent per level: types at 0, names at 2, languages at 4.
        text.append(size_t{n.level} * 2, ' ');
        text += NodeLabel(tree, file, node);
        if (n.IsLeaf()) {
            text += "  ";
            text += LeafFields(n, file);
        }
        text += "\r\n";
        buffer.PassOnWhenFull();
        // Children are written depth-first right after their parent, in the order the walk stored
        // them.
        if (!n.IsLeaf())
            for (uint32_t c = 0; c < n.childCount; ++c) self(self, n.firstChild + c);
    };
    for (uint32_t t = 0; t < tree.topCount; ++t) visit(visit, tree.topFirst + t);
    buffer.PassOn();
}

}  // namespace vantle

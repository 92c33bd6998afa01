#pragma once
// The resource directory of an image as a tree of three levels: type, name, language.
//
// The walk is bounded whatever the file holds: each directory is read once (an entry that leads
// to a directory already read, a loop or a shared one, is listed but not followed), an entry count
// is clipped to the entries the file holds, no more nodes are made than the file has 8-byte
// entries, and a directory below the third level is flagged, not followed. The nodes are held in
// one array of small records; a name is read from the file only when its text is asked for.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/image/ImageFile.h"
#include "core/image/LoaderDirectory.h"
#include "core/image/SectionList.h"
#include "core/report/TextSink.h"

namespace vantle {

struct ResourceNode {
    enum Flag : uint16_t {
        kNamed = 1,            // `id` is the file offset of a name string (kOutOfImage: not in the file)
        kLeaf = 2,             // a data entry (else a directory)
        kLoop = 4,             // the directory is one of its own ancestors
        kRepeated = 8,         // the directory was already listed elsewhere
        kTooDeep = 16,         // a directory below the language level
        kDirectoryOutside = 32,  // the directory's address lies outside the file
        kCountClipped = 64,    // the directory claims more entries than the file holds
    };

    uint32_t id = 0;             // the numeric id, or the name's file offset (kNamed)
    uint32_t parent = 0;         // index of the parent node, kNoNode at the top
    uint32_t firstChild = 0;     // children are nodes [firstChild, firstChild + childCount)
    uint32_t childCount = 0;
    uint32_t offset = 0;         // file offset of the directory or of the data entry
    uint32_t dataRva = 0;        // leaves: the data entry's fields
    uint32_t dataSize = 0;
    uint32_t codePage = 0;
    uint32_t dataOffset = kOutOfImage;  // leaves: the file offset of the data
    uint16_t flags = 0;
    uint8_t level = 0;           // 0 type, 1 name, 2 language

    bool Has(Flag f) const { return (flags & f) != 0; }
    bool IsLeaf() const { return Has(kLeaf); }
};

class ResourceTree {
public:
    static constexpr uint32_t kNoNode = 0xFFFFFFFF;
    enum class State { NoDirectory, Outside, Read };

    State state = State::NoDirectory;
    uint32_t directoryRva = 0;
    uint32_t directorySize = 0;
    // The data directory entry as the loader reads it (beyond the count, layout).
    LoaderDirectory directory;
    uint32_t rootOffset = kOutOfImage;
    uint32_t rootFlags = 0;        // ResourceNode flags of the root directory (kCountClipped)
    bool nodesClipped = false;     // the walk stopped at the bound on nodes
    std::vector<ResourceNode> nodes;
    uint32_t topFirst = 0;
    uint32_t topCount = 0;
    size_t leafCount = 0;

    // Children of `parent` (kNoNode: the types).
    uint32_t ChildCount(uint32_t parent) const;
    uint32_t Child(uint32_t parent, uint32_t row) const;
    // Row of `node` among its parent's children.
    uint32_t RowOf(uint32_t node) const;
    size_t HeldBytes() const { return nodes.capacity() * sizeof(ResourceNode); }
    // The ancestor at `level` of `node` (itself when it is at that level), kNoNode when none.
    uint32_t AncestorAt(uint32_t node, uint8_t level) const;
    // The first leaf in tree order under a type with id `type`, kNoNode when none; `after` starts
    // the search after that node.
    uint32_t FirstLeafOfType(uint32_t type, uint32_t after = kNoNode) const;
};

// Reads the tree of the resource directory (data directory entry 2); `sections` as the report left it.
// With `onlyType`, only the directories below the numbered type of that id are read: the other
// types are listed without their children, and only the leaves read are counted. A command
// that wants one kind of resource (the version information, the manifest) so reads what it shows.
ResourceTree ReadResourceTree(const ImageFile& file, const SectionList& sections,
                              std::optional<uint32_t> onlyType = std::nullopt);

// The text of a node as the tree shows it: a type by its name and word ("RT_ICON 图标") or "#N",
// a name as "#N" or the name itself, a language as "0409 English (US)"; named entries by their
// name at every level; then the flags of a walk that could not go on ("(*循环引用)",
// "(*层级异常)", ...).
std::string NodeLabel(const ResourceTree& tree, const ImageFile& file, uint32_t node);
// The name string of a named node (without flags).
std::string NodeName(const ResourceTree& tree, const ImageFile& file, uint32_t node);

// "RVA: 00003080  大小: 00000128  偏移: 00001480  代码页: 0" for a leaf, with
// "(*超出文件)" for data the file does not hold (in whole or in part).
std::string LeafFields(const ResourceNode& leaf, const ImageFile& file);

// The status line: "[资源]数目：N" with the leaves, and what kept the walk short.
std::string ResourceStatus(const ResourceTree& tree);

// The whole tree as the command-line tool prints it: the status line, then one line per node in
// tree order, indented two blanks per level, each leaf followed by its fields.
void WriteResourceTree(const ResourceTree& tree, const ImageFile& file, TextSink& sink);

// Bytes of a leaf's data the file holds, at most `limit`.
std::vector<uint8_t> ReadLeafData(const ResourceNode& leaf, const ImageFile& file, size_t limit = SIZE_MAX);
// How many of them there are.
uint32_t AvailableDataSize(const ResourceNode& leaf, const ImageFile& file);

}  // namespace vantle

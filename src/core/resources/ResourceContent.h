#pragma once
// What a resource holds, as the viewer shows it and as it is saved: string tables, icon and
// cursor groups assembled into .ico / .cur files, bitmaps given their file header, and a hex dump
// for everything else.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/image/ImageFile.h"
#include "core/resources/ResourceTree.h"

namespace vantle {

enum class ContentKind { VersionInfo, Text, Picture, IconGroup, StringTable, HexDump };

// How the viewer shows the leaf: by its type, and a picture for PNG data under any type.
ContentKind KindOfLeaf(const ResourceTree& tree, uint32_t leaf, std::span<const uint8_t> data);

// The 16 strings of an RT_STRING block, "ID: text" lines each ended by CR LF: the ids are
// (block - 1) * 16 + i for a numbered block, the index i for a named one. A string that runs
// past the data is cut there and flagged.
std::string StringTableText(std::span<const uint8_t> data, const ResourceNode& nameNode);

// One member of an icon or cursor group.
struct GroupMember {
    uint16_t width = 0;      // as the directory holds it (0 for 256 in an icon group)
    uint16_t height = 0;
    uint8_t colors = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t bytesInRes = 0;
    uint16_t id = 0;
    uint32_t leaf = ResourceTree::kNoNode;  // its RT_ICON / RT_CURSOR leaf
};

struct ResourceGroup {
    bool cursor = false;
    std::vector<GroupMember> members;
    bool clipped = false;  // the count named more members than the data holds
};

// The directory of an RT_GROUP_ICON / RT_GROUP_CURSOR leaf, each member with its leaf: the
// RT_ICON / RT_CURSOR of its id in the group's language, or else in its first language.
ResourceGroup ReadGroup(const ResourceTree& tree, uint32_t groupLeaf, std::span<const uint8_t> data);

// "#1  32×32  32 位  2216 字节" for a member (the cursor's height is halved, as the file shows it).
std::string MemberText(const GroupMember& member, bool cursor);

// A complete .ico (or .cur) file of the group: its header, one entry per member found, then the
// members' data. Members whose leaf is missing are left out, and so are those that would make the
// images more than the whole file holds (one image named over and over).
std::vector<uint8_t> AssembleGroupFile(const ResourceTree& tree, const ImageFile& file, uint32_t groupLeaf);
// A single RT_ICON or RT_CURSOR as a .ico / .cur file of one image.
std::vector<uint8_t> SingleImageFile(std::span<const uint8_t> data, bool cursor);
// An RT_BITMAP with its 14-byte file header: a .bmp.
std::vector<uint8_t> BitmapFile(std::span<const uint8_t> data);

// The form a leaf is saved in unless raw bytes are asked for.
struct ExportForm {
    enum Kind { Raw, Ico, Cur, Bmp } kind = Raw;
    const char* extension = "bin";  // "ico", "cur", "bmp", "png", "xml", "bin"
};
ExportForm ExportFormOf(const ResourceTree& tree, uint32_t leaf, std::span<const uint8_t> data);

// The bytes saved for a leaf: its data as the file holds it with `raw`, otherwise the usable file
// its type calls for.
std::vector<uint8_t> ExportBytes(const ResourceTree& tree, const ImageFile& file, uint32_t leaf, bool raw);

// One line of a hex dump: "00000010  4D 5A 90 00 03 00 00 00  04 00 00 00 FF FF 00 00  MZ.............."
// for the up to 16 bytes at `offset`.
void AppendHexDumpLine(std::string& out, uint32_t offset, std::span<const uint8_t> bytes);

}  // namespace vantle

/*
 * Turns the data of one resource leaf into what the viewer shows and what is saved. KindOfLeaf and
 * ExportFormOf choose by the leaf's numeric type, found by climbing to its level-0 ancestor, and
 * PNG data takes precedence over the type. StringTableText, MemberText and AppendHexDumpLine
 * render text, while ExportBytes routes a leaf to AssembleGroupFile, SingleImageFile or BitmapFile
 * to wrap its bytes in a file header. Group files are built in two steps: ReadGroup parses the
 * group directory and resolves each member id to an RT_ICON or RT_CURSOR leaf through FindMember,
 * then AssembleGroupFile reads those leaves and lays out header, entries and images. Multi-byte
 * fields are written little-endian by Put16 and Put32.
 */
#include "core/resources/ResourceContent.h"

#include <algorithm>

#include "core/image/LittleEndian.h"
#include "core/image/TextFormat.h"
#include "core/resources/ResourceNames.h"
#include "core/resources/TextDecode.h"

namespace vantle {

namespace {

// The eight-byte PNG signature; a leaf whose data starts with it is treated as a PNG image
// whatever its type.
constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Icon-file layout: a 6-byte header (reserved, type, count), 14-byte entries in a group resource
// ending in a 16-bit member id, and 16-byte entries in a .ico/.cur file ending in a 32-bit file
// offset.
constexpr size_t kGroupHeaderSize = 6;
constexpr size_t kGroupEntrySize = 14;
constexpr size_t kFileEntrySize = 16;


// Appends the low 16 bits of v, low byte first; higher bits are dropped, so callers pass values
// that fit.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// Two Put16 calls, low half first, give four bytes in little-endian order: 0x12345678 becomes 78
// 56 34 12.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Data shorter than the signature is never PNG, and the length test also keeps std::equal inside
// the span.
bool IsPng(std::span<const uint8_t> data) {
    return data.size() >= sizeof kPngSignature && std::equal(std::begin(kPngSignature), std::end(kPngSignature), data.begin());
}

// The type id of a leaf, kNoNode for a named type.
uint32_t TypeIdOf(const ResourceTree& tree, uint32_t leaf) {
    // AncestorAt climbs the parent links to the type level; no node there, or a named type, both
    // give kNoNode.
    const uint32_t type = tree.AncestorAt(leaf, 0);
    if (type == ResourceTree::kNoNode || tree.nodes[type].Has(ResourceNode::kNamed)) return ResourceTree::kNoNode;
    return tree.nodes[type].id;
}

// The leaf of type `typeId` and numeric name `id`: in `language` when there is one, else the first.
uint32_t FindMember(const ResourceTree& tree, uint32_t typeId, uint32_t id, uint32_t language) {
    // Only numbered type and name nodes can match, so a named node, whose id holds a string's file
    // offset, is never taken for a number.
    for (uint32_t t = 0; t < tree.topCount; ++t) {
        const ResourceNode& type = tree.nodes[tree.topFirst + t];
        if (type.IsLeaf() || type.Has(ResourceNode::kNamed) || type.id != typeId) continue;
        for (uint32_t n = 0; n < type.childCount; ++n) {
            const ResourceNode& name = tree.nodes[type.firstChild + n];
            if (name.IsLeaf() || name.Has(ResourceNode::kNamed) || name.id != id) continue;
            // first keeps the earliest leaf of any language, named ones included, as the fallback,
            // while an exact numbered language returns at once; since numbered ids have the high
            // bit clear, a language of 0xFFFFFFFF always ends in the fallback.
            uint32_t first = ResourceTree::kNoNode;
            for (uint32_t l = 0; l < name.childCount; ++l) {
                const uint32_t index = name.firstChild + l;
                const ResourceNode& leaf = tree.nodes[index];
                if (!leaf.IsLeaf()) continue;
                if (!leaf.Has(ResourceNode::kNamed) && leaf.id == language) return index;
                if (first == ResourceTree::kNoNode) first = index;
            }
            // A name node without leaf children lets the search go on to later name and type nodes
            // with the same ids.
            if (first != ResourceTree::kNoNode) return first;
        }
    }
    return ResourceTree::kNoNode;
}

// Width, height and bit depth of an icon image: a PNG's IHDR or a DIB header (whose height
// counts the mask too).
struct ImageShape {
    uint32_t width = 0, height = 0, bitCount = 0, planes = 1;
};
ImageShape ShapeOf(std::span<const uint8_t> image) {
    // The PNG branch reads width and height as big-endian words at offsets 16 and 20, where IHDR's
    // fields follow the signature and the chunk's length and type; depth is reported as 32 and
    // planes keep their default of 1.
    ImageShape s;
    if (IsPng(image)) {
        // A read that would run past the span gives 0 instead.
        auto be32 = [&](size_t at) {
            return at + 4 <= image.size() ? uint32_t{image[at]} << 24 | uint32_t{image[at + 1]} << 16 |
                                                uint32_t{image[at + 2]} << 8 | image[at + 3]
                                          : 0u;
        };
        s.width = be32(16);
        s.height = be32(20);
        s.bitCount = 32;
    } else {
        // A DIB header's height covers the colour image and its mask together, so a 32×64 header
        // yields height 32.
        s.width = Le32At(image, 4);
        s.height = Le32At(image, 8) / 2;
        s.planes = Le16At(image, 12);
        s.bitCount = Le16At(image, 14);
    }
    return s;
}

// The one-byte width and height of an icon-file entry store 256 and above as 0: 256 gives 0, 48
// gives 48.
uint8_t ByteSize(uint32_t v) { return v >= 256 ? 0 : static_cast<uint8_t>(v); }

}  // namespace

// PNG is checked first, so a PNG stored under RT_RCDATA or RT_ICON is still shown as a picture;
// unlisted types fall back to a hex dump.
ContentKind KindOfLeaf(const ResourceTree& tree, uint32_t leaf, std::span<const uint8_t> data) {
    if (IsPng(data)) return ContentKind::Picture;
    switch (TypeIdOf(tree, leaf)) {
        case kRtVersion: return ContentKind::VersionInfo;
        case kRtManifest:
        case kRtHtml: return ContentKind::Text;
        case kRtIcon:
        case kRtCursor:
        case kRtBitmap: return ContentKind::Picture;
        case kRtGroupIcon:
        case kRtGroupCursor: return ContentKind::IconGroup;
        case kRtString: return ContentKind::StringTable;
        default: return ContentKind::HexDump;
    }
}

std::string StringTableText(std::span<const uint8_t> data, const ResourceNode& nameNode) {
    std::string out;
    const bool numbered = !nameNode.Has(ResourceNode::kNamed);
    size_t at = 0;
    for (uint32_t i = 0; i < 16; ++i) {
        if (numbered) AppendFormat(out, "%u: ", ((nameNode.id - 1) & 0xFFFF) * 16 + i);
        else AppendFormat(out, "%u: ", i);
        // When not even the count fits, the line is flagged and at jumps to the end, so each later
        // entry is flagged too and all 16 lines are always written.
        if (at + 2 > data.size()) {
            out += "(*超出数据)\r\n";
            at = data.size();
            continue;
        }
        // The count is in UTF-16 units, so 5 units are 10 bytes; only what the data holds is
        // decoded, and OneLine keeps the string on its line.
        const size_t length = size_t{Le16At(data, at)} * 2;
        at += 2;
        const size_t held = std::min(length, data.size() - at);
        out += OneLine(Utf16ToUtf8(data.subspan(at, held)));
        if (held < length) out += "(*超出数据)";
        out += "\r\n";
        at += held;
    }
    return out;
}

ResourceGroup ReadGroup(const ResourceTree& tree, uint32_t groupLeaf, std::span<const uint8_t> data) {
    ResourceGroup group;
    // A group reads as a cursor group by its type or when the directory's own type field is 2,
    // which decides how each entry's first bytes are read.
    group.cursor = TypeIdOf(tree, groupLeaf) == kRtGroupCursor || Le16At(data, 2) == 2;
    size_t count = Le16At(data, 4);
    // held is how many 14-byte entries follow the 6-byte header: 34 bytes hold 2, so a count of 5
    // is cut to 2 and the group marked clipped; this bound also keeps the entry reads below inside
    // data.
    const size_t held = data.size() > kGroupHeaderSize ? (data.size() - kGroupHeaderSize) / kGroupEntrySize : 0;
    if (count > held) {
        count = held;
        group.clipped = true;
    }
    const ResourceNode& leaf = tree.nodes[groupLeaf];
    // A named language leaf gets 0xFFFFFFFF, which no numbered language equals, so its members
    // fall back to the first language FindMember meets.
    const uint32_t language = leaf.Has(ResourceNode::kNamed) ? 0xFFFFFFFF : leaf.id;
    group.members.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = kGroupHeaderSize + i * kGroupEntrySize;
        GroupMember m;
        // Cursor entries hold width and height as 16-bit words, where icon entries hold three
        // bytes (width, height, colour count); the rest of the entry is laid out alike.
        if (group.cursor) {
            m.width = Le16At(data, at);
            m.height = Le16At(data, at + 2);
        } else {
            m.width = data[at];
            m.height = data[at + 1];
            m.colors = data[at + 2];
        }
        m.planes = Le16At(data, at + 4);
        m.bitCount = Le16At(data, at + 6);
        m.bytesInRes = Le32At(data, at + 8);
        m.id = Le16At(data, at + 12);
        m.leaf = FindMember(tree, group.cursor ? kRtCursor : kRtIcon, m.id, language);
        group.members.push_back(m);
    }
    return group;
}

std::string MemberText(const GroupMember& m, bool cursor) {
    // Icon directories store 256 as 0, so 0 is shown as 256; a cursor's height includes its mask
    // and is halved, so 32 and 64 show as 32×32.
    const unsigned width = cursor ? m.width : (m.width == 0 ? 256u : m.width);
    const unsigned height = cursor ? m.height / 2u : (m.height == 0 ? 256u : m.height);
    std::string text = Format("#%u  %u×%u  %u 位  %u 字节", m.id, width, height, m.bitCount, m.bytesInRes);
    if (m.leaf == ResourceTree::kNoNode) text += "  (*无此成员)";
    return text;
}

std::vector<uint8_t> AssembleGroupFile(const ResourceTree& tree, const ImageFile& file, uint32_t groupLeaf) {
    const ResourceNode& leaf = tree.nodes[groupLeaf];
    // The directory read is bounded by the room a 16-bit count of 14-byte entries can need, so a
    // large declared size is not read whole.
    const std::vector<uint8_t> directory = ReadLeafData(leaf, file, 0x10000 * kGroupEntrySize);
    const ResourceGroup group = ReadGroup(tree, groupLeaf, directory);
    std::vector<std::vector<uint8_t>> images;
    std::vector<const GroupMember*> found;
    // A group may name one large image thousands of times; the file is no bigger than the images it
    // holds, and neither is the icon file made of them.
    uint64_t total = 0;
    // Members without a leaf are dropped here, and images and found grow together, so they stay
    // index-aligned and only found members get entries.
    for (const GroupMember& m : group.members) {
        if (m.leaf == ResourceTree::kNoNode) continue;
        const uint32_t size = AvailableDataSize(tree.nodes[m.leaf], file);
        // total is 64-bit so the running sum cannot wrap before it is compared with the file's
        // size.
        if (total + size > file.Size()) continue;
        total += size;
        images.push_back(ReadLeafData(tree.nodes[m.leaf], file));
        found.push_back(&m);
    }
    std::vector<uint8_t> out;
    Put16(out, 0);
    Put16(out, group.cursor ? 2 : 1);
    Put16(out, static_cast<uint32_t>(found.size()));
    // Images start right after the header and all entries: with 3 members the first lies at 6 + 3
    // × 16 = 54, and each next one at the previous offset plus its size.
    uint64_t offset = kGroupHeaderSize + found.size() * kFileEntrySize;
    for (size_t i = 0; i < found.size(); ++i) {
        const GroupMember& m = *found[i];
        std::span<const uint8_t> image = images[i];
        if (group.cursor) {
            // A cursor's data starts with its hot spot, which the file keeps in its entry.
            out.push_back(ByteSize(m.width));
            // The directory's cursor height includes the mask, so it is halved before going into
            // the file's one-byte field.
            out.push_back(ByteSize(m.height / 2u));
            out.push_back(0);
            out.push_back(0);
            Put16(out, Le16At(image, 0));
            Put16(out, Le16At(image, 2));
            // Dropping the 4 hot-spot bytes here makes the entry's size match what is written;
            // data shorter than 4 bytes leaves an empty image.
            image = image.subspan(std::min<size_t>(4, image.size()));
        } else {
            out.push_back(static_cast<uint8_t>(m.width));
            out.push_back(static_cast<uint8_t>(m.height));
            out.push_back(m.colors);
            out.push_back(0);
            Put16(out, m.planes);
            Put16(out, m.bitCount);
        }
        Put32(out, static_cast<uint32_t>(image.size()));
        Put32(out, static_cast<uint32_t>(offset));
        offset += image.size();
    }
    // Images are appended in the order of their entries, skipping the same 4 cursor bytes, so each
    // entry's offset points at its image.
    for (size_t i = 0; i < found.size(); ++i) {
        const size_t skip = group.cursor ? std::min<size_t>(4, images[i].size()) : 0;
        out.insert(out.end(), images[i].begin() + static_cast<std::ptrdiff_t>(skip), images[i].end());
    }
    return out;
}

// The single entry takes width, height, planes and depth from the image itself through ShapeOf,
// and its data always starts at 6 + 16 = 22.
std::vector<uint8_t> SingleImageFile(std::span<const uint8_t> data, bool cursor) {
    std::span<const uint8_t> image = cursor ? data.subspan(std::min<size_t>(4, data.size())) : data;
    const ImageShape shape = ShapeOf(image);
    std::vector<uint8_t> out;
    Put16(out, 0);
    Put16(out, cursor ? 2 : 1);
    Put16(out, 1);
    out.push_back(ByteSize(shape.width));
    out.push_back(ByteSize(shape.height));
    out.push_back(0);
    out.push_back(0);
    // For a cursor the first two words of the resource, its hot spot, fill the planes and
    // bit-count fields, as in AssembleGroupFile.
    if (cursor) {
        Put16(out, Le16At(data, 0));
        Put16(out, Le16At(data, 2));
    } else {
        Put16(out, shape.planes);
        Put16(out, shape.bitCount);
    }
    Put32(out, static_cast<uint32_t>(image.size()));
    Put32(out, kGroupHeaderSize + kFileEntrySize);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

// Prefixes a 14-byte BMP file header: "BM", the total size, a reserved zero, and the offset of the
// pixel bits, which is the DIB header plus the colour table that follows it.
std::vector<uint8_t> BitmapFile(std::span<const uint8_t> data) {
    const uint32_t headerSize = Le32At(data, 0);
    const uint16_t bitCount = Le16At(data, 14);
    const uint32_t compression = Le32At(data, 16);
    uint64_t colors = Le32At(data, 32);
    if (headerSize == 12) {
        // The old core header: three bytes per colour, always the full table.
        colors = bitCount <= 8 ? (uint64_t{1} << bitCount) * 3 : 0;
    } else {
        // In the larger headers a zero colour count means the full table for depths up to 8, and
        // each colour takes 4 bytes: an 8-bit bitmap with count 0 gets 256 × 4 = 1024 bytes.
        if (colors == 0 && bitCount <= 8) colors = uint64_t{1} << bitCount;
        colors *= 4;
        // A 40-byte header with compression 3 or 6 is followed by three or four 32-bit colour
        // masks, 12 or 16 bytes, which also come before the bits.
        if (headerSize == 40 && (compression == 3 || compression == 6)) colors += compression == 3 ? 12 : 16;
    }
    // The offset is clamped to the end of the output, so a header claiming a larger table cannot
    // point past the data; a 40-byte 8-bit bitmap gives 14 + 40 + 1024 = 1078.
    const uint64_t bitsOffset = std::min<uint64_t>(14 + uint64_t{headerSize} + colors, 14 + uint64_t{data.size()});
    std::vector<uint8_t> out;
    out.reserve(14 + data.size());
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<uint32_t>(14 + uint64_t{data.size()}));
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(bitsOffset));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// PNG data is saved as .png whatever its type; otherwise the extension follows the type, with
// groups and single images sharing the .ico or .cur form.
ExportForm ExportFormOf(const ResourceTree& tree, uint32_t leaf, std::span<const uint8_t> data) {
    if (IsPng(data)) return {ExportForm::Raw, "png"};
    switch (TypeIdOf(tree, leaf)) {
        case kRtGroupIcon:
        case kRtIcon: return {ExportForm::Ico, "ico"};
        case kRtGroupCursor:
        case kRtCursor: return {ExportForm::Cur, "cur"};
        case kRtBitmap: return {ExportForm::Bmp, "bmp"};
        case kRtManifest: return {ExportForm::Raw, "manifest"};
        case kRtHtml: return {ExportForm::Raw, "html"};
        default: return {ExportForm::Raw, "bin"};
    }
}

// Group types are tested before PNG, so a group is always assembled into an icon or cursor file,
// while a single icon or cursor holding PNG data is saved as it stands.
std::vector<uint8_t> ExportBytes(const ResourceTree& tree, const ImageFile& file, uint32_t leaf, bool raw) {
    std::vector<uint8_t> data = ReadLeafData(tree.nodes[leaf], file);
    if (raw) return data;
    const uint32_t type = TypeIdOf(tree, leaf);
    if (type == kRtGroupIcon || type == kRtGroupCursor) return AssembleGroupFile(tree, file, leaf);
    if (IsPng(data)) return data;
    if (type == kRtIcon || type == kRtCursor) return SingleImageFile(data, type == kRtCursor);
    if (type == kRtBitmap) return BitmapFile(data);
    return data;
}

// Each byte takes three characters and a missing one three spaces, plus one space after the
// eighth, so the character column starts at the same place on a short last line; bytes outside
// printable ASCII show as a dot.
void AppendHexDumpLine(std::string& out, uint32_t offset, std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    AppendFormat(out, "%08X  ", offset);
    for (size_t i = 0; i < 16; ++i) {
        if (i < bytes.size()) {
            out += kDigits[bytes[i] >> 4];
            out += kDigits[bytes[i] & 0xF];
            out += ' ';
        } else {
            out += "   ";
        }
        if (i == 7) out += ' ';
    }
    out += ' ';
    for (size_t i = 0; i < bytes.size() && i < 16; ++i)
        out += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
}

}  // namespace vantle

/*
 * Lays out resource sections in memory. Resources are grouped by type, name and language into
 * three directory levels, written depth first, then come the name strings, the 16-byte data
 * entries and the data. Directory offsets are relative to the section, while data entries hold
 * RVAs. AddResourceSection places those bytes in a PeBuilder and shifts the returned offsets to
 * file offsets. The remaining builders produce payloads (version info, icons, cursors, bitmaps,
 * string tables) and sample images, and ResourcesOf reads an image back through the core resource
 * reader so tests can compare the result.
 */
#include "support/ResourceImage.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "core/report/StructureReport.h"
#include "core/resources/ResourceExport.h"

namespace vantle::test {

namespace {

// Grows the string with zeros first, so fields can be patched past its current end.
void Put16(std::string& s, size_t at, uint32_t v) {
    if (s.size() < at + 2) s.resize(at + 2, '\0');
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, size_t at, uint32_t v) {
    Put16(s, at, v & 0xFFFF);
    Put16(s, at + 2, v >> 16);
}
void Append16(std::string& s, uint32_t v) { Put16(s, s.size(), v); }
void Append32(std::string& s, uint32_t v) { Put32(s, s.size(), v); }
// Pads with zeros to the next multiple of `to`: a size of 5 aligned to 4 becomes 8, while 8 stays
// 8.
void Align(std::string& s, size_t to) { s.resize((s.size() + to - 1) / to * to, '\0'); }

// A directory level: its distinct keys in order (named first), each with the resources under it.
struct Group {
    ResId key;
    std::vector<size_t> members;
};
std::vector<Group> GroupBy(const std::vector<size_t>& members, const std::vector<Resource>& all,
                           const ResId Resource::*field) {
    std::vector<Group> groups;
    // Keyed on all three parts of ResId, so an id and a name never merge; the value is the group's
    // index, which keeps groups in order of first appearance.
    std::map<std::tuple<bool, uint32_t, std::string>, size_t> index;
    for (size_t m : members) {
        const ResId& key = all[m].*field;
        auto [it, added] = index.try_emplace({key.named, key.id, key.name}, groups.size());
        if (added) groups.push_back({key, {m}});
        else groups[it->second].members.push_back(m);
    }
    // Named keys move to the front, each side keeping its first-appearance order, and ids are not
    // sorted: in SampleResources the root lists MYDATA first, then types 16, 24, 3, 14 and so on.
    std::stable_partition(groups.begin(), groups.end(), [](const Group& g) { return g.key.named; });
    return groups;
}

}  // namespace

std::string Utf16(const std::string& ascii, bool terminated) {
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    if (terminated) out += std::string(2, '\0');
    return out;
}

std::string ResourceSectionBytes(const std::vector<Resource>& resources, uint32_t rva, ResourceLayout* layout) {
    std::string s;
    std::vector<uint32_t> entryOf(resources.size()), dataOf(resources.size());
    // Name strings are written after the directories; their entries are patched then.
    std::vector<std::pair<size_t, std::string>> names;
    std::vector<std::pair<size_t, size_t>> leafEntries;  // (entry field, resource)

    // Takes itself as `self` so the lambda can recurse. A directory's header and entries are
    // reserved before its children are written, so children always land after their parent and
    // each child's offset is known when its entry is patched.
    auto writeDirectory = [&](auto& self, const std::vector<size_t>& members, int level) -> size_t {
        static const ResId Resource::*const kFields[] = {&Resource::type, &Resource::name, &Resource::language};
        const std::vector<Group> groups = GroupBy(members, resources, kFields[level]);
        const size_t at = s.size();
        s.resize(at + 16 + 8 * groups.size(), '\0');
        const auto named = static_cast<uint32_t>(
            std::count_if(groups.begin(), groups.end(), [](const Group& g) { return g.key.named; }));
        // NumberOfNamedEntries goes at +12 and NumberOfIdEntries at +14; these counts match the
        // entry order because GroupBy put the named groups first.
        Put16(s, at + 12, named);
        Put16(s, at + 14, static_cast<uint32_t>(groups.size()) - named);
        for (size_t i = 0; i < groups.size(); ++i) {
            const size_t entry = at + 16 + 8 * i;
            if (groups[i].key.named) names.emplace_back(entry, groups[i].key.name);
            else Put32(s, entry, groups[i].key.id);
            // At the language level only the group's first resource gets a data entry; a later
            // resource with the same type, name and language keeps entryOf 0.
            if (level == 2) {
                leafEntries.emplace_back(entry + 4, groups[i].members.front());
            } else {
                const size_t child = self(self, groups[i].members, level + 1);
                // The high bit marks the target as a subdirectory.
                Put32(s, entry + 4, 0x80000000u | static_cast<uint32_t>(child));
            }
        }
        return at;
    };
    std::vector<size_t> all(resources.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    writeDirectory(writeDirectory, all, 0);
    // Each name is aligned to 2 and stored as a 16-bit character count followed by UTF-16 without
    // a terminator; its entry gets that offset with the high bit set.
    for (const auto& [entry, name] : names) {
        Align(s, 2);
        Put32(s, entry, 0x80000000u | static_cast<uint32_t>(s.size()));
        Append16(s, static_cast<uint32_t>(name.size()));
        s += Utf16(name, false);
    }
    Align(s, 4);
    // Leaf fields hold the data entry's offset without the high bit. entryOf is never 0 for a real
    // entry, because the root directory alone takes the first 16 bytes, so 0 can mark a resource
    // without one.
    for (const auto& [field, r] : leafEntries) {
        entryOf[r] = static_cast<uint32_t>(s.size());
        Put32(s, field, entryOf[r]);
        s.resize(s.size() + 16, '\0');
    }
    for (size_t r = 0; r < resources.size(); ++r) {
        // Every resource's data is written at 8-byte alignment, including one without a data
        // entry, which nothing then points at.
        Align(s, 8);
        dataOf[r] = static_cast<uint32_t>(s.size());
        s += resources[r].data;
        if (entryOf[r] != 0) {
            // OffsetToData is an RVA (section rva + offset), unlike the section-relative directory
            // offsets; the entry's fourth field stays 0.
            Put32(s, entryOf[r], rva + dataOf[r]);
            Put32(s, entryOf[r] + 4, static_cast<uint32_t>(resources[r].data.size()));
            Put32(s, entryOf[r] + 8, resources[r].codePage);
        }
    }
    if (layout) {
        layout->root = 0;
        // These offsets are relative to the section's start; AddResourceSection turns them into
        // file offsets.
        layout->dataEntries = entryOf;
        layout->data = dataOf;
    }
    return s;
}

ResourceLayout AddResourceSection(PeBuilder& pe, const std::vector<Resource>& resources, uint32_t rva, uint32_t raw) {
    ResourceLayout layout;
    std::string bytes = ResourceSectionBytes(resources, rva, &layout);
    const auto size = static_cast<uint32_t>(bytes.size());
    // The file size rounds up to 0x200 while VirtualSize keeps the exact size, so 0x345 bytes take
    // 0x400 in the file.
    const uint32_t rawSize = (size + 0x1FF) & ~0x1FFu;
    bytes.resize(rawSize, '\0');
    pe.AddSection({".rsrc", size, rva, rawSize, raw, 0x40000040}, bytes);
    pe.DataDirectory(2, rva, size);
    // A whole image for tools that check it: SizeOfImage covers the section.
    pe.Nt32(0x50, (rva + size + 0xFFF) & ~0xFFFu);
    // Shifts the section-relative offsets by the section's file offset. The SizeOfImage written
    // above rounds rva + size up to 0x1000, so 0x3000 + 0x345 gives 0x4000.
    layout.root += raw;
    for (uint32_t& e : layout.dataEntries) e += raw;
    for (uint32_t& d : layout.data) d += raw;
    layout.sectionRaw = raw;
    layout.sectionRva = rva;
    return layout;
}

std::string VersionBlockBytes(const VersionBlock& block) {
    // The six header bytes (length, value length, type) are reserved and filled last, once the
    // children are appended and the total length is known.
    std::string s(6, '\0');
    s += Utf16(block.key);
    Align(s, 4);
    s += block.value;
    Align(s, 4);
    for (const VersionBlock& child : block.children) {
        Align(s, 4);
        s += VersionBlockBytes(child);
    }
    Put16(s, 0, static_cast<uint32_t>(s.size()));
    uint32_t valueLength = block.valueLength;
    if (valueLength == 0xFFFF)
        valueLength = static_cast<uint32_t>(block.type == 1 ? block.value.size() / 2 : block.value.size());
    Put16(s, 2, valueLength);
    Put16(s, 4, block.type);
    return s;
}

std::string VersionInfoData(uint16_t a, uint16_t b, uint16_t c, uint16_t d, const std::string& tableKey,
                            const std::vector<std::pair<std::string, std::string>>& strings, uint32_t translation) {
    std::string fixed;
    Append32(fixed, 0xFEEF04BD);
    Append32(fixed, 0x00010000);
    // The file version and the product version are both a.b.c.d packed into two words: 1, 2, 3, 4
    // gives 0x00010002 and 0x00030004.
    Append32(fixed, uint32_t{a} << 16 | b);
    Append32(fixed, uint32_t{c} << 16 | d);
    Append32(fixed, uint32_t{a} << 16 | b);
    Append32(fixed, uint32_t{c} << 16 | d);
    Append32(fixed, 0x3F);        // mask
    Append32(fixed, 0);           // flags
    Append32(fixed, 0x00040004);  // VOS_NT_WINDOWS32
    Append32(fixed, 1);           // VFT_APP
    Append32(fixed, 0);
    Append32(fixed, 0);
    Append32(fixed, 0);
    VersionBlock table{tableKey, "", 1, {}};
    for (const auto& [key, value] : strings) table.children.push_back({key, Utf16(value), 1, {}});
    std::string translationValue;
    Append32(translationValue, translation);
    VersionBlock root{"VS_VERSION_INFO", fixed, 0,
                      {{"StringFileInfo", "", 1, {table}},
                       {"VarFileInfo", "", 1, {{"Translation", translationValue, 0, {}}}}}};
    return VersionBlockBytes(root);
}

std::string IconImage(uint32_t size, uint32_t argb) {
    std::string s;
    Append32(s, 40);
    Append32(s, size);
    // Height is doubled because the colour pixels and the AND mask are stacked in one image.
    Append32(s, size * 2);
    Append16(s, 1);
    Append16(s, 32);
    Append32(s, 0);
    Append32(s, size * size * 4);
    for (int i = 0; i < 4; ++i) Append32(s, 0);
    for (uint32_t i = 0; i < size * size; ++i) Append32(s, argb);
    // The AND mask: one bit per pixel, rows of whole 32-bit words, all clear.
    s.append(size_t{(size + 31) / 32 * 4} * size, '\0');
    return s;
}

std::string IconGroupData(const std::vector<GroupEntry>& entries, bool cursor) {
    std::string s;
    Append16(s, 0);
    // Type 1 is for icons and 2 for cursors. Each entry below takes 14 bytes and ends with the
    // resource id of its image rather than a file offset.
    Append16(s, cursor ? 2 : 1);
    Append16(s, static_cast<uint32_t>(entries.size()));
    for (const GroupEntry& e : entries) {
        if (cursor) {
            Append16(s, e.size);
            Append16(s, e.size * 2);
        } else {
            // Icon entries store width and height in one byte each, with 256 written as 0; cursor
            // entries instead hold a 16-bit width and a doubled height.
            s += static_cast<char>(e.size >= 256 ? 0 : e.size);
            s += static_cast<char>(e.size >= 256 ? 0 : e.size);
            s += '\0';
            s += '\0';
        }
        Append16(s, 1);
        Append16(s, e.bitCount);
        Append32(s, e.bytes);
        Append16(s, e.id);
    }
    return s;
}

std::string CursorImage(uint32_t size, uint16_t hotX, uint16_t hotY) {
    std::string s;
    // The hotspot precedes the image, whose pixels are opaque black.
    Append16(s, hotX);
    Append16(s, hotY);
    return s + IconImage(size, 0xFF000000);
}

std::string BitmapData(uint32_t width, uint32_t height, uint32_t rgb) {
    std::string s;
    // Rows of 24-bit pixels are padded to 4 bytes: width 4 gives 12 and width 5 gives 16.
    const uint32_t stride = (width * 3 + 3) & ~3u;
    Append32(s, 40);
    Append32(s, width);
    Append32(s, height);
    Append16(s, 1);
    Append16(s, 24);
    Append32(s, 0);
    Append32(s, stride * height);
    for (int i = 0; i < 4; ++i) Append32(s, 0);
    for (uint32_t y = 0; y < height; ++y) {
        std::string row;
        for (uint32_t x = 0; x < width; ++x) {
            // Each pixel is written from the low byte of rgb first, so 0x00FF8000 becomes 00 80
            // FF.
            row += static_cast<char>(rgb & 0xFF);
            row += static_cast<char>((rgb >> 8) & 0xFF);
            row += static_cast<char>((rgb >> 16) & 0xFF);
        }
        row.resize(stride, '\0');
        s += row;
    }
    return s;
}

std::string StringBlock(const std::vector<std::string>& strings) {
    std::string s;
    // Always writes 16 length-prefixed entries; missing strings and empty ones both get a zero
    // length and no characters.
    for (size_t i = 0; i < 16; ++i) {
        const std::string text = i < strings.size() ? strings[i] : std::string();
        Append16(s, static_cast<uint32_t>(text.size()));
        s += Utf16(text, false);
    }
    return s;
}

std::vector<Resource> SampleResources() {
    const std::string icon16 = IconImage(16, 0xFF2060C0);
    const std::string icon32 = IconImage(32, 0xFFC04020);
    const std::string cursor = CursorImage(32, 3, 5);
    // The icon group entries name icons 1 and 2 and cursor 7 from this same list, with byte counts
    // taken from the same strings.
    return {
        {16, 1, 0x0409,
         VersionInfoData(1, 2, 3, 4, "040904B0",
                         {{"CompanyName", "Vantle Sample Co."},
                          {"FileDescription", "Sample program"},
                          {"FileVersion", "1.2.3.4"},
                          {"InternalName", "sample"},
                          {"LegalCopyright", "(C) Vantle"},
                          {"OriginalFilename", "sample.exe"},
                          {"ProductName", "Vantle Sample"},
                          {"ProductVersion", "1.2"}})},
        {16, 1, 0x0804, VersionInfoData(1, 2, 3, 5, "080404B0", {{"ProductName", "Sample CN"}}, 0x04B00804)},
        {24, 1, 0x0409, kSampleManifest},
        {3, 1, 0x0409, icon16},
        {3, 2, 0x0409, icon32},
        {14, 101, 0x0409,
         IconGroupData({{16, 32, static_cast<uint32_t>(icon16.size()), 1}, {32, 32, static_cast<uint32_t>(icon32.size()), 2}})},
        {1, 7, 0x0409, cursor},
        {12, 102, 0x0409, IconGroupData({{32, 32, static_cast<uint32_t>(cursor.size()), 7}}, true)},
        {2, 103, 0x0409, BitmapData(4, 3, 0x00FF8000)},
        {6, 7, 0x0804, StringBlock({"zero", "", "two"})},
        {5, "ABOUTBOX", 0x0409, std::string("\x01\x00\xFF\xFF" "dialog bytes", 16)},
        {"MYDATA", "CONFIG", 0u, "key=value"},
    };
}

PeBuilder SampleResourceImage(ResourceLayout* layout) {
    PeBuilder pe = PeBuilder::Pe32();
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020}, std::string(0x10, '\xC3'));
    ResourceLayout l = AddResourceSection(pe, SampleResources(), 0x3000, 0x800);
    if (layout) *layout = l;
    return pe;
}

// The section list is collected first because ReadResourceTree takes it.
ResourcesOf::ResourcesOf(const std::vector<uint8_t>& bytes) : file(ImageFile::FromBytes(bytes)) {
    CollectSectionList(&file, sections);
    tree = ReadResourceTree(file, sections);
}

std::string ResourcesOf::TreeText() const {
    struct Sink : TextSink {
        std::string text;
        void Write(std::string_view piece) override { text += piece; }
    } sink;
    WriteResourceTree(tree, file, sink);
    return sink.text;
}

uint32_t ResourcesOf::Leaf(const std::string& type, const std::string& name, const std::string& language) const {
    return FindLeaf(tree, file, type, name, language);
}

// `leaf` is an index into tree.nodes, as Leaf returns it.
std::vector<uint8_t> ResourcesOf::Data(uint32_t leaf) const { return ReadLeafData(tree.nodes[leaf], file); }

PeBuilder ManyResourcesImage(uint32_t count) {
    const std::vector<Resource> sample = SampleResources();
    std::vector<Resource> resources = {sample[0], sample[2], sample[3], sample[4], sample[5]};
    const std::string block = StringBlock({"Open", "Save", "Close", "Exit"});
    // The list starts with five sample resources, so a count of 5 or less adds none. Every tenth
    // resource (i = 9, 19, ...) is a named type-10 one. The others are string blocks named i / 2 +
    // 1 in alternating languages, so i = 0 and 1 both give name 1, in 0x0409 and 0x0804.
    for (uint32_t i = 0; resources.size() < count; ++i) {
        if (i % 10 == 9) resources.push_back({10, ("ITEM" + std::to_string(i)).c_str(), 0x0409, "binary data"});
        else resources.push_back({6, i / 2 + 1, i % 2 == 0 ? 0x0409u : 0x0804u, block});
    }
    PeBuilder pe = PeBuilder::Pe32();
    pe.FileCharacteristics(0x2102);
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020}, std::string(0x10, '\xC3'));
    AddResourceSection(pe, resources, 0x3000, 0x800);
    return pe;
}

}  // namespace vantle::test

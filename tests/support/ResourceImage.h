#pragma once
// A resource section written into a PeBuilder image, and the resources it holds (version
// information, icons, cursors, bitmaps, string tables), for tests, benchmarks and screenshots.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/image/SectionList.h"
#include "core/resources/ResourceTree.h"
#include "support/PeBuilder.h"

namespace vantle::test {

// A resource type, name or language: a number, or a name (ASCII, written as UTF-16).
struct ResId {
    ResId(uint32_t number) : id(number) {}  // NOLINT: ids are written as numbers
    ResId(const char* text) : named(true), name(text) {}  // NOLINT
    bool named = false;
    uint32_t id = 0;
    std::string name;
};

struct Resource {
    ResId type;
    ResId name;
    ResId language;
    std::string data;
    uint32_t codePage = 0;
};

// Where AddResourceSection put the parts, as file offsets.
struct ResourceLayout {
    uint32_t root = 0;                        // the root directory
    std::vector<uint32_t> dataEntries;        // per resource, in the order given
    std::vector<uint32_t> data;               // per resource
    uint32_t sectionRaw = 0;
    uint32_t sectionRva = 0;
};

// The bytes of a resource section at `rva`: the directories (types, names and languages in the
// order first given, named entries before numbered ones), the name strings, the data entries, the
// data. `layout` receives the offsets inside the section.
std::string ResourceSectionBytes(const std::vector<Resource>& resources, uint32_t rva, ResourceLayout* layout = nullptr);

// Adds a ".rsrc" section at `rva` / file offset `raw` holding the resources, and points data
// directory entry 2 at it.
ResourceLayout AddResourceSection(PeBuilder& pe, const std::vector<Resource>& resources, uint32_t rva = 0x3000,
                                  uint32_t raw = 0x800);

// One version information block: key, value (raw bytes), type (1 text, 0 binary), children.
struct VersionBlock {
    std::string key;
    std::string value;
    uint16_t type = 1;
    std::vector<VersionBlock> children;
    uint16_t valueLength = 0xFFFF;  // as written; 0xFFFF: worked out from the value
};
std::string VersionBlockBytes(const VersionBlock& block);

// UTF-16LE of ASCII text, with its terminating zero when `terminated`.
std::string Utf16(const std::string& ascii, bool terminated = true);

// VS_VERSIONINFO with a fixed part (versions a.b.c.d), one string table and a translation.
std::string VersionInfoData(uint16_t a, uint16_t b, uint16_t c, uint16_t d, const std::string& tableKey,
                            const std::vector<std::pair<std::string, std::string>>& strings,
                            uint32_t translation = 0x04B00409);

// A 32-bit DIB icon image of `size` × `size` pixels in one colour (header, pixels, mask).
std::string IconImage(uint32_t size, uint32_t argb);
// An icon group directory: the members' width (0 for 256), bit depth, size and id.
struct GroupEntry {
    uint32_t size;
    uint16_t bitCount;
    uint32_t bytes;
    uint16_t id;
};
std::string IconGroupData(const std::vector<GroupEntry>& entries, bool cursor = false);
// An RT_CURSOR: hot spot, then a DIB.
std::string CursorImage(uint32_t size, uint16_t hotX, uint16_t hotY);
// An RT_BITMAP: a 24-bit DIB of `width` × `height` pixels in one colour.
std::string BitmapData(uint32_t width, uint32_t height, uint32_t rgb);
// An RT_STRING block of up to 16 strings (ASCII).
std::string StringBlock(const std::vector<std::string>& strings);

// Every kind of resource the viewer knows, numbered and named, in two languages: version
// information (0409 and 0804), a manifest, an icon group of two icons (16 and 32 pixels), a cursor
// group, a bitmap, a string table block, a dialog (shown as bytes) and a named type "MYDATA".
std::vector<Resource> SampleResources();
inline constexpr const char* kSampleManifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
    "  <assemblyIdentity name=\"Vantle.Sample\" version=\"1.2.3.4\"/>\n"
    "</assembly>\n";
// A PE32 image with a code section and the sample resources.
PeBuilder SampleResourceImage(ResourceLayout* layout = nullptr);

// An image's resource tree as the program reads it (over the section list its report leaves).
struct ResourcesOf {
    explicit ResourcesOf(const std::vector<uint8_t>& bytes);
    // The tree as `vantle-cli resources` writes it ("\r\n" line ends).
    std::string TreeText() const;
    // The leaf FindLeaf finds for the names as the tree shows them.
    uint32_t Leaf(const std::string& type, const std::string& name, const std::string& language = "") const;
    std::vector<uint8_t> Data(uint32_t leaf) const;

    ImageFile file;
    SectionList sections;
    ResourceTree tree;
};

// A DLL of `count` resources (at least 6): the sample's version information, manifest and icon
// group with its icons, then string table blocks in two languages and named binary data, as a
// large localised DLL holds them.
PeBuilder ManyResourcesImage(uint32_t count);

}  // namespace vantle::test

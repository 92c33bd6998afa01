#pragma once
// The data directory as the loader reads it, for every view of a directory beyond the headers
// (exports, delay imports, resources, relocations, TLS, load configuration, exceptions, CLR, the
// certificate table, the security features, the hashes and the JSON of them):
// - the optional header's layout is the one its Magic names (0x20B: PE32+, any other: PE32),
//   whatever Machine says;
// - only the first NumberOfRvaAndSizes entries exist, at most 16. The bytes where the others
//   would stand belong to whatever follows the header (often the section table) and are no
//   directory: such an entry reads as absent, with the reason kBeyondCountText.
// The structure report, the data directory editor and the import, bound import and debug viewers
// show every entry in the layout Machine names instead (ReadDataDirectoryEntry, ImageReader).

#include <cstdint>
#include <string>

#include "core/image/ImageFile.h"

namespace vantle {

// Why a view has no directory when its entry lies at or past NumberOfRvaAndSizes.
inline constexpr const char kBeyondCountText[] = "(*数据目录项超出 NumberOfRvaAndSizes)";

// The note of a directory found by its address whose Size is 0 (the loader reads it all the same).
inline constexpr const char kZeroSizeText[] = "(*数据目录项的 Size 为 0)";

// The optional header's layout as the loader takes it.
struct LoaderLayout {
    uint64_t optionalHeader = 0;       // file offset of the optional header (e_lfanew + 0x18)
    uint16_t machine = 0;              // the file header's Machine
    uint16_t magic = 0;                // the optional header's Magic
    bool is64 = false;                 // Magic 0x20B
    uint32_t numberOfRvaAndSizes = 0;  // as the header holds it
    unsigned directoryCount = 0;       // the entries that exist: NumberOfRvaAndSizes, at most 16

    // Machine names the other layout (IsMachine64): the header report and the editors, which
    // go by Machine, show this image in the other layout.
    bool MachineDisagrees() const;
    // File offset of data directory entry `index` in this layout.
    uint64_t DirectoryEntryOffset(unsigned index) const;
    // Whether entry `index` exists: it lies below the count.
    bool HasEntry(unsigned index) const { return index < directoryCount; }
};

LoaderLayout ReadLoaderLayout(const ImageFile& file);

// One data directory entry as the loader reads it. An entry beyond the count reads as 0, 0.
struct LoaderDirectory {
    unsigned index = 0;
    uint32_t virtualAddress = 0;
    uint32_t size = 0;
    bool beyondCount = false;
    bool layoutMismatch = false;  // Machine and Magic name different layouts
    uint16_t machine = 0;
    uint16_t magic = 0;

    // The export and TLS directories are found by their address alone: the loader never looks
    // at their Size (images with Size 0 run). Every other directory of a view beyond the
    // headers is there when its Size is not 0.
    bool FoundByAddress() const;
    // Whether a view reads it (before its address is translated).
    bool Used() const { return FoundByAddress() ? virtualAddress != 0 : size != 0; }
    // A directory used by its address alone whose Size is 0: the views note it (kZeroSizeText).
    bool ZeroSize() const { return FoundByAddress() && virtualAddress != 0 && size == 0; }
};

LoaderDirectory ReadLoaderDirectory(const ImageFile& file, const LoaderLayout& layout, unsigned index);
LoaderDirectory ReadLoaderDirectory(const ImageFile& file, unsigned index);

// What a view of the directory adds to its status line: "  " and kBeyondCountText for an entry
// beyond the count, "  " and kZeroSizeText for a directory used with Size 0, "  " and the
// disagreement of Machine and Magic when they name different layouts (LayoutMismatchText);
// empty otherwise.
std::string DirectoryNotes(const LoaderDirectory& directory);
// "  " and the disagreement when Machine and Magic name different layouts, else empty.
std::string LayoutNote(const LoaderDirectory& directory);
// "(*Machine 014C 为 32 位，Magic 020B 为 PE32+：按 Magic 读取)".
std::string LayoutMismatchText(uint16_t machine, uint16_t magic);

// ImageBase in full (8 bytes in the PE32+ layout, 4 in PE32), in the layout Magic names.
uint64_t ReadLoaderImageBase(const ImageFile& file, const LoaderLayout& layout);
uint64_t ReadLoaderImageBase(const ImageFile& file);

}  // namespace vantle

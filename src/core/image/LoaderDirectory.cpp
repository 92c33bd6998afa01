/*
 * Reads the data directory the way the loader does. ReadLoaderLayout takes the layout from Magic
 * and caps the entry count at 16. ReadLoaderDirectory then reads one entry in that layout, or
 * marks it beyondCount without reading when it lies past the count. A caller that looks up several
 * entries can read the layout once and pass it in, while the one-argument overloads reread the
 * header on each call. The note builders turn a directory's flags into the text a view appends to
 * its status line.
 */
#include "core/image/LoaderDirectory.h"

#include <algorithm>

#include "core/image/ImageReader.h"
#include "core/image/OptionalHeader.h"
#include "core/image/TextFormat.h"

namespace vantle {

namespace {

constexpr uint16_t kMagicPe32Plus = 0x20B;

}  // namespace

bool LoaderLayout::MachineDisagrees() const { return IsMachine64(machine) != is64; }

uint64_t LoaderLayout::DirectoryEntryOffset(unsigned index) const {
    const size_t start = is64 ? OptionalHeader64::kDataDirectoryOffset : OptionalHeader32::kDataDirectoryOffset;
    // Example: a PE32+ optional header at 0x98 puts entry 5 at 0x98 + 0x70 + 40 = 0x130.
    return optionalHeader + start + uint64_t{8} * index;
}

LoaderLayout ReadLoaderLayout(const ImageFile& file) {
    LoaderLayout layout;
    const uint64_t nt = GetNtHeadersOffset(file);
    layout.optionalHeader = nt + 0x18;
    layout.machine = file.Read16(nt + 0x04);
    layout.magic = file.Read16(layout.optionalHeader);
    layout.is64 = layout.magic == kMagicPe32Plus;
    // NumberOfRvaAndSizes stands just before the directory.
    layout.numberOfRvaAndSizes = file.Read32(layout.DirectoryEntryOffset(0) - 4);
    // Example: a count of 0x10000 gives 16 entries, while a count of 6 leaves entries 6 to 15
    // absent.
    layout.directoryCount = static_cast<unsigned>(std::min<uint32_t>(layout.numberOfRvaAndSizes, kDataDirectoryCount));
    return layout;
}

bool LoaderDirectory::FoundByAddress() const { return index == kExportDirectory || index == kTlsDirectory; }

LoaderDirectory ReadLoaderDirectory(const ImageFile& file, const LoaderLayout& layout, unsigned index) {
    LoaderDirectory directory;
    directory.index = index;
    directory.machine = layout.machine;
    directory.magic = layout.magic;
    // Machine, Magic and the mismatch flag are filled in even for an absent entry, so the notes
    // can still name both layouts.
    directory.layoutMismatch = layout.MachineDisagrees();
    if (!layout.HasEntry(index)) {
        directory.beyondCount = true;
        return directory;
    }
    const uint64_t at = layout.DirectoryEntryOffset(index);
    directory.virtualAddress = file.Read32(at);
    directory.size = file.Read32(at + 4);
    return directory;
}

LoaderDirectory ReadLoaderDirectory(const ImageFile& file, unsigned index) {
    return ReadLoaderDirectory(file, ReadLoaderLayout(file), index);
}

std::string LayoutMismatchText(uint16_t machine, uint16_t magic) {
    // The bitness given for Machine comes from IsMachine64, and the layout name comes from the
    // same 0x20B test ReadLoaderLayout uses.
    return Format("(*Machine %04X 为 %d 位，Magic %04X 为 %s：按 Magic 读取)", machine, IsMachine64(machine) ? 64 : 32,
                  magic, magic == kMagicPe32Plus ? "PE32+" : "PE32");
}

std::string LayoutNote(const LoaderDirectory& directory) {
    if (!directory.layoutMismatch) return {};
    return "  " + LayoutMismatchText(directory.machine, directory.magic);
}

std::string DirectoryNotes(const LoaderDirectory& directory) {
    std::string notes;
    // An entry beyond the count has address 0, so it never also gets the zero-size note. The notes
    // keep the order count, size, then layout.
    if (directory.beyondCount) {
        notes += "  ";
        notes += kBeyondCountText;
    }
    if (directory.ZeroSize()) {
        notes += "  ";
        notes += kZeroSizeText;
    }
    return notes + LayoutNote(directory);
}

uint64_t ReadLoaderImageBase(const ImageFile& file, const LoaderLayout& layout) {
    // ImageBase: 8 bytes at 0x18 of PE32+, 4 bytes at 0x1C of PE32.
    if (layout.is64) return file.ReadLE(layout.optionalHeader + 0x18, 8);
    return file.Read32(layout.optionalHeader + 0x1C);
}

uint64_t ReadLoaderImageBase(const ImageFile& file) { return ReadLoaderImageBase(file, ReadLoaderLayout(file)); }

}  // namespace vantle

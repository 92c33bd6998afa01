/*
 * Copies the optional header into a zero-filled record of one layout and reads data directory
 * entries from that copy. ReadDataDirectoryEntry picks the layout from Machine's bitness and
 * rereads the whole header for each entry. It reads all sixteen slots, whatever
 * NumberOfRvaAndSizes holds.
 */
#include "core/image/OptionalHeader.h"

#include <algorithm>

namespace vantle {

namespace {

template <typename Header>
Header ReadOptionalHeader(const ImageFile& file) {
    Header header;
    // The file supplies at most the readable part; the rest of the record stays 0.
    size_t readable = std::min<size_t>(GetReadableOptionalHeaderSize(file), Header::kSize);
    // A short copy is not an error. Example: when only 0xB8 bytes of a 64-bit header are readable,
    // the directory at 0x70 gets 0x48 bytes, so entries 0 to 8 come from the file and entries 9 to
    // 15 read as 0.
    file.ReadAt(uint64_t{GetNtHeadersOffset(file)} + 0x18, header.bytes, readable);
    return header;
}

template <typename Header>
DataDirectoryEntry DirectoryEntry(const Header& header, unsigned index) {
    // Rejecting the index here keeps `at` inside the record for the two field reads.
    if (index >= kDataDirectoryCount) return {};
    size_t at = Header::kDataDirectoryOffset + size_t{8} * index;
    return {header.Field32(at), header.Field32(at + 4)};
}

template <typename Header>
DataDirectoryArray DirectoryEntries(const Header& header) {
    DataDirectoryArray entries;
    for (unsigned i = 0; i < kDataDirectoryCount; ++i) entries[i] = DirectoryEntry(header, i);
    return entries;
}

}  // namespace

DataDirectoryEntry OptionalHeader32::DataDirectory(unsigned index) const { return DirectoryEntry(*this, index); }
DataDirectoryArray OptionalHeader32::DataDirectories() const { return DirectoryEntries(*this); }
DataDirectoryEntry OptionalHeader64::DataDirectory(unsigned index) const { return DirectoryEntry(*this, index); }
DataDirectoryArray OptionalHeader64::DataDirectories() const { return DirectoryEntries(*this); }

OptionalHeader32 ReadOptionalHeader32(const ImageFile& file) { return ReadOptionalHeader<OptionalHeader32>(file); }
OptionalHeader64 ReadOptionalHeader64(const ImageFile& file) { return ReadOptionalHeader<OptionalHeader64>(file); }

DataDirectoryEntry ReadDataDirectoryEntry(const ImageFile& file, unsigned index) {
    // Any Machine outside IsMachine64's list, 0 included, takes the 32-bit layout.
    if (GetImageBitness(file) == 32) return ReadOptionalHeader32(file).DataDirectory(index);
    return ReadOptionalHeader64(file).DataDirectory(index);
}

}  // namespace vantle

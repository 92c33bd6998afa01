#include "core/image/DirectoryLocator.h"

#include "core/image/OptionalHeader.h"

namespace vantle {

namespace {

// A directory measured in bytes: absent when its Size is 0, out of the file when its address
// cannot be translated.
uint32_t LocateSizedDirectory(const ImageFile& file, const SectionList& sections, unsigned index,
                              uint32_t& size) {
    DataDirectoryEntry entry = ReadDataDirectoryEntry(file, index);
    size = entry.size;
    if (entry.size == 0) return 0;
    uint32_t offset = RvaToRaw(entry.virtualAddress, sections, file).value;
    if (offset == kOutOfImage) size = 0;
    return offset;
}

// A directory of descriptors up to an end descriptor: Size / the descriptor size of them, at
// least 1, and none when the address cannot be translated.
uint32_t LocateDescriptorTable(const ImageFile& file, const SectionList& sections, const DataDirectoryEntry& entry,
                               uint32_t descriptorSize, uint32_t& count) {
    count = entry.size / descriptorSize;
    if (count == 0) count = 1;
    uint32_t offset = RvaToRaw(entry.virtualAddress, sections, file).value;
    if (offset == kOutOfImage) count = 0;
    return offset;
}

}  // namespace

uint32_t DirectoryLocator::LocateImportTable(const ImageFile& file, const SectionList& sections,
                                             uint32_t& count) const {
    return LocateDescriptorTable(file, sections, ReadDataDirectoryEntry(file, kImportDirectory), kImportDescriptorSize,
                                 count);
}

uint32_t DirectoryLocator::LocateDelayImportTable(const ImageFile& file, const SectionList& sections,
                                                  const LoaderDirectory& entry, uint32_t& count) const {
    if (entry.beyondCount) {
        count = 0;
        return 0;
    }
    return LocateDescriptorTable(file, sections, {entry.virtualAddress, entry.size}, kDelayDescriptorSize, count);
}

uint32_t DirectoryLocator::LocateDebugDirectory(const ImageFile& file, const SectionList& sections,
                                                uint32_t& size) const {
    return LocateSizedDirectory(file, sections, kDebugDirectory, size);
}

uint32_t DirectoryLocator::LocateBoundImportTable(const ImageFile& file, const SectionList& sections,
                                                  uint32_t& size) const {
    return LocateSizedDirectory(file, sections, kBoundImportDirectory, size);
}

}  // namespace vantle

#pragma once
// Where the import, delay import, debug and bound-import directories lie in the file: the data
// directory entry of the optional header, its address translated to a file offset through the
// section list. The viewers take offset 0, or a count or size of 0, as "no such directory".

#include <cstdint>

#include "core/image/ImageFile.h"
#include "core/image/LoaderDirectory.h"
#include "core/image/SectionList.h"

namespace vantle {

class DirectoryLocator {
public:
    static constexpr uint32_t kImportDescriptorSize = 20;
    static constexpr uint32_t kDelayDescriptorSize = 32;

    // File offset of the import directory (kOutOfImage when its address lies outside the file);
    // `count` receives the number of import descriptors: Size / 20, at least 1, and 0 when the
    // address cannot be translated.
    uint32_t LocateImportTable(const ImageFile& file, const SectionList& sections, uint32_t& count) const;
    // The same for the delay-load import directory and its 32-byte descriptors, from its entry
    // as the loader reads it (ReadLoaderDirectory: none beyond NumberOfRvaAndSizes).
    uint32_t LocateDelayImportTable(const ImageFile& file, const SectionList& sections, const LoaderDirectory& entry,
                                    uint32_t& count) const;
    // File offset of the debug directory; `size` receives its Size in bytes. A Size of 0 gives
    // offset 0; an address that cannot be translated gives kOutOfImage and size 0.
    uint32_t LocateDebugDirectory(const ImageFile& file, const SectionList& sections, uint32_t& size) const;
    // The same for the bound import directory.
    uint32_t LocateBoundImportTable(const ImageFile& file, const SectionList& sections, uint32_t& size) const;
};

}  // namespace vantle

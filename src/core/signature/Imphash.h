#pragma once
// The import hash: MD5 of the imported names in import-table order, each "dll.function" in lower
// case, joined by commas. The DLL's extension is dropped when it is .dll, .ocx or .sys; a
// function imported by ordinal is named from the known ordinal tables of ws2_32.dll,
// wsock32.dll and oleaut32.dll, else "ord" and the ordinal in decimal.

#include <string>
#include <string_view>
#include <vector>

#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"

namespace vantle {

struct ImportHash {
    bool hasImports = false;  // the image has an import directory with descriptors
    std::string md5;          // empty without imports
    bool beyondCount = false;  // the import directory's entry lies beyond NumberOfRvaAndSizes
};

ImportHash ComputeImphash(const ImageFile& file, const SectionList& sections);

// The name the import hash gives an import by ordinal from `dll` (its name as the import
// table spells it).
std::string OrdinalImportName(std::string_view dll, uint16_t ordinal);

}  // namespace vantle

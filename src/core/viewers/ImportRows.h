#pragma once
// The import table viewer's two lists: the import descriptors, and the entries of one
// descriptor's Original First Thunk or First Thunk array.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/image/SectionList.h"
#include "core/image/ValueFormat.h"
#include "core/viewers/DescriptorWalk.h"
#include "core/viewers/FileSnapshot.h"
#include "core/viewers/RowTable.h"
#include "core/viewers/ThunkRows.h"
#include "core/viewers/ViewerFile.h"

namespace vantle {

class AddressTranslator;

// One IMAGE_IMPORT_DESCRIPTOR, with the file offset its Name translates to.
struct ImportDescriptor {
    uint32_t originalFirstThunk = 0;
    uint32_t timeDateStamp = 0;
    uint32_t forwarderChain = 0;
    uint32_t name = 0;
    uint32_t firstThunk = 0;
    uint32_t nameOffset = kOutOfImage;  // kOutOfImage when Name cannot be translated
};

// DLL Name, Original First Thunk, Time/Date Stamp, Forwarder Chain, Name(RVA), First Thunk.
class ImportDescriptorRows : public DescriptorRows<ImportDescriptor> {
public:
    using DescriptorRows::DescriptorRows;
    std::span<const ColumnSpec> Columns() const override;
    void AppendCell(std::string& out, size_t row, size_t column) const override;
};

struct ImportDescriptorListing {
    ImportDescriptorRows rows;
    std::string status;              // "[导入表]数目：N"
    bool firstThunkChecked = false;  // a listed descriptor has no Original First Thunk
};

// The descriptor list after a load: the descriptors of the import directory up to the first
// with a zero Name, the count its Size covers, or the end of the file (bytes past the end read
// as zero). No file, a file that cannot be opened or is not a PE image, or an import directory
// that is absent or cannot be translated: no rows and "[导入表]数目：0".
// `translator` (over `sections` and the open file) is made here when not given.
ImportDescriptorListing ListImportDescriptors(const ViewerFile& file, const SectionList& sections,
                                              const AddressTranslator* translator = nullptr);

enum class ThunkArray { OriginalFirstThunk, FirstThunk };

// The entries of `descriptor`'s chosen array, up to its first zero entry or the end of the file.
// An array whose RVA cannot be translated lists nothing. `translator` as above.
// With `readNamesFromFile`, the rows hold nothing per row: they read each entry and its name from
// the open file when their texts are made, so they must not outlive the file, nor `sections` and
// `translator` (the command-line tool prints them before it closes the file).
ThunkListing ListThunks(const ViewerFile& file, const SectionList& sections, const ImportDescriptor& descriptor,
                        ThunkArray array, const AddressTranslator* translator = nullptr,
                        bool readNamesFromFile = false);

}  // namespace vantle

#pragma once
// The delay import viewer's two lists: the delay-load descriptors, and the entries of one
// descriptor's import name table.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/image/LoaderDirectory.h"
#include "core/image/SectionList.h"
#include "core/viewers/DescriptorWalk.h"
#include "core/viewers/FileSnapshot.h"
#include "core/viewers/RowTable.h"
#include "core/viewers/ThunkRows.h"
#include "core/viewers/ViewerFile.h"

namespace vantle {

class AddressTranslator;

// One IMAGE_DELAYLOAD_DESCRIPTOR as the file holds it, with the file offset of its DLL name.
struct DelayDescriptor {
    uint32_t attributes = 0;
    uint32_t dllNameRva = 0;
    uint32_t moduleHandleRva = 0;
    uint32_t importAddressTableRva = 0;
    uint32_t importNameTableRva = 0;
    uint32_t boundImportAddressTableRva = 0;
    uint32_t unloadInformationTableRva = 0;
    uint32_t timeDateStamp = 0;
    uint32_t nameOffset = kOutOfImage;  // kOutOfImage when the name cannot be translated

    // Bit 0 of Attributes set: the fields are RVAs. Clear (old linkers): virtual addresses.
    bool HoldsRvas() const { return (attributes & 1) != 0; }
};

// DLL Name, Attributes, DllNameRVA, ModuleHandleRVA, ImportAddressTableRVA, ImportNameTableRVA,
// BoundImportAddressTableRVA, UnloadInformationTableRVA, TimeDateStamp: the fields as the file
// holds them.
class DelayDescriptorRows : public DescriptorRows<DelayDescriptor> {
public:
    using DescriptorRows::DescriptorRows;
    std::span<const ColumnSpec> Columns() const override;
    void AppendCell(std::string& out, size_t row, size_t column) const override;
};

struct DelayDescriptorListing {
    DelayDescriptorRows rows;
    std::string status;     // "[延迟导入表]数目：N", and the notes of DirectoryNotes
    uint64_t imageBase = 0;  // what a descriptor holding virtual addresses has to lose
    LoaderDirectory directory;  // the data directory entry as the loader reads it
};

// The descriptors of the delay import directory up to the first whose DllNameRVA is 0 (the
// loader's end), the count its Size covers (Size / 32, at least 1), or the end of the file
// (bytes past it read as zero). No file, a file that cannot be opened or is not a PE image, or a
// directory that is absent or cannot be translated: no rows and "[延迟导入表]数目：0".
// `translator` (over `sections` and the open file) is made here when not given.
DelayDescriptorListing ListDelayDescriptors(const ViewerFile& file, const SectionList& sections,
                                            const AddressTranslator* translator = nullptr);

// The entries of `descriptor`'s import name table, as ListThunkArray gives them. A descriptor
// that holds virtual addresses has `imageBase` taken from the table's address and from every
// entry's before they are translated, and "  (VA)" stands behind the count. A table address of 0
// gives "  (*不存在[Import Name Table]索引)".
ThunkListing ListDelayThunks(const ViewerFile& file, const SectionList& sections, const DelayDescriptor& descriptor,
                             uint64_t imageBase, const AddressTranslator* translator = nullptr,
                             bool readNamesFromFile = false);

}  // namespace vantle

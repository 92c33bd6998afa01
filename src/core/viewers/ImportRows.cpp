/*
 * Builds the import viewer's two lists from the open image. ListImportDescriptors finds the import
 * directory and walks its 20-byte descriptors with kImportFormat and an address translator. It
 * then moves the descriptors, and the FileSnapshot it gave the walk, into ImportDescriptorRows,
 * whose cells are formatted only when asked for. ListThunks takes the RVA of one descriptor's
 * chosen array and passes it to ListThunkArray, or reports why there is none.
 */
#include "core/viewers/ImportRows.h"

#include <array>
#include <optional>

#include "core/image/AddressTranslator.h"
#include "core/image/DirectoryLocator.h"
#include "core/image/ImageReader.h"
#include "core/image/LittleEndian.h"
#include "core/image/TextFormat.h"
#include "core/image/ValueFormat.h"

namespace vantle {

namespace {

constexpr ColumnSpec kDescriptorColumns[] = {
    {"DLL Name", 105},       {"Original First Thunk", 135}, {"Time/Date Stamp", 105},
    {"Forwarder Chain", 105}, {"Name(RVA)", 90},            {"First Thunk", 90},
};

// IMAGE_IMPORT_DESCRIPTOR: 20 bytes, the list ends at a zero Name.
constexpr DescriptorFormat<ImportDescriptor, DirectoryLocator::kImportDescriptorSize> kImportFormat{
    [](const uint8_t* bytes) {
        // Each field is a little-endian 32-bit value at offsets 0, 4, 8, 12 and 16. nameOffset
        // keeps its default kOutOfImage here.
        ImportDescriptor d;
        d.originalFirstThunk = Le32(&bytes[0]);
        d.timeDateStamp = Le32(&bytes[4]);
        d.forwarderChain = Le32(&bytes[8]);
        d.name = Le32(&bytes[12]);
        d.firstThunk = Le32(&bytes[16]);
        return d;
    },
    &ImportDescriptor::name,
    [](const ImportDescriptor& d, uint64_t) { return d.name; },
};

}  // namespace

std::span<const ColumnSpec> ImportDescriptorRows::Columns() const { return kDescriptorColumns; }

void ImportDescriptorRows::AppendCell(std::string& out, size_t row, size_t column) const {
    const ImportDescriptor& d = Row(row);
    switch (column) {
        // Column 0 is the DLL name text that the base rows give. The other columns are the raw
        // fields as eight hex digits, so a Name of 0x2040 shows as 00002040.
        case 0: out += NameText(row); break;
        case 1: AppendHex(out, d.originalFirstThunk, 8); break;
        case 2: AppendHex(out, d.timeDateStamp, 8); break;
        case 3: AppendHex(out, d.forwarderChain, 8); break;
        case 4: AppendHex(out, d.name, 8); break;
        case 5: AppendHex(out, d.firstThunk, 8); break;
        default: break;
    }
}

ImportDescriptorListing ListImportDescriptors(const ViewerFile& source, const SectionList& sections,
                                              const AddressTranslator* translator) {
    ImportDescriptorListing listing;
    // This is set before any early return, so every path that lists nothing still reports a count
    // of 0.
    listing.status = "[导入表]数目：0";
    const ImageFile* file = source.Image();
    if (file == nullptr || !IsPeFile(*file)) return listing;
    uint32_t count = 0;
    const uint32_t table = DirectoryLocator().LocateImportTable(*file, sections, count);
    // A zero location or a zero count means there is no usable import directory, so the empty
    // listing stands.
    if (table == 0 || count == 0) return listing;

    std::optional<AddressTranslator> own;
    // The optional keeps a translator made here alive until the walk ends. The rows keep the
    // snapshot, not the translator.
    if (translator == nullptr) translator = &own.emplace(sections, *file);
    FileSnapshot names(*file);
    std::vector<ImportDescriptor> rows = WalkDescriptors(*file, table, count, kImportFormat, *translator, names);
    // The flag is set if any walked descriptor lacks an Original First Thunk.
    for (const ImportDescriptor& d : rows)
        if (d.originalFirstThunk == 0) listing.firstThunkChecked = true;
    listing.status = Format("[导入表]数目：%zu", rows.size());
    listing.rows = ImportDescriptorRows(std::move(rows), std::move(names));
    return listing;
}

ThunkListing ListThunks(const ViewerFile& source, const SectionList& sections, const ImportDescriptor& descriptor,
                        ThunkArray array, const AddressTranslator* translator, bool readNamesFromFile) {
    ThunkListing listing;
    // This is checked before Image() so that an unreadable file gets the read-failed suffix. A
    // missing image or a non-PE image returns with an empty suffix.
    if (source.State() == FileState::CannotOpen) return UnreadableThunks();
    const ImageFile* file = source.Image();
    if (file == nullptr || !IsPeFile(*file)) return listing;
    uint32_t arrayRva = 0;
    if (array == ThunkArray::OriginalFirstThunk) {
        arrayRva = descriptor.originalFirstThunk;
        if (arrayRva == 0) {
            listing.statusSuffix = "  (*不存在[Original First Thunk]索引)";
            listing.anomaly = "no_original_first_thunk";
            return listing;
        }
    } else {
        arrayRva = descriptor.firstThunk;
        if (arrayRva == 0) {
            listing.statusSuffix = "  (*不存在[First Thunk]索引)";
            listing.anomaly = "no_first_thunk";
            return listing;
        }
    }
    // The name bias is 0 because import arrays hold RVAs. Entries are 8 bytes wide for a 64-bit
    // image, else 4.
    return ListThunkArray(*file, sections, arrayRva, 0, GetImageBitness(*file) == 64, translator, readNamesFromFile);
}

}  // namespace vantle

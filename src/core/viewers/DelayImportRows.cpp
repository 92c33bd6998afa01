/*
 * Lists the delay import descriptors of a PE file and, for a chosen descriptor, the thunks of its
 * import name table. ListDelayDescriptors reads the loader directory, locates the table and walks
 * it with WalkDescriptors and kDelayFormat. kDelayFormat says how to parse a 32-byte descriptor,
 * which field ends the list, and how to turn the name field into an RVA. ListDelayThunks takes the
 * image base that this listing found, so it can turn old-form virtual addresses into RVAs before
 * ListThunkArray reads the thunks.
 */
#include "core/viewers/DelayImportRows.h"

#include <array>
#include <optional>

#include "core/image/AddressTranslator.h"
#include "core/image/DirectoryLocator.h"
#include "core/image/ImageReader.h"
#include "core/image/LittleEndian.h"
#include "core/image/LoaderDirectory.h"
#include "core/image/OptionalHeader.h"
#include "core/image/TextFormat.h"
#include "core/image/ValueFormat.h"

namespace vantle {

namespace {

constexpr ColumnSpec kDescriptorColumns[] = {
    {"DLL Name", 105},
    {"Attributes", 75},
    {"DllNameRVA", 85},
    {"ModuleHandleRVA", 110},
    {"ImportAddressTableRVA", 150},
    {"ImportNameTableRVA", 135},
    {"BoundImportAddressTableRVA", 185},
    {"UnloadInformationTableRVA", 175},
    {"TimeDateStamp", 100},
};

// The fields of IMAGE_DELAYLOAD_DESCRIPTOR (32 bytes).
DelayDescriptor ParseDelayDescriptor(const uint8_t* bytes) {
    DelayDescriptor d;
    // Each field is a little-endian 32-bit value, at successive 4-byte offsets.
    d.attributes = Le32(&bytes[0]);
    d.dllNameRva = Le32(&bytes[4]);
    d.moduleHandleRva = Le32(&bytes[8]);
    d.importAddressTableRva = Le32(&bytes[12]);
    d.importNameTableRva = Le32(&bytes[16]);
    d.boundImportAddressTableRva = Le32(&bytes[20]);
    d.unloadInformationTableRva = Le32(&bytes[24]);
    d.timeDateStamp = Le32(&bytes[28]);
    return d;
}

// The list ends at a zero DllNameRVA; a descriptor of the old form holds the name's virtual
// address, from which the image base is taken.
constexpr DescriptorFormat<DelayDescriptor, DirectoryLocator::kDelayDescriptorSize> kDelayFormat{
    ParseDelayDescriptor,
    &DelayDescriptor::dllNameRva,
    [](const DelayDescriptor& d, uint64_t imageBase) {
        // For an old-form descriptor, the name's virtual address minus the low 32 bits of the
        // image base gives the RVA; 0x00403000 with base 0x00400000 gives 0x3000.
        return d.HoldsRvas() ? d.dllNameRva : d.dllNameRva - static_cast<uint32_t>(imageBase);
    },
};

}  // namespace

std::span<const ColumnSpec> DelayDescriptorRows::Columns() const { return kDescriptorColumns; }

void DelayDescriptorRows::AppendCell(std::string& out, size_t row, size_t column) const {
    const DelayDescriptor& d = Row(row);
    switch (column) {
        case 0: out += NameText(row); break;
        case 1: AppendHex(out, d.attributes, 8); break;
        case 2: AppendHex(out, d.dllNameRva, 8); break;
        case 3: AppendHex(out, d.moduleHandleRva, 8); break;
        case 4: AppendHex(out, d.importAddressTableRva, 8); break;
        case 5: AppendHex(out, d.importNameTableRva, 8); break;
        case 6: AppendHex(out, d.boundImportAddressTableRva, 8); break;
        case 7: AppendHex(out, d.unloadInformationTableRva, 8); break;
        case 8: AppendHex(out, d.timeDateStamp, 8); break;
        default: break;
    }
}

DelayDescriptorListing ListDelayDescriptors(const ViewerFile& source, const SectionList& sections,
                                            const AddressTranslator* translator) {
    DelayDescriptorListing listing;
    listing.status = "[延迟导入表]数目：0";
    const ImageFile* file = source.Image();
    if (file == nullptr || !IsPeFile(*file)) return listing;
    const LoaderLayout layout = ReadLoaderLayout(*file);
    listing.directory = ReadLoaderDirectory(*file, layout, kDelayImportDirectory);
    // The notes are kept apart so they can be appended again after the count text is rebuilt.
    const std::string notes = DirectoryNotes(listing.directory);
    listing.status += notes;
    uint32_t count = 0;
    const uint32_t table = DirectoryLocator().LocateDelayImportTable(*file, sections, listing.directory, count);
    // An early return here still carries the directory and its notes in the listing.
    if (table == 0 || count == 0) return listing;

    std::optional<AddressTranslator> own;
    // With no translator given, one is built from the sections and the file. It lives in `own`
    // until the function returns, which outlasts its use by WalkDescriptors.
    if (translator == nullptr) translator = &own.emplace(sections, *file);
    // The image base is read before the walk, because kDelayFormat needs it to turn old-form name
    // addresses into RVAs.
    listing.imageBase = ReadLoaderImageBase(*file, layout);
    FileSnapshot names(*file);
    std::vector<DelayDescriptor> rows =
        WalkDescriptors(*file, table, count, kDelayFormat, *translator, names, listing.imageBase);
    listing.status = Format("[延迟导入表]数目：%zu", rows.size()) + notes;
    listing.rows = DelayDescriptorRows(std::move(rows), std::move(names));
    return listing;
}

ThunkListing ListDelayThunks(const ViewerFile& source, const SectionList& sections, const DelayDescriptor& descriptor,
                             uint64_t imageBase, const AddressTranslator* translator, bool readNamesFromFile) {
    ThunkListing listing;
    // A file that cannot be opened is reported through UnreadableThunks before any other check,
    // even before a missing import name table.
    if (source.State() == FileState::CannotOpen) return UnreadableThunks();
    const ImageFile* file = source.Image();
    if (file == nullptr || !IsPeFile(*file)) return listing;
    if (descriptor.importNameTableRva == 0) {
        listing.statusSuffix = "  (*不存在[Import Name Table]索引)";
        listing.anomaly = "no_import_name_table";
        return listing;
    }
    // Old-form descriptors hold virtual addresses, so the image base is subtracted from the name
    // table's address. It is also passed on to ListThunkArray as the bias for the thunks.
    const uint64_t bias = descriptor.HoldsRvas() ? 0 : imageBase;
    listing = ListThunkArray(*file, sections, static_cast<uint32_t>(descriptor.importNameTableRva - bias), bias,
                             ReadLoaderLayout(*file).is64, translator, readNamesFromFile);
    // Old-form listings get "  (VA)" appended after any suffix that ListThunkArray set.
    if (!descriptor.HoldsRvas()) listing.statusSuffix += "  (VA)";
    return listing;
}

}  // namespace vantle

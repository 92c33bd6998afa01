// The JSON form of the section, import, bound import, export and delay import viewers: their rows as the lists hold
// them, the lower list of each descriptor nested in its row. Rows are written as they are read,
// so a list of a million entries passes through the writer's block, not through memory.

#include <string>

#include "core/image/ImageReader.h"
#include "core/image/ValueFormat.h"
#include "core/json/JsonViews.h"
#include "core/report/SectionFlags.h"
#include "core/viewers/BoundImportRows.h"
#include "core/viewers/DelayImportRows.h"
#include "core/viewers/ExportRows.h"
#include "core/viewers/ImportRows.h"
#include "core/viewers/SectionTableRows.h"

namespace vantle {

namespace {

// The section flags that are single bits (the alignment field is written as "alignment").
constexpr size_t CountSectionBitFlags() {
    // Counts the flags with no bit in the alignment mask, so the array below gets its size at
    // compile time.
    size_t n = 0;
    for (const SectionFlag& f : kSectionFlags)
        if ((f.value & kSectionAlignMask) == 0) ++n;
    return n;
}

constexpr auto MakeSectionBitFlags() {
    // Both passes use the same test, so n ends equal to the array size. The list keeps
    // kSectionFlags' order and holds only single-bit flags.
    std::array<JsonFlag, CountSectionBitFlags()> flags{};
    size_t n = 0;
    for (const SectionFlag& f : kSectionFlags)
        if ((f.value & kSectionAlignMask) == 0) flags[n++] = {f.value, f.name};
    return flags;
}

constexpr auto kSectionBitFlags = MakeSectionBitFlags();

// "name" (and "name_hex") of a name read by the lists, with its marks as anomalies.
void NameMembers(JsonWriter& w, const RawName& name, const std::string& where, JsonAnomalies& anomalies) {
    // A read that stopped early and an unusual character are marked separately, so both anomalies
    // can appear for one name.
    w.FileTextMember("name", name.bytes);
    if (name.readFailed) anomalies.Add(where + ".name", "name_truncated");
    if (name.abnormal) anomalies.Add(where + ".name", "name_abnormal_character");
}

// `array` names the array the rows come from ("FirstThunk", "OriginalFirstThunk", "ImportNameTable").
// A descriptor's name, and the file offset of its name (null, and an anomaly at `nameField`,
// when the name's RVA lies outside the image).
void DescriptorNameMembers(JsonWriter& w, const RawName& name, uint32_t nameOffset, const std::string& where,
                           std::string_view nameField, JsonAnomalies& anomalies) {
    // A kOutOfImage offset means the name's RVA did not translate. The key stays, with null, so
    // every row has name_file_offset. The anomaly points at the RVA field given in nameField (Name
    // or DllNameRVA), not at the name.
    NameMembers(w, name, where, anomalies);
    if (nameOffset == kOutOfImage) {
        w.NullMember("name_file_offset");
        anomalies.Add(where + "." + std::string(nameField), "rva_untranslatable");
    } else {
        w.Member("name_file_offset", nameOffset);
    }
}

// `budget` is shared by every descriptor of one view and drops by one for each row written. Once
// it reaches zero, later lists still write their object and count but no rows.
void WriteThunks(JsonWriter& w, const ThunkListing& listing, std::string_view array, const std::string& where,
                 uint64_t& budget, JsonAnomalies& anomalies) {
    const ThunkRows& rows = listing.rows;
    w.StartObject();
    w.Member("array", array);
    // The full row count, even when the budget stops the listing early, so a reader can compare it
    // with the rows written.
    w.Member("count", static_cast<uint64_t>(rows.RowCount()));
    if (listing.anomaly != nullptr) anomalies.Add(where, listing.anomaly);
    w.Key("rows");
    w.StartArray();
    size_t r = 0;
    // For example, budget 3 and two lists of 2 rows: the first writes 2 (budget 1), the second
    // writes 1 and stops with r = 1.
    for (const size_t n = rows.RowCount(); r < n && budget > 0; ++r, --budget) {
        const ThunkRows::Entry e = rows.Row(r);
        JsonRow row(w);
        row.Member("rva", rows.EntryRva(r));
        row.Member("file_offset", rows.EntryOffset(r));
        row.Member("value", e.value);
        switch (e.kind) {
            case ThunkRows::Kind::Ordinal:
                row.Member("kind", "ordinal");
                // Only the low 16 bits hold the ordinal. For example, value 0x800001F4 gives
                // ordinal 500.
                row.Member("ordinal", static_cast<uint32_t>(e.value & 0xFFFF));
                break;
            case ThunkRows::Kind::NotNameRva:
                row.Member("kind", "not_name_rva");
                break;
            case ThunkRows::Kind::Name: {
                // The buffer is handed to ReadHintName, and the row's members are written within
                // this case, while the buffer is in scope.
                char copy[ThunkRows::kMaxName];
                const ThunkRows::HintName entry = rows.ReadHintName(e, copy);
                row.Member("kind", "name");
                row.Member("hint_name_file_offset", e.block);
                row.Member("hint", entry.hint);
                row.FileTextMember("name", entry.name);
                break;
            }
            case ThunkRows::Kind::NameUnreadable:
                row.Member("kind", "name_unreadable");
                anomalies.Add(JsonWhere(where + ".rows", r), "rva_untranslatable");
                break;
        }
        row.End();
    }
    w.EndArray();
    // r falls short of RowCount only when the budget ran out, which marks the whole list.
    if (r < rows.RowCount()) anomalies.Add(where, "rows_not_listed");
    w.EndObject();
}

}  // namespace

// Lists every section record with the header's count and table offset beside it. An abnormal
// section table is reported once at "rows" and does not stop the listing.
void WriteSectionsJson(JsonWriter& w, const JsonViewContext& context) {
    const SectionListing listing = ListSections(ViewerFile::Over(context.file), context.sections);
    JsonAnomalies anomalies;
    if (!context.sections.SectionTableValid()) anomalies.Add("rows", "section_table_abnormal");
    w.StartObject();
    w.Member("NumberOfSections", GetNumberOfSections(context.file));
    w.Member("file_offset", GetSectionTableOffset(context.file));
    w.Key("rows");
    w.StartArray();
    for (size_t r = 0; r < listing.rows.RowCount(); ++r) {
        const SectionEntry& s = listing.rows.Record(r);
        w.StartObject();
        w.Member("index", static_cast<uint64_t>(r));
        w.FileTextMember("name", SectionNameBytes(s.Name()));
        w.Member("VirtualSize", s.VirtualSize());
        w.Member("VirtualAddress", s.VirtualAddress());
        w.Member("SizeOfRawData", s.SizeOfRawData());
        w.Member("PointerToRawData", s.PointerToRawData());
        w.Member("PointerToRelocations", s.PointerToRelocations());
        w.Member("PointerToLinenumbers", s.PointerToLinenumbers());
        w.Member("NumberOfRelocations", s.NumberOfRelocations());
        w.Member("NumberOfLinenumbers", s.NumberOfLinenumbers());
        // Only single-bit flags are named here. The alignment field is written on its own as a
        // byte count.
        w.FlagsMember("Characteristics", s.Characteristics(), kSectionBitFlags);
        // The alignment field: 1 << (n - 1) bytes for n from 1 to 14, nothing for 0, 15 reserved.
        if (const auto bytes = AlignmentBytes(s.Characteristics())) w.Member("alignment", *bytes);
        else w.NullMember("alignment");
        w.EndObject();
    }
    w.EndArray();
    anomalies.Write(w);
    w.EndObject();
}

// Writes each import descriptor's fields and thunks. When options.descriptor is set, only that
// descriptor is written, keeping its table index.
void WriteImportsJson(JsonWriter& w, const JsonViewContext& context) {
    const ViewerFile source = ViewerFile::Over(context.file);
    const ImportDescriptorListing descriptors = ListImportDescriptors(source, context.sections, &context.translator);
    // The array the viewer shows after its load, unless one is chosen.
    ThunkArray array = descriptors.firstThunkChecked ? ThunkArray::FirstThunk : ThunkArray::OriginalFirstThunk;
    // An explicit thunkArray option overrides the default choice.
    if (context.options.thunkArray) array = *context.options.thunkArray;
    // The thunk rows of all descriptors together: real arrays lie apart in the file, so they
    // cannot hold more entries than the file has room for; descriptors of a hostile file that
    // share one long array are listed up to that many.
    uint64_t budget = context.file.Size() / 4 + 65536;

    JsonAnomalies anomalies;
    w.StartObject();
    w.Key("rows");
    w.StartArray();
    for (size_t r = 0; r < descriptors.rows.RowCount(); ++r) {
        // Skipped descriptors write nothing, not even an empty object. The descriptor that is
        // written keeps its table index.
        if (context.options.descriptor && *context.options.descriptor != r) continue;
        const ImportDescriptor& d = descriptors.rows.Row(r);
        const std::string where = JsonWhere("rows", r);
        w.StartObject();
        w.Member("index", static_cast<uint64_t>(r));
        DescriptorNameMembers(w, descriptors.rows.Name(r), d.nameOffset, where, "Name", anomalies);
        w.Member("OriginalFirstThunk", d.originalFirstThunk);
        w.StampMember("TimeDateStamp", d.timeDateStamp);
        w.Member("ForwarderChain", d.forwarderChain);
        w.Member("Name", d.name);
        w.Member("FirstThunk", d.firstThunk);
        w.Key("thunks");
        const ThunkListing thunks = ListThunks(source, context.sections, d, array, &context.translator, true);
        // The label follows the array the thunks were listed from.
        WriteThunks(w, thunks, array == ThunkArray::FirstThunk ? "FirstThunk" : "OriginalFirstThunk",
                    where + ".thunks", budget, anomalies);
        w.EndObject();
    }
    w.EndArray();
    anomalies.Write(w);
    w.EndObject();
}

// In the bound import table each descriptor is followed by its forwarder records, so the writer
// walks the table to find where each descriptor's forwarders start.
void WriteBoundImportsJson(JsonWriter& w, const JsonViewContext& context) {
    const BoundImportListing descriptors = ListBoundImports(ViewerFile::Over(context.file), context.sections);
    const BoundImportRows& rows = descriptors.rows;
    JsonAnomalies anomalies;
    // Descriptors and forwarders share one record layout. The last field is written as
    // NumberOfModuleForwarderRefs for a descriptor and as Reserved for a forwarder.
    auto record = [&](const BoundImportRows& list, size_t r, const std::string& where, bool descriptor) {
        const BoundRecord& b = list.Row(r);
        NameMembers(w, list.Name(r), where, anomalies);
        w.StampMember("TimeDateStamp", b.timeDateStamp);
        w.Member("OffsetModuleName", b.offsetModuleName);
        w.Member(descriptor ? "NumberOfModuleForwarderRefs" : "Reserved", b.last);
    };
    w.StartObject();
    w.Key("rows");
    w.StartArray();
    // Each descriptor's forwarder records follow it; the walk keeps where the next ones start.
    uint64_t next = uint64_t{rows.TableOffset()} + kBoundRecordSize;
    for (size_t r = 0; r < rows.RowCount(); ++r) {
        const BoundRecord& d = rows.Row(r);
        const uint64_t at = next;
        // The position advances before the descriptor filter, so skipped descriptors still move
        // it. Skipping first would misplace every later descriptor's forwarders. The sum is 64-bit
        // so that large counts do not wrap.
        next += kBoundRecordSize * (uint64_t{d.last} + 1);
        if (context.options.descriptor && *context.options.descriptor != r) continue;
        const std::string where = JsonWhere("rows", r);
        w.StartObject();
        w.Member("index", static_cast<uint64_t>(r));
        record(rows, r, where, true);
        const ForwarderListing forwarders = ListForwardersAt(context.file, rows.TableOffset(), at, d.last);
        w.Key("forwarders");
        w.StartObject();
        w.Key("rows");
        w.StartArray();
        for (size_t f = 0; f < forwarders.rows.RowCount(); ++f) {
            w.StartObject();
            // Forwarder places nest inside the descriptor's, so a forwarder's name anomalies point
            // at its own row.
            record(forwarders.rows, f, where + JsonWhere(".forwarders.rows", f), false);
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
        w.EndObject();
    }
    w.EndArray();
    anomalies.Write(w);
    w.EndObject();
}

void WriteExportsJson(JsonWriter& w, const JsonViewContext& context) {
    const ExportListing listing = ListExports(ViewerFile::Over(context.file), context.sections, &context.translator);
    const ExportRows& rows = listing.rows;
    // A zero directory offset means no export directory. Then no directory fields are written,
    // only the loader directory members and rows.
    const bool present = listing.directoryOffset != 0;
    JsonAnomalies anomalies;
    w.StartObject();
    w.Member("present", present);
    LoaderDirectoryMembers(w, listing.entry, anomalies);
    if (present) {
        // IMAGE_EXPORT_DIRECTORY's fields in file order, the DLL name after Name.
        static constexpr std::string_view kFields[] = {
            "Characteristics", "TimeDateStamp", "MajorVersion", "MinorVersion", "Name", "Base",
            "NumberOfFunctions", "NumberOfNames", "AddressOfFunctions", "AddressOfNames", "AddressOfNameOrdinals",
        };
        // Ties the names to the values array, so adding a field on one side only fails to compile.
        static_assert(std::size(kFields) == std::tuple_size_v<decltype(listing.values)>);
        w.Member("file_offset", listing.directoryOffset);
        for (size_t i = 0; i < std::size(kFields); ++i) {
            if (kFields[i] == "TimeDateStamp") w.StampMember(kFields[i], listing.values[i]);
            else w.Member(kFields[i], listing.values[i]);
            if (kFields[i] != "Name") continue;
            // Right after the Name field, its RVA is translated and the DLL name is read at that
            // file offset. An untranslatable RVA gives a null dll_name and an anomaly at Name.
            const uint32_t at = context.translator.RvaToRawOffset(listing.values[i]);
            if (at == kOutOfImage) {
                w.NullMember("dll_name");
                anomalies.Add("Name", "rva_untranslatable");
            } else {
                const RawName name = ReadRawNameFrom(context.file, at);
                w.FileTextMember("dll_name", name.bytes);
                if (name.readFailed) anomalies.Add("dll_name", "name_truncated");
                if (name.abnormal) anomalies.Add("dll_name", "name_abnormal_character");
            }
        }
    }
    if (listing.truncated) anomalies.Add("rows", "table_truncated");
    if (listing.unsorted) anomalies.Add("rows", "names_unsorted");
    w.Key("rows");
    w.StartArray();
    // Base biases the ordinals. For example, Base 1 and index 0 give ordinal 1.
    const uint64_t base = rows.TableOf().base;
    // One buffer serves every row's name and forwarder. Each text is written before the next read
    // into it.
    char copy[kMaxExportName];
    for (size_t r = 0; r < rows.RowCount(); ++r) {
        const ExportRows::Entry& e = rows.Row(r);
        w.StartObject();
        // The position in the address table, and the ordinal the loader and the list count (biased
        // by Base).
        w.Member("index", e.index);
        w.Member("ordinal", base + e.index);
        // Rows without an address entry get null rva and file_offset. An RVA that does not
        // translate nulls only file_offset and adds an anomaly at the row's rva.
        if (rows.HasEntry(r)) {
            w.Member("rva", e.rva);
            if (e.raw == kOutOfImage) {
                w.NullMember("file_offset");
                anomalies.Add(JsonWhere("rows", r) + ".rva", "rva_untranslatable");
            } else {
                w.Member("file_offset", e.raw);
            }
        } else {
            w.NullMember("rva");
            w.NullMember("file_offset");
        }
        // kNoName marks an export with no name entry, so name_index and name are both null.
        if (e.nameIndex == ExportRows::kNoName) {
            w.NullMember("name_index");
            w.NullMember("name");
        } else {
            w.Member("name_index", e.nameIndex);
            if (e.nameOffset == kOutOfImage) {
                w.NullMember("name");
                anomalies.Add(JsonWhere("rows", r) + ".name", "rva_untranslatable");
            } else {
                w.FileTextMember("name", rows.NameBytes(r, copy));
            }
        }
        // Checked before IsForwarded. An index at or past functionCount gives a null forwarder and
        // an ordinal_out_of_range anomaly.
        if (e.index >= rows.TableOf().functionCount) {
            w.NullMember("forwarder");
            anomalies.Add(JsonWhere("rows", r), "ordinal_out_of_range");
        } else if (rows.IsForwarded(r)) {
            // A forwarded entry whose RVA did not translate has no file text to read, so its
            // forwarder is null.
            if (e.raw == kOutOfImage) w.NullMember("forwarder");
            else w.FileTextMember("forwarder", rows.ForwarderBytes(r, copy));
        } else {
            w.NullMember("forwarder");
        }
        w.EndObject();
    }
    w.EndArray();
    anomalies.Write(w);
    w.EndObject();
}

// Same shape as the import view, with the delay directory members first. Each descriptor's thunks
// always come from the import name table.
void WriteDelayImportsJson(JsonWriter& w, const JsonViewContext& context) {
    const ViewerFile source = ViewerFile::Over(context.file);
    const DelayDescriptorListing descriptors = ListDelayDescriptors(source, context.sections, &context.translator);
    // As for the import list: the rows of all import name tables together are bounded by the file.
    uint64_t budget = context.file.Size() / 4 + 65536;
    JsonAnomalies anomalies;
    w.StartObject();
    LoaderDirectoryMembers(w, descriptors.directory, anomalies);
    w.Key("rows");
    w.StartArray();
    for (size_t r = 0; r < descriptors.rows.RowCount(); ++r) {
        if (context.options.descriptor && *context.options.descriptor != r) continue;
        const DelayDescriptor& d = descriptors.rows.Row(r);
        const std::string where = JsonWhere("rows", r);
        w.StartObject();
        w.Member("index", static_cast<uint64_t>(r));
        DescriptorNameMembers(w, descriptors.rows.Name(r), d.nameOffset, where, "DllNameRVA", anomalies);
        // Bit 0 clear: the addresses are virtual addresses (old linkers), not RVAs.
        w.Member("holds_rvas", d.HoldsRvas());
        w.Member("Attributes", d.attributes);
        w.Member("DllNameRVA", d.dllNameRva);
        w.Member("ModuleHandleRVA", d.moduleHandleRva);
        w.Member("ImportAddressTableRVA", d.importAddressTableRva);
        w.Member("ImportNameTableRVA", d.importNameTableRva);
        w.Member("BoundImportAddressTableRVA", d.boundImportAddressTableRva);
        w.Member("UnloadInformationTableRVA", d.unloadInformationTableRva);
        w.StampMember("TimeDateStamp", d.timeDateStamp);
        w.Key("thunks");
        const ThunkListing thunks =
            ListDelayThunks(source, context.sections, d, descriptors.imageBase, &context.translator, true);
        WriteThunks(w, thunks, "ImportNameTable", where + ".thunks", budget, anomalies);
        w.EndObject();
    }
    w.EndArray();
    anomalies.Write(w);
    w.EndObject();
}

}  // namespace vantle

// The JSON form of the views of what the loader reads beyond the headers: the base relocations,
// the TLS directory, the load configuration and the security features. Each is written from the
// page or rows its window and command show, field values from the bytes those read.

#include <array>
#include <string>

#include "core/json/JsonViews.h"
#include "core/loader/LayoutPage.h"
#include "core/loader/LoadConfig.h"
#include "core/loader/LoaderFields.h"
#include "core/loader/LoaderImage.h"
#include "core/loader/Mitigations.h"
#include "core/loader/RelocationRows.h"
#include "core/loader/TlsDirectory.h"

namespace vantle {

namespace {

// Copies the shared guard-flag table into JsonFlag entries, keeping its order, so the `_flags`
// names come out in that table's order; a flag is named when all of its bits are set.
constexpr auto MakeGuardFlags() {
    std::array<JsonFlag, std::size(kGuardFlags)> flags{};
    for (size_t i = 0; i < flags.size(); ++i) flags[i] = {kGuardFlags[i].bit, kGuardFlags[i].name};
    return flags;
}
// A constexpr variable, so the copy is made at compile time, and each FlagsMember call takes a
// span over this one array.
constexpr auto kGuardJsonFlags = MakeGuardFlags();

// "file_offset" of a place: null (and an anomaly) when the file does not hold it.
void OffsetMember(JsonWriter& w, std::string_view key, uint32_t offset, const std::string& where,
                  JsonAnomalies& anomalies) {
    // kOutOfImage is the value the offset takes when the file holds no byte for the place; the
    // member is then null and the anomaly is recorded under `where`.
    if (offset == kOutOfImage) {
        w.NullMember(key);
        anomalies.Add(where, "rva_untranslatable");
    } else {
        w.Member(key, offset);
    }
}

// The fields of a loader structure that `covered` bytes hold, each under its name.
template <size_t N>
void LayoutMembers(JsonWriter& w, const std::array<LayoutField, N>& fields, bool is64, unsigned covered,
                   const uint8_t* bytes) {
    // Fields are written in the array's order, each at its 32-bit or 64-bit place as the image's
    // width chooses.
    for (const LayoutField& f : fields) {
        const LayoutPlace& place = is64 ? f.place64 : f.place32;
        // Skips a field this width lacks (width 0) or one that is not wholly inside the covered
        // bytes. For example, covered 0x40 and a field at 0x3C of width 8 end at 0x44 and are left
        // out, not read half.
        if (place.width == 0 || unsigned{place.offset} + place.width > covered) continue;
        const uint64_t value = LayoutValue(f, is64, bytes);
        // Two fields take the shared forms: the stamp gets its `_utc` text from the low 32 bits,
        // and GuardFlags gets the names of its flags; every other field is a plain integer.
        if (f.name == "TimeDateStamp") w.StampMember(f.name, static_cast<uint32_t>(value));
        else if (f.name == "GuardFlags") w.FlagsMember(f.name, value, kGuardJsonFlags);
        else w.Member(f.name, value);
    }
}

// Gives each guard table a fixed key, used both in the `tables` notes and in the `rows`, so the
// two can be matched.
const char* GuardTableKey(GuardTable table) {
    switch (table) {
        case GuardTable::SafeSeh: return "safeseh";
        case GuardTable::CfFunctions: return "cfg_functions";
        case GuardTable::CfIatEntries: return "cfg_iat_entries";
        case GuardTable::CfLongJumps: return "cfg_long_jumps";
        case GuardTable::EhContinuations: return "eh_continuations";
    }
    // Reached only for a value that none of the five cases names.
    return "";
}

}  // namespace

// Writes the directory members, then one row per relocation block with its entries nested inside,
// then the anomalies.
void WriteRelocationsJson(JsonWriter& w, const JsonViewContext& context) {
    const RelocationListing listing =
        ListRelocations(ViewerFile::Over(context.file), context.sections, &context.translator, true);
    JsonAnomalies anomalies;
    w.StartObject();
    LoaderDirectoryMembers(w, listing.directory, anomalies);
    w.Key("rows");
    w.StartArray();
    // With no table the `rows` array stays empty, and no block anomaly is added.
    if (const RelocationTable* table = listing.table.get()) {
        for (size_t b = 0; b < table->blocks.size(); ++b) {
            // With a descriptor option only that block is written, and it keeps its own index, not
            // 0.
            if (context.options.descriptor && *context.options.descriptor != b) continue;
            const RelocationBlock& block = table->blocks[b];
            const std::string where = JsonWhere("rows", b);
            w.StartObject();
            w.Member("index", static_cast<uint64_t>(b));
            w.Member("file_offset", block.offset);
            w.Member("VirtualAddress", block.pageRva);
            w.Member("SizeOfBlock", block.sizeOfBlock);
            // The section is found by translating the block's page RVA.
            w.Member("section", std::string_view(context.translator.RvaToRaw(block.pageRva).label));
            w.Key("entries");
            w.StartObject();
            w.Member("count", block.entryCount);
            w.Key("rows");
            w.StartArray();
            // The entries of all blocks lie in one flat array, and this block's run starts at
            // firstEntry; it is widened to size_t before `i` is added.
            for (uint32_t i = 0; i < block.entryCount; ++i) {
                const uint16_t word = table->entries[size_t{block.firstEntry} + i];
                // The top 4 bits of each word are the type and the low 12 bits are the offset in
                // the page. For example, word 0xA123 on page 0x5000 gives type 10, offset 0x123
                // and rva 0x5123.
                const unsigned type = word >> 12;
                const uint32_t offset = word & 0x0FFFu;
                const uint32_t rva = block.pageRva + offset;
                w.StartObject();
                w.Member("type", type);
                w.Member("type_name", std::string_view(RelocationTypeName(type, table->machine)));
                w.Member("offset", offset);
                w.Member("rva", rva);
                const std::string entryWhere = where + JsonWhere(".entries.rows", i);
                // The place's file offset: null where the file does not hold it ("超出范围").
                const uint32_t place = context.translator.RvaToRawOffset(rva);
                // Unlike OffsetMember, a place the file does not hold adds no anomaly here.
                if (place == kOutOfImage) w.NullMember("file_offset");
                else w.Member("file_offset", place);
                // Only a target read as a value writes a number; any other state writes null, and
                // a failed read also records `read_failed` at the entry's path.
                const RelocationTarget target = ReadRelocationTarget(*table, rva, type);
                w.Key("target");
                if (target.state == RelocationTarget::State::Value) w.Uint(target.value);
                else w.Null();
                if (target.state == RelocationTarget::State::ReadFailed) anomalies.Add(entryWhere, "read_failed");
                w.EndObject();
            }
            w.EndArray();
            w.EndObject();
            w.EndObject();
        }
        // Recorded once under `rows` after the loop, even when the descriptor option limits the
        // rows.
        if (table->abnormal) anomalies.Add("rows", "relocation_block_abnormal");
    }
    w.EndArray();
    anomalies.Write(w);
    w.EndObject();
}

// Writes `present`, the directory members, the structure's fields and alignment when present, then
// one row per callback.
void WriteTlsJson(JsonWriter& w, const JsonViewContext& context) {
    const TlsPage page = TlsDirectoryViewer(ViewerFile::Over(context.file), context.sections, &context.translator);
    JsonAnomalies anomalies;
    w.StartObject();
    w.Member("present", page.present);
    LoaderDirectoryMembers(w, page.directory, anomalies);
    if (page.present) {
        w.Member("file_offset", page.offset);
        w.Member("layout", page.is64 ? "IMAGE_TLS_DIRECTORY64" : "IMAGE_TLS_DIRECTORY32");
        // Covered is the whole structure size for the width, so every field of the chosen layout
        // is offered.
        LayoutMembers(w, kTlsDirectoryFields, page.is64, page.is64 ? kTlsDirectorySize64 : kTlsDirectorySize32,
                      page.bytes.data());
        // The alignment field of Characteristics (bits 20 to 23), in bytes; null when absent.
        const uint64_t characteristics =
            LayoutValue(kTlsDirectoryFields[kTlsCharacteristicsRow], page.is64, page.bytes.data());
        if (const auto bytes = AlignmentBytes(static_cast<uint32_t>(characteristics))) w.Member("alignment", *bytes);
        else w.NullMember("alignment");
    }
    // The page's own anomaly is placed under `rows` when the directory is present, and under
    // `file_offset` otherwise.
    if (page.anomaly != nullptr) anomalies.Add(page.present ? "rows" : "file_offset", page.anomaly);
    w.Key("rows");
    w.StartArray();
    for (size_t r = 0; r < page.callbacks.RowCount(); ++r) {
        const TlsCallbackRows::Callback& c = page.callbacks.Row(r);
        w.StartObject();
        w.Member("index", static_cast<uint64_t>(r));
        w.Member("va", c.va);
        // A callback whose VA has no RVA gets null for both members and `va_untranslatable`. One
        // with an RVA that the file does not hold gets its null and anomaly from OffsetMember.
        if (c.rvaValue) {
            w.Member("rva", *c.rvaValue);
            OffsetMember(w, "file_offset", c.offsetValue, JsonWhere("rows", r), anomalies);
        } else {
            w.NullMember("rva");
            w.NullMember("file_offset");
            anomalies.Add(JsonWhere("rows", r), "va_untranslatable");
        }
        w.Member("section", std::string_view(c.section));
        w.EndObject();
    }
    w.EndArray();
    anomalies.Write(w);
    w.EndObject();
}

// Writes the directory members and, when present, the fields that Size covers, the guard-table
// notes, and then one row per table entry listed.
void WriteLoadConfigJson(JsonWriter& w, const JsonViewContext& context) {
    const LoadConfigPage page = LoadConfigViewer(ViewerFile::Over(context.file), context.sections, &context.translator);
    JsonAnomalies anomalies;
    w.StartObject();
    w.Member("present", page.present);
    LoaderDirectoryMembers(w, page.directory, anomalies);
    // Recorded apart from `present`, which only says whether the structure was read.
    if (page.notInFile) anomalies.Add("present", "directory_not_in_file");
    if (page.present) {
        w.Member("file_offset", page.offset);
        w.Member("layout", page.is64 ? "IMAGE_LOAD_CONFIG_DIRECTORY64" : "IMAGE_LOAD_CONFIG_DIRECTORY32");
        // The fields the structure's Size covers, and how many bytes it claims beyond the known ones.
        LayoutMembers(w, kLoadConfigFields, page.is64, page.covered, page.bytes.data());
        w.Member("unknown_bytes", page.unknownBytes);
        w.Key("tables");
        w.StartArray();
        // Each note pairs a table's declared count with the rows listed for it. A table that
        // cannot be translated is only reported as such, never as truncated as well.
        for (size_t t = 0; t < page.notes.size(); ++t) {
            const LoadConfigPage::TableNote& note = page.notes[t];
            w.StartObject();
            w.Member("table", GuardTableKey(note.table));
            w.Member("count", note.count);
            w.Member("listed", static_cast<uint64_t>(note.listed));
            w.EndObject();
            if (note.untranslatable) anomalies.Add(JsonWhere("tables", t), "rva_untranslatable");
            else if (note.listed < note.count) anomalies.Add(JsonWhere("tables", t), "table_truncated");
        }
        w.EndArray();
    }
    w.Key("rows");
    w.StartArray();
    for (size_t r = 0; r < page.tables.RowCount(); ++r) {
        const GuardTableRows::Entry& e = page.tables.Row(r);
        w.StartObject();
        w.Member("table", GuardTableKey(e.table));
        w.Member("rva", e.rva);
        OffsetMember(w, "file_offset", e.offset, JsonWhere("rows", r), anomalies);
        // `flags` is null for entries that carry no flag byte, so every row has the same members.
        if (e.hasFlags) w.Member("flags", e.flags);
        else w.NullMember("flags");
        w.EndObject();
    }
    w.EndArray();
    anomalies.Write(w);
    w.EndObject();
}

// Writes one row per security feature. This view checks nothing of its own, so its anomalies are
// always empty.
void WriteMitigationsJson(JsonWriter& w, const JsonViewContext& context) {
    const MitigationRows rows = ListMitigations(ViewerFile::Over(context.file), context.sections);
    w.StartObject();
    w.Key("rows");
    w.StartArray();
    for (size_t r = 0; r < rows.RowCount(); ++r) {
        const MitigationRows::Row& row = rows.At(r);
        w.StartObject();
        w.Member("feature", MitigationKey(row.feature));
        w.Member("name", std::string_view(row.name));
        // Maps the shown state text to a stable code: kYes gives "yes", kNo gives "no", and any
        // other text gives "not_applicable"; `state_text` keeps the text as shown.
        w.Member("state", row.state == kYes ? "yes" : row.state == kNo ? "no" : "not_applicable");
        w.Member("state_text", std::string_view(row.state));
        w.Member("evidence", std::string_view(row.evidence));
        w.EndObject();
    }
    w.EndArray();
    // An empty list is written so that this view ends with the same `anomalies` member as the
    // others.
    JsonAnomalies().Write(w);
    w.EndObject();
}

}  // namespace vantle

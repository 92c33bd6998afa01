// The JSON form of the exception directory viewer (exceptions) and the .NET header viewer (clr).

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <utility>

#include "core/clr/ClrRows.h"
#include "core/clr/Metadata.h"
#include "core/exceptions/RuntimeFunctionRows.h"
#include "core/exceptions/UnwindInfo.h"
#include "core/image/ImageReader.h"
#include "core/image/LittleEndian.h"
#include "core/json/JsonViews.h"

namespace vantle {

namespace {

// Maps the table layout to the key written under "layout". Other, and any value outside the
// enumerators, falls through to "other".
const char* LayoutKey(FunctionTableLayout layout) {
    switch (layout) {
        case FunctionTableLayout::X64: return "x64";
        case FunctionTableLayout::Arm: return "arm";
        case FunctionTableLayout::Mips: return "mips";
        case FunctionTableLayout::Other: break;
    }
    return "other";
}


// The flags of IMAGE_COR20_HEADER's Flags by their constants, in the order of their bits.
constexpr auto MakeCorJsonFlags() {
    // The array is sized from kCorFlags at compile time. Sorting by value puts the flags in bit
    // order whatever order kCorFlags lists them in.
    std::array<JsonFlag, std::size(kCorFlags)> flags{};
    for (size_t i = 0; i < flags.size(); ++i) flags[i] = {kCorFlags[i].bit, kCorFlags[i].constant};
    std::sort(flags.begin(), flags.end(), [](const JsonFlag& a, const JsonFlag& b) { return a.value < b.value; });
    return flags;
}
// Built once at compile time and shared by every clr document.
constexpr auto kCorJsonFlags = MakeCorJsonFlags();

// A row's cells as the list's texts, under `keys`.
void CellMembers(JsonWriter& w, const RowTable& rows, size_t row, std::initializer_list<std::pair<size_t, std::string_view>> keys) {
    // One buffer is reused across cells. It is cleared before each one because AppendCell appends,
    // and the member gets only that cell's text.
    std::string cell;
    for (const auto& [column, key] : keys) {
        cell.clear();
        rows.AppendCell(cell, row, column);
        w.Member(key, std::string_view(cell));
    }
}

const char* ArmKindKey(uint32_t unwindWord) {
    // The low two bits of the unwind word pick the kind. All four values of two bits are
    // enumerated, with Reserved reported as "reserved".
    switch (static_cast<ArmUnwindKind>(unwindWord & 3)) {
        case ArmUnwindKind::Record: return "record";
        case ArmUnwindKind::Packed: return "packed";
        case ArmUnwindKind::PackedFragment: return "packed_fragment";
        case ArmUnwindKind::Reserved: break;
    }
    return "reserved";
}

}  // namespace

void WriteExceptionsJson(JsonWriter& w, const JsonViewContext& context) {
    // The listing carries the rows together with flags for problems met while reading the table.
    // Each raised flag becomes one anomaly under "rows", and all of them are written at 503 after
    // the rows.
    const RuntimeFunctionListing listing =
        ListRuntimeFunctions(ViewerFile::Over(context.file), context.sections, &context.translator);
    const RuntimeFunctionRows& rows = listing.rows;
    JsonAnomalies anomalies;
    if (listing.untranslatable) anomalies.Add("rows", "rva_untranslatable");
    if (listing.sizeNotMultiple) anomalies.Add("rows", "directory_size_not_multiple");
    if (listing.truncated) anomalies.Add("rows", "table_truncated");
    w.StartObject();
    LoaderDirectoryMembers(w, listing.directory, anomalies);
    // The layout key follows the file's Machine field, while the per-row members below follow
    // rows.Layout().
    w.Member("layout", LayoutKey(FunctionTableLayoutOf(GetMachine(context.file))));
    // count is the whole table's row count, even when a descriptor restricts the rows written.
    w.Member("count", static_cast<uint64_t>(rows.RowCount()));
    w.Key("rows");
    w.StartArray();
    for (size_t r = 0; r < rows.RowCount(); ++r) {
        // With a descriptor option only that row is written, and its index stays the table index.
        // A descriptor past the last row gives an empty rows array.
        if (context.options.descriptor && *context.options.descriptor != r) continue;
        w.StartObject();
        w.Member("index", static_cast<uint64_t>(r));
        w.Member("file_offset", rows.EntryOffset(r));
        switch (rows.Layout()) {
            case FunctionTableLayout::X64:
                w.Member("BeginAddress", rows.Word(r, 0));
                w.Member("EndAddress", rows.Word(r, 1));
                w.Member("UnwindInfoAddress", rows.Word(r, 2));
                // Null when the function would end before it begins.
                if (rows.Word(r, 1) >= rows.Word(r, 0)) w.Member("size", rows.Word(r, 1) - rows.Word(r, 0));
                else w.NullMember("size");
                break;
            case FunctionTableLayout::Arm:
                w.Member("BeginAddress", rows.Word(r, 0));
                w.Member("UnwindData", rows.Word(r, 1));
                w.Member("unwind_kind", ArmKindKey(rows.Word(r, 1)));
                // A computed length of 0 is written as null.
                if (const uint32_t length = rows.ArmFunctionLength(r); length != 0) w.Member("function_length", length);
                else w.NullMember("function_length");
                break;
            case FunctionTableLayout::Mips:
                w.Member("BeginAddress", rows.Word(r, 0));
                w.Member("EndAddress", rows.Word(r, 1));
                w.Member("ExceptionHandler", rows.Word(r, 2));
                w.Member("HandlerData", rows.Word(r, 3));
                w.Member("PrologEndAddress", rows.Word(r, 4));
                break;
            case FunctionTableLayout::Other:
                // Any other machine has no known field names, so only the first two words are
                // given, in file order.
                w.Key("words");
                w.StartArray();
                w.Uint(rows.Word(r, 0));
                w.Uint(rows.Word(r, 1));
                w.EndArray();
                break;
        }
        const std::string_view section = rows.SectionName(r);
        // A row with no section name gets null rather than an empty string.
        if (section.empty()) w.NullMember("section");
        else w.Member("section", section);
        // One function asked for: its unwind information as the viewer's lines.
        if (context.options.descriptor) {
            const std::string text = UnwindInfoText(context.file, context.translator, GetMachine(context.file), rows, r);
            w.Key("unwind_lines");
            w.StartArray();
            // Splits the unwind text on "\r\n", one string per line; a last line without a line
            // end is kept. "a\r\nb" gives ["a","b"]. For "a\r\n", `at` reaches the text's size
            // after the first line, so no empty string is added.
            for (size_t at = 0; at < text.size();) {
                size_t end = text.find("\r\n", at);
                if (end == std::string::npos) end = text.size();
                w.String(std::string_view(text).substr(at, end - at));
                at = end + 2;
            }
            w.EndArray();
        }
        w.EndObject();
    }
    w.EndArray();
    anomalies.Write(w);
    w.EndObject();
}

void WriteClrJson(JsonWriter& w, const JsonViewContext& context) {
    // The header, metadata and both lists come from one read of the CLR directory.
    const ClrListing clr = ReadClr(ViewerFile::Over(context.file), context.sections, &context.translator);
    JsonAnomalies anomalies;
    w.StartObject();
    // present and the directory members are written first, whether or not a header was found.
    w.Member("present", clr.present);
    LoaderDirectoryMembers(w, clr.directory, anomalies);
    if (clr.present) {
        // An untranslatable header RVA writes a null offset and an anomaly, and none of the
        // header's fields are written.
        if (clr.headerOffset == kOutOfImage) {
            w.NullMember("file_offset");
            anomalies.Add("file_offset", "rva_untranslatable");
        } else {
            w.Member("file_offset", clr.headerOffset);
            // A header shorter than kCorHeaderSize is flagged, but its fields are still written
            // from headerBytes.
            if (clr.headerHeld < kCorHeaderSize) anomalies.Add("cb", "header_truncated");
            const uint8_t* h = clr.headerBytes.data();
            // IMAGE_COR20_HEADER's fields as the viewer shows them; each data directory as
            // {VirtualAddress, Size}; the entry point field under the name its flag gives it.
            const uint32_t flags = Le32(h + kCorFlagsOffset);
            for (const CorField& f : kCorFields) {
                const uint8_t* p = h + f.offset;
                switch (f.kind) {
                    case CorFieldKind::Word: w.Member(f.label, Le16(p)); break;
                    case CorFieldKind::Dword:
                        // The Flags field becomes a flag set. Every other dword goes under the
                        // name CorFieldName chooses for it from the flags.
                        if (f.offset == kCorFlagsOffset) w.FlagsMember(f.label, flags, kCorJsonFlags);
                        else w.Member(CorFieldName(f, flags), Le32(p));
                        break;
                    case CorFieldKind::Directory:
                        w.Key(f.label);
                        w.StartObject();
                        w.Member("VirtualAddress", Le32(p));
                        w.Member("Size", Le32(p + 4));
                        w.EndObject();
                        break;
                }
            }
        }
    }
    w.Key("metadata");
    // metadata is null when none was read; the object is written otherwise, even when the header
    // was not found.
    if (!clr.metadata) {
        w.Null();
    } else {
        const Metadata& m = *clr.metadata;
        // Holding less than the stated size is flagged as truncation. The problem texts themselves
        // are listed at 622, and one anomaly points to them.
        if (clr.metadataHeld < clr.metadataSize) anomalies.Add("metadata", "metadata_truncated");
        if (!m.Problems().empty()) anomalies.Add("metadata.problems", "metadata_abnormal");
        w.StartObject();
        w.Member("file_offset", clr.metadataOffset);
        w.Member("size", clr.metadataSize);
        w.Member("held", clr.metadataHeld);
        w.Member("has_root", m.HasRoot());
        if (m.HasRoot()) {
            w.Member("Signature", m.Signature());
            w.Member("MajorVersion", m.MajorVersion());
            w.Member("MinorVersion", m.MinorVersion());
            w.Member("Length", m.VersionLength());
            w.Member("Version", std::string_view(m.Version()));
            w.Member("Flags", m.Flags());
            w.Member("Streams", m.StreamCount());
            w.Key("streams");
            w.StartArray();
            for (const MetadataStream& stream : m.Streams()) {
                w.StartObject();
                w.Member("name", std::string_view(stream.name));
                w.Member("Offset", stream.offset);
                w.Member("Size", stream.size);
                w.Member("held", stream.held);
                w.EndObject();
            }
            w.EndArray();
        }
        w.Key("tables");
        if (!m.HasTables()) {
            w.Null();
        } else {
            w.StartObject();
            w.Member("MajorVersion", m.TablesMajor());
            w.Member("MinorVersion", m.TablesMinor());
            w.Member("HeapSizes", m.HeapSizes());
            w.Member("Valid", m.Valid());
            w.Member("Sorted", m.Sorted());
            w.Key("rows");
            w.StartArray();
            // Only tables whose bit is set in Valid get an entry. number is that bit index, and a
            // table without a known name gets a null name.
            for (unsigned t = 0; t < kTableSlots; ++t) {
                if (!((m.Valid() >> t) & 1)) continue;
                w.StartObject();
                w.Member("number", t);
                if (const char* name = MetaTableName(t)) w.Member("name", name);
                else w.NullMember("name");
                w.Member("rows", m.RowCount(t));
                w.EndObject();
            }
            w.EndArray();
            w.EndObject();
        }
        // Assembly and module identity are read from the metadata rows, and each is null when its
        // row is missing.
        const ClrIdentity identity = ReadClrIdentity(m);
        w.Key("assembly");
        if (!identity.hasAssembly) {
            w.Null();
        } else {
            w.StartObject();
            w.Member("name", std::string_view(identity.name));
            w.Member("version", std::string_view(identity.version));
            w.Member("culture", std::string_view(identity.culture));
            w.Member("public_key_token", std::string_view(identity.publicKeyToken));
            w.Member("HashAlgId", identity.hashAlgId);
            w.Member("Flags", identity.flags);
            w.EndObject();
        }
        w.Key("module");
        if (!identity.hasModule) {
            w.Null();
        } else {
            w.StartObject();
            w.Member("name", std::string_view(identity.moduleName));
            w.Member("mvid", std::string_view(identity.mvid));
            w.EndObject();
        }
        w.Key("problems");
        w.StartArray();
        for (const std::string& problem : m.Problems()) w.String(problem);
        w.EndArray();
        w.EndObject();
    }
    // The AssemblyRef and TypeDef lists, their cells as the lists show them.
    w.Key("assembly_refs");
    w.StartObject();
    w.Key("rows");
    w.StartArray();
    for (size_t r = 0; r < clr.references.RowCount(); ++r) {
        w.StartObject();
        w.Member("index", static_cast<uint64_t>(r));
        CellMembers(w, clr.references, r, {{0, "name"}, {1, "version"}, {2, "culture"}, {3, "public_key_or_token"}});
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    w.Key("types");
    w.StartObject();
    w.Key("rows");
    w.StartArray();
    for (size_t r = 0; r < clr.types.RowCount(); ++r) {
        // Metadata rows count from 1, so the token is 0x02000000 with the row number: list index 0
        // gives token 0x02000001.
        const auto row = static_cast<uint32_t>(r + 1);
        w.StartObject();
        w.Member("index", static_cast<uint64_t>(r));
        w.Member("token", 0x02000000u | row);
        // Flags is the raw TypeDef cell from the metadata, while the text members below come from
        // the list's cells 2 to 4.
        w.Member("Flags", clr.metadata->Cell(MetaTable::TypeDef, row, 0));
        CellMembers(w, clr.types, r, {{2, "namespace"}, {3, "name"}, {4, "full_name"}});
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    // Written last so it holds every anomaly added above.
    anomalies.Write(w);
    w.EndObject();
}

}  // namespace vantle

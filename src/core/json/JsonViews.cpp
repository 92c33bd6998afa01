/*
 * Builds the JSON documents for PE images. It keeps one compile-time table of views, each with its
 * command, its document member and its writer. StartJsonDocument opens the top object and, given a
 * path, the "file" member; then either WriteJsonError or WriteJsonViews fills the document, and
 * WriteFileJsonDocument closes it. WriteJsonViews builds one section list and translator that
 * every view shares. ReadScanRecordKey reads a file's identity back from a line of scan output
 * with a streaming parse that stops after "file". The address and time stamp converters each write
 * their own object.
 */
#include "core/json/JsonViews.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "core/Version.h"
#include "core/image/ImageReader.h"
#include "core/image/OptionalHeader.h"
#include "core/image/TextFormat.h"
#include "core/image/ValueFormat.h"
#include "core/report/StructureReport.h"
#include "core/tools/TimeStampConvert.h"

namespace vantle {

namespace {

// Every view with a JSON form; `json FILE` writes them in this order.
constexpr JsonView kJsonViews[] = {
    {"info", "info", WriteInfoJson},
    {"dos-header", "dos_header", WriteDosHeaderJson},
    {"file-header", "file_header", WriteFileHeaderJson},
    {"optional-header", "optional_header", WriteOptionalHeaderJson},
    {"data-directories", "data_directories", WriteDataDirectoriesJson},
    {"debug-directory", "debug_directory", WriteDebugDirectoryJson},
    {"sections", "sections", WriteSectionsJson},
    {"imports", "imports", WriteImportsJson},
    {"bound-imports", "bound_imports", WriteBoundImportsJson},
    {"exports", "exports", WriteExportsJson},
    {"delay-imports", "delay_imports", WriteDelayImportsJson},
    {"relocations", "relocations", WriteRelocationsJson},
    {"tls", "tls", WriteTlsJson},
    {"load-config", "load_config", WriteLoadConfigJson},
    {"mitigations", "mitigations", WriteMitigationsJson},
    {"hashes", "hashes", WriteHashesJson, false},
    {"rich-header", "rich_header", WriteRichHeaderJson},
    {"signature", "signature", WriteSignatureJson},
    {"exceptions", "exceptions", WriteExceptionsJson},
    {"clr", "clr", WriteClrJson},
    {"resources", "resources", WriteResourcesJson},
    {"version-info", "version_info", WriteVersionInfoJson},
    {"manifest", "manifest", WriteManifestJson},
};

// Each member is its command with '_' for '-'.
constexpr bool MembersFollowCommands() {
    // Lengths must match and each member character must equal the command's, with '-' mapped to
    // '_'; "load-config" passes as "load_config", while "load_cfg" would fail at the first length
    // check.
    for (const JsonView& view : kJsonViews) {
        if (view.command.size() != view.member.size()) return false;
        for (size_t i = 0; i < view.command.size(); ++i)
            if (view.member[i] != (view.command[i] == '-' ? '_' : view.command[i])) return false;
    }
    return true;
}
// A table entry that breaks the rule stops the build, so a command found by FindJsonView always
// names the member it writes.
static_assert(MembersFollowCommands());

}  // namespace

std::span<const JsonView> JsonViews() { return kJsonViews; }

// Linear search over the static table; the returned pointer stays valid for the whole program.
const JsonView* FindJsonView(std::string_view command) {
    for (const JsonView& view : kJsonViews)
        if (view.command == command) return &view;
    return nullptr;
}

// For example, JsonWhere("sections", 0) gives "sections[0]".
std::string JsonWhere(std::string_view list, size_t row) {
    std::string where(list);
    where += '[';
    where += std::to_string(row);
    where += ']';
    return where;
}

void LoaderDirectoryMembers(JsonWriter& w, const LoaderDirectory& directory, JsonAnomalies& anomalies) {
    // The member appears only when true, so a view inside the count has no "beyond_count" at all.
    if (directory.beyondCount) w.Member("beyond_count", true);
    if (directory.ZeroSize()) anomalies.Add("", "directory_size_zero");
    if (directory.layoutMismatch) anomalies.Add("", "machine_magic_mismatch");
}

void StartJsonDocument(JsonWriter& w, const std::string* path, std::optional<uint64_t> size,
                       std::optional<int64_t> mtimeNs) {
    w.StartObject();
    w.Member("schema_version", kJsonSchemaVersion);
    w.Member("vantle_version", VANTLE_VERSION);
    // Without a path the document holds only the two version members, as for an image in memory.
    if (path == nullptr) return;
    w.Key("file");
    w.StartObject();
    w.Utf8BytesMember("path", *path);
    if (size) w.Member("size", *size);
    else w.NullMember("size");
    // Unlike size, which is null when unknown, an absent mtime_ns is left out entirely;
    // ReadScanRecordKey accepts both shapes.
    if (mtimeNs) {
        w.Key("mtime_ns");
        w.Int(*mtimeNs);
    }
    w.EndObject();
}

void WriteJsonError(JsonWriter& w, std::string_view kind, std::string_view message) {
    w.Key("error");
    w.StartObject();
    w.Member("kind", kind);
    w.Member("message", message);
    w.EndObject();
}

int WriteFileJsonDocument(JsonWriter& w, const std::string& path, std::span<const JsonView* const> views,
                          const JsonViewOptions& options, std::optional<int64_t> mtimeNs) {
    std::string error;
    std::optional<ImageFile> file = ImageFile::Open(path, &error);
    // The document is started before the open is checked, so even an error document names the
    // path; its size is then null.
    StartJsonDocument(w, &path, file ? std::optional<uint64_t>(file->Size()) : std::nullopt, mtimeNs);
    if (!file) {
        WriteJsonError(w, kErrorCannotOpen, error);
        w.EndObject();
        // The exit statuses are 2 when the file cannot be opened and 1 when it is not PE; the
        // outer object is closed on every path.
        return 2;
    }
    if (!IsPeFile(*file)) {
        WriteJsonError(w, kErrorNotPe, "not a PE image");
        w.EndObject();
        return 1;
    }
    WriteJsonViews(w, &path, *file, views, options);
    w.EndObject();
    return 0;
}

void WriteJsonViews(JsonWriter& w, const std::string* path, const ImageFile& file,
                    std::span<const JsonView* const> views, const JsonViewOptions& options) {
    // The sections and translator are built once and shared by every view; context holds
    // references to these locals, so a writer must not keep it beyond the call.
    SectionList sections;
    CollectSectionList(&file, sections);
    const AddressTranslator translator(sections, file);
    const JsonViewContext context{path, file, sections, translator, options};
    auto write = [&](const JsonView& view) {
        w.Key(view.member);
        view.write(w, context);
    };
    // With no views named, only entries with byDefault run, so "hashes" is skipped; named views
    // are written in the caller's order.
    if (views.empty()) {
        for (const JsonView& view : kJsonViews)
            if (view.byDefault) write(view);
    } else {
        for (const JsonView* view : views) write(*view);
    }
}

namespace {

// Picks file.path, file.size and file.mtime_ns out of a record and stops reading after "file".
struct KeyReader : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, KeyReader> {
    // Depth counts open objects only: the record itself is depth 1 and its "file" object is depth
    // 2, where At looks for path, size and mtime_ns.
    int depth = 0;
    bool inFile = false;
    bool fileDone = false;
    bool havePath = false;
    bool haveSize = false;
    std::string key;
    ScanRecordKey found;

    bool At(const char* name) const { return inFile && depth == 2 && key == name; }
    bool StartObject() {
        ++depth;
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        if (inFile && depth == 2) {
            inFile = false;
            fileDone = true;
            // Returning false makes the reader stop with an error; ReadScanRecordKey ignores the
            // parse result and trusts fileDone instead.
            return false;  // the rest of the record is not needed
        }
        --depth;
        return true;
    }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        key.assign(s, n);
        if (depth == 1 && key == "file") inFile = true;
        return true;
    }
    bool String(const char* s, rapidjson::SizeType n, bool) {
        if (At("path")) {
            found.path.assign(s, n);
            havePath = true;
        }
        return true;
    }
    bool Null() {
        // A null size still counts as present (a file that could not be opened) while found.size
        // stays empty.
        if (At("size")) haveSize = true;
        return true;
    }
    bool Uint64(uint64_t v) {
        if (At("size")) {
            found.size = v;
            haveSize = true;
        }
        // The reader reports non-negative integers through Uint64, so a positive mtime arrives
        // here; one above INT64_MAX is dropped rather than wrapped.
        if (At("mtime_ns") && v <= INT64_MAX) found.mtimeNs = static_cast<int64_t>(v);
        return true;
    }
    bool Int64(int64_t v) {
        if (At("mtime_ns")) found.mtimeNs = v;
        return true;
    }
    // Small numbers come through Uint and Int, so they are passed on to the same checks.
    bool Uint(unsigned v) { return Uint64(v); }
    bool Int(int v) { return Int64(v); }
    // Every other event (bools, doubles, arrays) reaches Default and lets the parse go on.
    bool Default() { return true; }
};

}  // namespace

std::optional<ScanRecordKey> ReadScanRecordKey(std::string_view line) {
    // A record is only believed complete when it ends as a document ends.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // A line that does not end in '}' is rejected before parsing, for example one cut off
    // mid-record.
    if (line.empty() || line.back() != '}') return std::nullopt;
    KeyReader handler;
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(line.data(), line.size());
    reader.Parse(stream, handler);
    // The file object must have closed, with both path and size seen; mtime_ns may be missing.
    if (!handler.fileDone || !handler.havePath || !handler.haveSize) return std::nullopt;
    return handler.found;
}

void WriteAddressJson(JsonWriter& w, const ImageFile& file, const SectionList& sections, AddressKind kind,
                      std::string_view input) {
    const AddressConversion c = ConvertAddress(kind, ReadAddressText(input), file, sections);
    JsonAnomalies anomalies;
    auto address = [&](std::string_view key, uint32_t value, bool typed) {
        // A form equal to kOutOfImage becomes null plus an anomaly, except the form the user
        // typed, which is always echoed as given.
        if (value == kOutOfImage && !typed) {
            w.NullMember(key);
            anomalies.Add(std::string(key), "address_out_of_range");
        } else {
            w.Member(key, value);
        }
    };
    w.StartObject();
    w.Member("input_kind", kind == AddressKind::Va ? "va" : kind == AddressKind::Rva ? "rva" : "file_offset");
    w.Member("input", input);
    address("va", c.va, kind == AddressKind::Va);
    address("rva", c.rva, kind == AddressKind::Rva);
    address("file_offset", c.raw, kind == AddressKind::Raw);
    w.Member("section", std::string_view(c.section));
    // The first eight bytes of the file there, fewer where the file ends.
    w.Key("bytes");
    w.StartArray();
    // For an address outside the file the array stays empty.
    if (c.raw != kOutOfImage) {
        uint8_t bytes[8] = {};
        const size_t got = file.ReadAt(c.raw, bytes, sizeof bytes);
        for (size_t i = 0; i < got; ++i) w.Uint(bytes[i]);
    }
    w.EndArray();
    w.Member("ImageBase", GetFullImageBase(file));
    w.Member("SectionAlignment", GetSectionAlignment(file));
    w.Member("FileAlignment", GetFileAlignment(file));
    anomalies.Write(w);
    w.EndObject();
}

void WriteTimeStampJson(JsonWriter& w, int32_t stamp) {
    w.StartObject();
    // The cast turns a negative stamp into a value of at least 0x80000000, for which StampMember
    // writes a null "_utc".
    w.StampMember("TimeDateStamp", static_cast<uint32_t>(stamp));
    // The local calendar time the converter's pickers show (TZ applies); null for a negative stamp.
    w.Key("local");
    if (const std::optional<CalendarTime> local = LocalCalendarTime(stamp)) {
        w.String(Format("%04d-%02d-%02dT%02d:%02d:%02d", local->year, local->month, local->day, local->hour,
                        local->minute, local->second));
    } else {
        w.Null();
    }
    // An empty anomalies array gives this object the same shape as a view's.
    JsonAnomalies().Write(w);
    w.EndObject();
}

}  // namespace vantle

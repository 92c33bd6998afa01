#pragma once
// The JSON form of every view of an open image, and the document around them (docs/json.md
// says what a document holds; docs/schema/ checks it).
//
// A view's JSON is written from the same core rows and readers as its text, so the two cannot
// disagree. To add a view: write its function `void WriteXxxJson(JsonWriter&, const JsonViewContext&)`
// (one object: its fields, or its rows under "rows", and its "anomalies"), and add one entry to
// kJsonViews in JsonViews.cpp. `vantle-cli json FILE` and `scan` then include it, and its CLI
// command gives it with `--format json` through RunJsonView (src/cli/CliCommand.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/image/AddressTranslator.h"
#include "core/image/ImageFile.h"
#include "core/image/LoaderDirectory.h"
#include "core/image/SectionList.h"
#include "core/json/JsonWriter.h"
#include "core/tools/AddressConvert.h"
#include "core/viewers/ImportRows.h"

namespace vantle {

// What the document's version says: members are only ever added within one version.
inline constexpr int kJsonSchemaVersion = 1;

// The choices a view's command can make beyond the file (each view reads those it knows).
struct JsonViewOptions {
    std::optional<size_t> descriptor;      // imports, bound-imports, delay-imports: only this row;
                                           // relocations: only this block; exceptions: only this
                                           // function, with its unwind information
    std::optional<ThunkArray> thunkArray;  // imports: this array instead of the one the viewer loads
    std::optional<std::string> caFile;     // signature: trust these CA certificates (PEM), not the system's
};

// Everything a view reads: the open PE image, the section list its structure report leaves,
// one translator over both, and the command's options.
struct JsonViewContext {
    const std::string* path;  // the file's path, for its status (nullptr: an image in memory)
    const ImageFile& file;
    const SectionList& sections;
    const AddressTranslator& translator;
    JsonViewOptions options;
};

// One view: the command that shows it (its member in a document is the name with '_' for '-').
struct JsonView {
    std::string_view command;
    std::string_view member;
    void (*write)(JsonWriter&, const JsonViewContext&);
    // Whether a document holds it when no views are named. Every view does but `hashes`: its
    // digests read every byte of the file, so its cost grows with the file's size where the
    // others follow its structure; it is there when named, or with all views.
    bool byDefault = true;
};

// Every view with a JSON form, in the order `json FILE` writes them.
std::span<const JsonView> JsonViews();
// The view of a command, nullptr when it has none.
const JsonView* FindJsonView(std::string_view command);

// The views, one function each (HeaderJson.cpp, ViewerJson.cpp, LoaderJson.cpp,
// SignatureJson.cpp, DirectoryJson.cpp, ResourceJson.cpp).
void WriteInfoJson(JsonWriter& w, const JsonViewContext& context);
void WriteDosHeaderJson(JsonWriter& w, const JsonViewContext& context);
void WriteFileHeaderJson(JsonWriter& w, const JsonViewContext& context);
void WriteOptionalHeaderJson(JsonWriter& w, const JsonViewContext& context);
void WriteDataDirectoriesJson(JsonWriter& w, const JsonViewContext& context);
void WriteDebugDirectoryJson(JsonWriter& w, const JsonViewContext& context);
void WriteSectionsJson(JsonWriter& w, const JsonViewContext& context);
void WriteImportsJson(JsonWriter& w, const JsonViewContext& context);
void WriteBoundImportsJson(JsonWriter& w, const JsonViewContext& context);
void WriteExportsJson(JsonWriter& w, const JsonViewContext& context);
void WriteDelayImportsJson(JsonWriter& w, const JsonViewContext& context);
void WriteRelocationsJson(JsonWriter& w, const JsonViewContext& context);
void WriteTlsJson(JsonWriter& w, const JsonViewContext& context);
void WriteLoadConfigJson(JsonWriter& w, const JsonViewContext& context);
void WriteMitigationsJson(JsonWriter& w, const JsonViewContext& context);
void WriteHashesJson(JsonWriter& w, const JsonViewContext& context);
void WriteRichHeaderJson(JsonWriter& w, const JsonViewContext& context);
void WriteSignatureJson(JsonWriter& w, const JsonViewContext& context);
void WriteExceptionsJson(JsonWriter& w, const JsonViewContext& context);
void WriteClrJson(JsonWriter& w, const JsonViewContext& context);
// ResourceJson.cpp
void WriteResourcesJson(JsonWriter& w, const JsonViewContext& context);
void WriteVersionInfoJson(JsonWriter& w, const JsonViewContext& context);
void WriteManifestJson(JsonWriter& w, const JsonViewContext& context);

// What a view of a data directory writes of its entry as the loader reads it: "beyond_count": true
// when the entry lies at or past NumberOfRvaAndSizes (the view is then empty), and the anomalies
// its status notes, where "" (the view as a whole): "directory_size_zero" for a directory found by
// its address whose Size is 0, "machine_magic_mismatch" when Machine and Magic name different
// layouts.
void LoaderDirectoryMembers(JsonWriter& w, const LoaderDirectory& directory, JsonAnomalies& anomalies);

// The place of row `row` of a list in an anomaly's "where": "rows[3]".
std::string JsonWhere(std::string_view list, size_t row);

// The kinds of error a document can hold instead of views.
inline constexpr std::string_view kErrorNotPe = "not_pe";
inline constexpr std::string_view kErrorCannotOpen = "cannot_open";
inline constexpr std::string_view kErrorTimeout = "timeout";
inline constexpr std::string_view kErrorCrashed = "crashed";

// The start of a document: schema_version, vantle_version and, when `path` is given, "file" with
// the path and `size` (null: unknown, the file cannot be opened), and `mtimeNs` (the time of the
// file's last change in nanoseconds since 1970, which scan records hold) when given. The object
// stays open for the members that follow.
void StartJsonDocument(JsonWriter& w, const std::string* path, std::optional<uint64_t> size,
                       std::optional<int64_t> mtimeNs = std::nullopt);
// "error": {"kind": …, "message": …}.
void WriteJsonError(JsonWriter& w, std::string_view kind, std::string_view message);

// A whole document for the file at `path`: its views (those of kJsonViews that are in the
// default set when `views` is empty, else those named, in the order given), or an error when it cannot be opened or is not a PE
// image. Returns 0, or the exit status of the error (1 not a PE image, 2 cannot be opened).
int WriteFileJsonDocument(JsonWriter& w, const std::string& path, std::span<const JsonView* const> views,
                          const JsonViewOptions& options = {}, std::optional<int64_t> mtimeNs = std::nullopt);

// What identifies a file a scan has recorded: its path, size and time of last change (none for
// a path the walk could not read).
struct ScanRecordKey {
    std::string path;
    std::optional<uint64_t> size;
    std::optional<int64_t> mtimeNs;
    friend auto operator<=>(const ScanRecordKey&, const ScanRecordKey&) = default;
};

// The key of one line of a scan's output, nullopt when the line is no complete record (a line
// cut short by an interrupted run).
std::optional<ScanRecordKey> ReadScanRecordKey(std::string_view line);

// The members of `views` (the default set of kJsonViews when empty) for the open PE image `file`, into a
// document already started. `path` names the file, nullptr for an image in memory.
void WriteJsonViews(JsonWriter& w, const std::string* path, const ImageFile& file,
                    std::span<const JsonView* const> views, const JsonViewOptions& options = {});

// The address converter: the address typed as `kind`, in its three forms with its section and
// the bytes there. The document's member "address".
void WriteAddressJson(JsonWriter& w, const ImageFile& file, const SectionList& sections, AddressKind kind,
                      std::string_view input);
// The time stamp converter: the stamp, its UTC and local time. The document's member "timestamp".
void WriteTimeStampJson(JsonWriter& w, int32_t stamp);

}  // namespace vantle

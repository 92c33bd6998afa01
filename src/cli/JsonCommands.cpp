// vantle-cli json FILE [--views a,b,…]: every view of FILE (or those named) in one JSON document;
// and the JSON form any view command gives under --format json.

#include <cstdio>

#include "cli/CliCommand.h"
#include "cli/Commands.h"
#include "core/image/ImageReader.h"
#include "core/report/StructureReport.h"

namespace vantle::cli {

namespace {

// Writes a document for `path` and reports an error on stderr as the text commands do.
int WriteFileDocument(TextOutput& out, const std::string& path, std::span<const JsonView* const> views,
                      const JsonViewOptions& options) {
    int status = 0;
    {
        JsonWriter w(out, out.Options().asciiJson);
        status = WriteFileJsonDocument(w, path, views, options);
        w.Flush();
    }
    // The document and its newline are written even when the file failed. The error then also goes
    // to stderr.
    out.Write("\n");
    if (status == kExitCannotOpen) std::fprintf(stderr, "vantle-cli: cannot open '%s'\n", path.c_str());
    if (status == kExitNotPe) std::fprintf(stderr, "vantle-cli: '%s' is not a PE image\n", path.c_str());
    // A failed write outranks any status from the document.
    if (!out.Finish()) return kExitWriteError;
    return status;
}

}  // namespace

int RunJsonView(std::string_view command, const std::string& path, TextOutput& out, const JsonViewOptions& options) {
    // An unknown command name is a usage error, and no document is written.
    const JsonView* view = FindJsonView(command);
    if (view == nullptr) {
        // Appended piece by piece: GCC 12 at -O3 sees a false overlap in "'" + std::string&&.
        std::string message = "'";
        message.append(command).append("' has no JSON form");
        return UsageError(message);
    }
    // A one-element array gives the span of views that WriteFileDocument takes.
    const JsonView* views[] = {view};
    return WriteFileDocument(out, path, views, options);
}

int RunOneRowJson(std::string_view command, const std::string& path, TextOutput& out, const JsonViewOptions& options,
                  const std::function<size_t(const ViewerFile&, const SectionList&)>& count,
                  const std::function<int(size_t row, size_t rows)>& beyond) {
    // The file is opened here only to count rows. If it cannot be opened or is not a PE image, the
    // code falls through to RunJsonView, which reports that in the document.
    if (options.descriptor) {
        if (auto file = ImageFile::Open(path); file && IsPeFile(*file)) {
            SectionList sections;
            CollectSectionList(&*file, sections);
            if (const size_t rows = count(ViewerFile::Over(*file), sections); *options.descriptor >= rows)
                return beyond(*options.descriptor, rows);
        }
    }
    return RunJsonView(command, path, out, options);
}

std::optional<std::vector<const JsonView*>> ParseViewList(const std::string& list) {
    std::vector<const JsonView*> views;
    // Only the exact word "all" selects every view, in the order JsonViews lists them.
    if (list == "all") {
        for (const JsonView& v : JsonViews()) views.push_back(&v);
        return views;
    }
    size_t start = 0;
    // The loop runs while start <= size, so a piece after a trailing comma is still looked up. For
    // example, "tls," looks up "tls" and then an empty name.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        std::string name = list.substr(start, end - start);
        // Underscores become dashes, so "load_config" finds "load-config".
        for (char& c : name)
            if (c == '_') c = '-';
        const JsonView* view = FindJsonView(name);
        if (view == nullptr) {
            std::string known;
            for (const JsonView& v : JsonViews()) {
                if (!known.empty()) known += ',';
                known.append(v.command);
            }
            std::string message = "there is no view '";
            // The message quotes the piece as typed, before its underscores were replaced.
            message.append(list, start, end - start).append("' (views: ").append(known).append(", or all)");
            // The status is dropped here; the caller turns nullopt into kExitUsage.
            UsageError(message);
            return std::nullopt;
        }
        bool twice = false;
        // Repeats are dropped and the first position is kept. For example, "tls,clr,tls" gives
        // tls, clr.
        for (const JsonView* v : views) twice = twice || v == view;
        if (!twice) views.push_back(view);
        // After the last piece, end equals size, so start becomes size plus one and the loop
        // stops.
        start = end + 1;
    }
    return views;
}

int RunJson(const std::vector<std::string>& words, TextOutput& out) {
    auto args = ParseArgs("json", words, {{"--views", true}});
    if (!args) return kExitUsage;
    if (args->positional.size() != 1) return UsageError("'json' takes exactly one FILE");
    // Without --views, the list stays empty and is passed on as it is.
    std::vector<const JsonView*> views;
    if (const std::string* list = args->Value("--views")) {
        auto parsed = ParseViewList(*list);
        if (!parsed) return kExitUsage;
        views = std::move(*parsed);
    }
    // The document is JSON whatever --format says.
    return WriteFileDocument(out, args->positional[0], views, {});
}

}  // namespace vantle::cli

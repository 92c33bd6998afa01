#pragma once
// The pieces every vantle-cli command shares: its arguments, the usage error, opening the file.
//
// A command gets the words of the command line that follow its name (the output options
// --encoding and --line-ending already taken out), writes its text to a TextOutput and returns
// the exit status: 0 done, 1 not a PE image, 2 the file cannot be opened, 3 the output could not
// be written, 64 a usage error.

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliOutput.h"
#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"
#include "core/json/JsonViews.h"
#include "core/json/JsonWriter.h"
#include "core/viewers/ViewerFile.h"
#include "core/viewers/RowTable.h"

namespace vantle::cli {

inline constexpr int kExitNotPe = 1;
inline constexpr int kExitCannotOpen = 2;
inline constexpr int kExitWriteError = 3;
inline constexpr int kExitUsage = 64;

// Prints "vantle-cli: MESSAGE" and the hint to --help on stderr; returns kExitUsage.
int UsageError(const std::string& message);

// An option a command accepts: "--name VALUE" / "--name=VALUE" when it takes a value, else a flag.
struct OptionSpec {
    std::string_view name;
    bool takesValue = false;
};

struct ParsedArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::string, std::less<>> values;  // options given with a value
    std::set<std::string, std::less<>> flags;                 // flags given

    bool Has(std::string_view name) const { return values.count(name) != 0 || flags.count(name) != 0; }
    const std::string* Value(std::string_view name) const {
        auto it = values.find(name);
        return it == values.end() ? nullptr : &it->second;
    }
};

// Splits a command's words into positional words and the options of `specs`. Words after "--"
// are positional. On an unknown option or a missing value, prints the usage error and returns
// nullopt (the caller returns kExitUsage).
std::optional<ParsedArgs> ParseArgs(std::string_view command, const std::vector<std::string>& words,
                                    std::initializer_list<OptionSpec> specs);

// Opens `path` as a PE image for a command that needs one. When it cannot be opened or is not a
// PE image, prints one line on stderr, sets `exitStatus` (2 or 1) and returns nullopt.
std::optional<ImageFile> OpenPeImage(const std::string& path, int& exitStatus);

// True when the command's words hold exactly one FILE; otherwise prints the usage error.
bool TakesOneFile(const char* command, const ParsedArgs& args);

// The row number an option gives: a decimal number from 0. nullopt after a usage error.
std::optional<size_t> RowNumber(const char* command, const char* option, const std::string& text);

// Prints the status line, then `head` (lines that stand between it and the rows, each with its
// line end), then one line per row (its cells joined by two blanks, as "复制整个表" copies them),
// handed over in pieces of about 64 KiB: a list may have a million rows. Returns the exit status.
int PrintRows(TextOutput& out, const std::string& status, const RowTable& rows, const std::string& head = {});

// For a command under --format json: the JSON document of the view of `command` (see
// core/json/JsonViews.h) for the file at `path`. A file that cannot be opened or is not a PE
// image gives a document with its "error", a line on stderr and exit status 2 or 1.
int RunJsonView(std::string_view command, const std::string& path, TextOutput& out,
                const JsonViewOptions& options = {});

// For a command under --format json narrowed to one row of its list (`options.descriptor`, when
// set): the usage error `beyond(row, rows)` gives when the image's list, whose rows `count`
// counts, has no such row; else the view's document as RunJsonView writes it (a file that cannot
// be opened or is no PE image gets its error document).
int RunOneRowJson(std::string_view command, const std::string& path, TextOutput& out, const JsonViewOptions& options,
                  const std::function<size_t(const ViewerFile&, const SectionList&)>& count,
                  const std::function<int(size_t row, size_t rows)>& beyond);

// The views a --views list names (commands or members, joined by commas), each once, or every
// view for "all"; nullopt after a usage error.
std::optional<std::vector<const JsonView*>> ParseViewList(const std::string& list);

// A JSON document of a view that needs more than the file (address, timestamp): `write` adds
// the view's member to a document for `path` (nullptr: none) opened for it.
template <class Write>
int WriteJsonDocument(TextOutput& out, const std::string* path, std::optional<uint64_t> size, Write write) {
    JsonWriter w(out, out.Options().asciiJson);
    StartJsonDocument(w, path, size);
    write(w);
    w.EndObject();
    w.Flush();
    out.Write("\n");
    return out.Finish() ? 0 : kExitWriteError;
}

// A command: its name, its synopsis and one line of help, and what runs it.
struct Command {
    const char* name;
    const char* synopsis;  // e.g. "report FILE"
    const char* help;
    int (*run)(const std::vector<std::string>& words, TextOutput& out);
    bool json = false;  // takes --format json
};

}  // namespace vantle::cli

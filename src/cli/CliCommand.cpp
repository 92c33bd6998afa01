/*
 * Shared helpers that every vantle-cli command calls: parsing its words against its option specs,
 * printing usage errors with the --help hint, opening a file and checking that it is a PE image,
 * checking for a single FILE and a row number, and streaming a RowTable in pieces. A helper that
 * fails prints its own line on stderr and reports the failure through nullopt, false or an exit
 * status, so the command only returns the matching status.
 */
#include "cli/CliCommand.h"

#include <charconv>
#include <cstdio>

#include "core/image/ImageReader.h"

namespace vantle::cli {

int UsageError(const std::string& message) {
    std::fprintf(stderr, "vantle-cli: %s\nTry 'vantle-cli --help' for more information.\n", message.c_str());
    return kExitUsage;
}

std::optional<ParsedArgs> ParseArgs(std::string_view command, const std::vector<std::string>& words,
                                    std::initializer_list<OptionSpec> specs) {
    ParsedArgs parsed;
    for (size_t i = 0; i < words.size(); ++i) {
        std::string_view word = words[i];
        // Every word after "--" is positional, even one that starts with a dash, and parsing stops
        // here.
        if (word == "--") {
            parsed.positional.insert(parsed.positional.end(), words.begin() + static_cast<long>(i) + 1,
                                     words.end());
            break;
        }
        // A lone "-" is positional too, so it can serve as a FILE name.
        if (word.size() < 2 || word[0] != '-') {
            parsed.positional.emplace_back(word);
            continue;
        }
        // The name is the part before '=': "--row=5" gives name "--row". Without '=', find returns
        // npos and the name is the whole word.
        std::string_view name = word.substr(0, word.find('='));
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& s : specs)
            if (s.name == name) spec = &s;
        if (spec == nullptr) {
            // Appended piece by piece: GCC 12 at -O3 sees a false overlap in "'" + std::string&&.
            std::string message = "'";
            message.append(command).append("' has no option '").append(name).append("'");
            UsageError(message);
            return std::nullopt;
        }
        if (!spec->takesValue) {
            if (name.size() != word.size()) {
                UsageError("option '" + std::string(name) + "' takes no value");
                return std::nullopt;
            }
            parsed.flags.emplace(name);
        } else if (name.size() != word.size()) {
            // When a valued option is repeated, the later value overwrites the earlier one.
            parsed.values[std::string(name)] = std::string(word.substr(name.size() + 1));
        } else if (i + 1 < words.size()) {
            // The next word becomes the value even when it starts with '-': "--row --x" gives
            // "--x".
            parsed.values[std::string(name)] = words[++i];
        } else {
            UsageError("option '" + std::string(name) + "' needs a value");
            return std::nullopt;
        }
    }
    return parsed;
}

std::optional<ImageFile> OpenPeImage(const std::string& path, int& exitStatus) {
    std::string error;
    auto file = ImageFile::Open(path, &error);
    if (!file) {
        std::fprintf(stderr, "vantle-cli: cannot open '%s': %s\n", path.c_str(), error.c_str());
        exitStatus = kExitCannotOpen;
        return std::nullopt;
    }
    if (!IsPeFile(*file)) {
        std::fprintf(stderr, "vantle-cli: '%s' is not a PE image\n", path.c_str());
        exitStatus = kExitNotPe;
        return std::nullopt;
    }
    // Zero on success, so a caller can always return exitStatus as it stands.
    exitStatus = 0;
    return file;
}

bool TakesOneFile(const char* command, const ParsedArgs& args) {
    if (args.positional.size() == 1) return true;
    UsageError(std::string("'") + command + "' takes exactly one FILE");
    return false;
}

std::optional<size_t> RowNumber(const char* command, const char* option, const std::string& text) {
    size_t row = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), row);
    // Rejects an empty text, any non-digit, a value beyond size_t (result_out_of_range) and
    // trailing characters: "12a" parses 12, but end stops at 'a', so it fails.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        UsageError(std::string("'") + command + "': " + option + " takes a row number from 0, not '" + text + "'");
        return std::nullopt;
    }
    return row;
}

int PrintRows(TextOutput& out, const std::string& status, const RowTable& rows, const std::string& head) {
    constexpr size_t kPiece = 64 * 1024;
    out.Line(status);
    if (!head.empty()) out.Write(head);
    std::string piece;
    // The extra 4 KiB leaves room for the row that carries the piece past kPiece.
    piece.reserve(kPiece + 4096);
    for (size_t r = 0, n = rows.RowCount(); r < n; ++r) {
        rows.AppendRowText(piece, r);
        // Rows end in CR LF, the core's form; TextOutput turns this into the line end the user
        // chose.
        piece += "\r\n";
        if (piece.size() >= kPiece) {
            out.Write(piece);
            piece.clear();
        }
    }
    out.Write(piece);
    return out.Finish() ? 0 : kExitWriteError;
}

}  // namespace vantle::cli

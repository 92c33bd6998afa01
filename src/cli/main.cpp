// vantle-cli: prints the texts of the desktop program without a window.
//
//   vantle-cli [options] report FILE   the structure report
//   vantle-cli [options] info FILE     the file information page
//
// Output is UTF-8 with LF line ends by default; --encoding gbk and --line-ending crlf give the
// program's own bytes (code page 936, CR LF, no line end after the last line).

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/image/Gbk.h"
#include "core/image/ImageFile.h"
#include "core/image/ImageReader.h"
#include "core/image/SectionList.h"
#include "core/report/FileInfoPage.h"
#include "core/report/StructureReport.h"

namespace {

constexpr const char kUsage[] =
    "Usage: vantle-cli [OPTIONS] COMMAND FILE\n"
    "\n"
    "Prints what the Vantle PE inspector shows for FILE, a PE32 or PE32+ image.\n"
    "\n"
    "Commands:\n"
    "  report FILE   the structure report, from the first byte of FILE to its last\n"
    "  info FILE     the file information page (exit status 0: a PE image,\n"
    "                1: not a PE image, 2: the file cannot be opened)\n"
    "\n"
    "Options:\n"
    "  --encoding utf8|gbk       character encoding of the output (default utf8)\n"
    "  --line-ending lf|crlf     line ends of the output (default lf)\n"
    "  -h, --help                show this help and exit\n"
    "  --version                 show the version and exit\n";

struct Options {
    bool gbk = false;
    bool crlf = false;
    std::string command;
    std::string file;
};

int UsageError(const std::string& message) {
    std::fprintf(stderr, "vantle-cli: %s\nTry 'vantle-cli --help' for more information.\n", message.c_str());
    return 64;
}

// Converts a core text (UTF-8, CR LF) to the requested bytes and writes it to stdout.
bool WriteText(std::string text, const Options& options) {
    if (!options.crlf) {
        // CR LF -> LF in place: the report of a huge section table is tens of megabytes.
        size_t out = 0;
        for (size_t in = 0; in < text.size(); ++in) {
            if (text[in] == '\r' && in + 1 < text.size() && text[in + 1] == '\n') continue;
            text[out++] = text[in];
        }
        text.resize(out);
    }
    if (options.gbk) text = vantle::Utf8ToGbk(text);
    size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
    return written == text.size() && std::fflush(stdout) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // The value of "--name VALUE" or "--name=VALUE".
        auto value = [&](std::string_view name) -> std::string {
            if (arg.size() > name.size()) return std::string(arg.substr(name.size() + 1));
            return i + 1 < argc ? argv[++i] : "";
        };
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::puts("vantle-cli " VANTLE_VERSION);
            return 0;
        } else if (arg == "--encoding" || arg.starts_with("--encoding=")) {
            std::string v = value("--encoding");
            if (v == "gbk" || v == "GBK" || v == "cp936") options.gbk = true;
            else if (v == "utf8" || v == "utf-8" || v == "UTF-8") options.gbk = false;
            else return UsageError("unknown encoding '" + v + "' (use utf8 or gbk)");
        } else if (arg == "--line-ending" || arg.starts_with("--line-ending=")) {
            std::string v = value("--line-ending");
            if (v == "crlf") options.crlf = true;
            else if (v == "lf") options.crlf = false;
            else return UsageError("unknown line ending '" + v + "' (use lf or crlf)");
        } else if (arg == "--") {
            for (++i; i < argc; ++i) positional.emplace_back(argv[i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option '" + std::string(arg) + "'");
        } else {
            positional.emplace_back(arg);
        }
    }
    if (positional.empty()) {
        std::fputs(kUsage, stderr);
        return 64;
    }
    options.command = positional[0];
    if (options.command != "report" && options.command != "info")
        return UsageError("unknown command '" + options.command + "'");
    if (positional.size() != 2) return UsageError("'" + options.command + "' takes exactly one FILE");
    options.file = positional[1];

    if (options.command == "report") {
        std::string error;
        auto file = vantle::ImageFile::Open(options.file, &error);
        if (!file) {
            std::fprintf(stderr, "vantle-cli: cannot open '%s': %s\n", options.file.c_str(), error.c_str());
            return 2;
        }
        if (!vantle::IsPeFile(*file)) {
            std::fprintf(stderr, "vantle-cli: '%s' is not a PE image\n", options.file.c_str());
            return 1;
        }
        vantle::SectionList sections;
        std::string text = vantle::BuildStructureReport(&*file, sections);
        return WriteText(std::move(text), options) ? 0 : 3;
    }

    // info: the page text for any path; the exit status says what was found.
    vantle::SectionList sections;
    {
        auto file = vantle::ImageFile::Open(options.file);
        vantle::BuildStructureReport(file ? &*file : nullptr, sections);
    }
    vantle::FileInfoOutcome outcome = vantle::FileInfoOutcome::NoPath;
    std::string text = vantle::FileInfoPageText(vantle::FileInfoMode::FileInfo, options.file, sections, &outcome);
    if (!WriteText(std::move(text), options)) return 3;
    switch (outcome) {
        case vantle::FileInfoOutcome::Pe: return 0;
        case vantle::FileInfoOutcome::NotPe: return 1;
        default: return 2;
    }
}

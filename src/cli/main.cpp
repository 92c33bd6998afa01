// vantle-cli: prints the texts of the desktop program without a window.
//
//   vantle-cli [OPTIONS] COMMAND [ARGS]
//
// Output is UTF-8 with LF line ends by default; --encoding gbk and --line-ending crlf give the
// program's own bytes (code page 936, CR LF). The output options may stand anywhere on the line.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "cli/CliCommand.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "core/Version.h"
#include "core/image/Gbk.h"

namespace {

using vantle::cli::Command;

// One entry per command: name, synopsis, help text ('\n' splits it into help lines), the function
// that runs it, and a trailing flag that main reads as `command.json` to allow --format json;
// "report" and "extract-resource" leave that flag out. The help text and the name lookup both
// follow this order.
constexpr Command kCommands[] = {
    {"report", "report FILE", "the structure report, from the first byte of FILE to its last",
     vantle::cli::RunReport},
    {"info", "info FILE",
     "the file information page (exit status 0: a PE image, 1: not a PE image,\n"
     "2: the file cannot be opened)",
     vantle::cli::RunInfo, true},
    {"dos-header", "dos-header FILE", "the DOS header editor's fields (IMAGE_DOS_HEADER)", vantle::cli::RunDosHeader, true},
    {"file-header", "file-header FILE", "the file header editor's fields (IMAGE_FILE_HEADER)",
     vantle::cli::RunFileHeader, true},
    {"optional-header", "optional-header FILE",
     "the optional header editor's fields (IMAGE_OPTIONAL_HEADER32/64, up to NumberOfRvaAndSizes)",
     vantle::cli::RunOptionalHeader, true},
    {"data-directories", "data-directories FILE", "the sixteen data directory entries: label, RVA, size",
     vantle::cli::RunDataDirectories, true},
    {"debug-directory", "debug-directory FILE",
     "the debug directory viewer: the entry's fields, the .pdb path and whether there is debug\n"
     "information",
     vantle::cli::RunDebugDirectory, true},
    {"timestamp", "timestamp HEX | timestamp --date Y-M-D --time H:M:S",
     "the time stamp converter: a time stamp (up to 8 hexadecimal digits) to local calendar\n"
     "time, or local calendar time to a time stamp (TZ applies)",
     vantle::cli::RunTimeStamp, true},
    {"sections", "sections FILE",
     "the section table viewer: its status line, then one line per section record", vantle::cli::RunSections, true},
    {"imports", "imports FILE [--descriptor N [--original-first-thunk | --first-thunk]]",
     "the import descriptors; with --descriptor, the thunk entries of descriptor row N\n"
     "(from 0) in the array the viewer shows after its load, or the one chosen",
     vantle::cli::RunImports, true},
    {"bound-imports", "bound-imports FILE [--descriptor N]",
     "the bound import descriptors; with --descriptor, the forwarders of row N (from 0)",
     vantle::cli::RunBoundImports, true},
    {"relocations", "relocations FILE [--block N | --entries]",
     "the base relocation blocks; with --block, the entries of block row N (from 0); with\n"
     "--entries, every block's entries, each line led by its block's page RVA",
     vantle::cli::RunRelocations, true},
    {"tls", "tls FILE", "the TLS directory's fields, then its callbacks (VA, RVA, file offset, section)",
     vantle::cli::RunTls, true},
    {"load-config", "load-config FILE",
     "the load configuration's fields as far as its Size covers them, GuardFlags by name,\n"
     "then the SafeSEH and Control Flow Guard tables",
     vantle::cli::RunLoadConfig, true},
    {"mitigations", "mitigations FILE",
     "the security features: ASLR, DEP, CFG, CET, SafeSEH, /GS and more, each with its evidence",
     vantle::cli::RunMitigations, true},
    {"exports", "exports FILE",
     "the export viewer: its status line, the export directory's fields, an empty line,\n"
     "then one line per export in ordinal order",
     vantle::cli::RunExports, true},
    {"delay-imports", "delay-imports FILE [--descriptor N]",
     "the delay-load import descriptors; with --descriptor, the import name table of row N\n"
     "(from 0)",
     vantle::cli::RunDelayImports, true},
    {"exceptions", "exceptions FILE [--function N]",
     "the exception directory viewer: one line per function table entry; with --function,\n"
     "the unwind information of row N (from 0), its chain followed",
     vantle::cli::RunExceptions, true},
    {"clr", "clr FILE [--types]",
     "the .NET header viewer: the CLR header, the metadata root, streams and table row counts,\n"
     "the assembly, the module and the AssemblyRef list; with --types, the TypeDef list\n"
     "(an image without a CLR header prints \"不是 .NET 程序集\", exit status 0)",
     vantle::cli::RunClr, true},
    {"address", "address FILE (--va | --rva | --raw) HEX",
     "the address converter: HEX (up to eight hex digits) taken as a VA, an RVA or a\n"
     "file offset, shown in all three forms with its section, the eight bytes of FILE\n"
     "there, the image base and both alignments",
     vantle::cli::RunAddress, true},
    {"resources", "resources FILE",
     "the resource tree: one line per type, name and language, indented two blanks per\n"
     "level; each language with its data entry's RVA, size, file offset and code page",
     vantle::cli::RunResources, true},
    {"version-info", "version-info FILE [--all]",
     "the version information of the first RT_VERSION resource (of every one with --all)\n"
     "as \"key: value\" lines; \"无版本信息\" when there is none",
     vantle::cli::RunVersionInfo, true},
    {"manifest", "manifest FILE", "the text of the first RT_MANIFEST resource; \"无清单\" when there is none",
     vantle::cli::RunManifest, true},
    {"extract-resource", "extract-resource FILE TYPE NAME [LANG] -o OUT [--raw]",
     "saves one resource to the new file OUT (- for standard output): TYPE and NAME as the\n"
     "tree shows them (RT_GROUP_ICON #1) or numbers, LANG as four hex digits (0409) or the\n"
     "first; an icon or cursor group as a whole .ico / .cur, a bitmap as a .bmp, anything\n"
     "else (and everything with --raw) as its bytes. Exit status 1: no such resource",
     vantle::cli::RunExtractResource},
    {"signature", "signature FILE [--ca-file PEM]",
     "the signature viewer: the certificate table, and for each Authenticode signature the\n"
     "file digest it holds against the authentihash, the signer, the time stamp, the\n"
     "certificate chain and whether it is trusted (by the system's CA certificates, or those\n"
     "of PEM); an unsigned file says so, with exit status 0",
     vantle::cli::RunSignature, true},
    {"hashes", "hashes FILE",
     "the fingerprint window: MD5, SHA-1 and SHA-256 of FILE, the authentihash, the import\n"
     "hash, the checksum stored and computed, the Rich header, each section's and the\n"
     "overlay's digests and entropy",
     vantle::cli::RunHashes, true},
    {"rich-header", "rich-header FILE",
     "the Rich header: its key, each tool's product, build and count, the checksum check and\n"
     "the Rich hash",
     vantle::cli::RunRichHeader, true},
    {"json", "json FILE [--views VIEW,...]",
     "the views of FILE as one JSON document (docs/json.md): every view but hashes\n"
     "(whose digests read the whole file), or the views named, or all of them (all):\n"
     "info, dos-header, file-header, optional-header, data-directories,\n"
     "debug-directory, sections, imports, bound-imports, exports, delay-imports,\n"
     "relocations, tls, load-config, mitigations, hashes, rich-header, signature,\n"
     "exceptions, clr, resources, version-info, manifest",
     vantle::cli::RunJson, true},
    {"scan",
     "scan [--jobs N] [--timeout SECONDS] [--views VIEW,...] [--resume OUT.jsonl] [--shard K/N] "
     "[--files-from LIST] [PATH...]",
     "one JSON record per regular file under the PATHs (folders walked recursively in\n"
     "sorted order) with the views json gives, one line each in walk order, parsed in N\n"
     "worker processes (default: one per processor); a file that is not PE, cannot be\n"
     "opened, takes longer than the time-out (default 30 s) or crashes its worker gets\n"
     "an \"error\" record. --resume skips the files OUT.jsonl holds (same path, size,\n"
     "time) and appends to it; --shard takes the files whose path hash modulo N is K\n"
     "(0 <= K < N); --files-from reads paths one a line (- for standard input)",
     vantle::cli::RunScan, true},
};

// Builds the help from kCommands, so a new table entry appears here without other changes.
std::string UsageText() {
    std::string text =
        "Usage: vantle-cli [OPTIONS] COMMAND FILE [ARGS]\n"
        "\n"
        "Prints what the Vantle PE inspector shows for FILE, a PE32 or PE32+ image.\n"
        "\n"
        "Commands:\n";
    // Each command gives a two-blank synopsis line followed by its help lines, indented six
    // blanks.
    for (const Command& c : kCommands) {
        text += "  ";
        text += c.synopsis;
        text += "\n";
        // The help, indented under its synopsis, line by line.
        std::string_view help = c.help;
        // find() gives npos on the last line, and substr(0, npos) then takes the rest; for example
        // "a\nb" becomes "      a\n      b\n". A help text ending in '\n' leaves an empty view,
        // which ends the loop.
        while (!help.empty()) {
            size_t end = help.find('\n');
            text += "      ";
            text += help.substr(0, end);
            text += "\n";
            help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
        }
    }
    // These exit codes must match what the commands and main return.
    text +=
        "\n"
        "Options:\n"
        "  --encoding utf8|gbk       character encoding of the output (default utf8)\n"
        "  --line-ending lf|crlf     line ends of the output (default lf)\n"
        "  --format text|json        the window's text (default), or a JSON document\n"
        "                            (UTF-8; --encoding and --line-ending do not apply)\n"
        "  -h, --help                show this help and exit\n"
        "  --version                 show the version and exit\n"
        "\n"
        "Exit status: 0 done, 1 not a PE image, 2 the file cannot be opened,\n"
        "3 the output could not be written, 64 a usage error.\n";
    return text;
}

// Runs `write` on an output with `options`; a write error ends the run here.
template <typename Write>
int WithOutput(vantle::cli::OutputOptions options, Write write) {
    using namespace vantle::cli;
    // Each run gets a new TextOutput built from the options settled in main.
    TextOutput out(options);
    try {
        // Finish runs inside the try block, only after the command has returned its status.
        int status = write(out);
        out.Finish();
        return status;
    } catch (const OutputClosed&) {
        // The reader has all it wanted (`vantle-cli report FILE | head`): a normal end.
        return 0;
    } catch (const OutputFailed& e) {
        std::fprintf(stderr, "vantle-cli: cannot write the output: %s\n", e.what());
        // A write failure takes the place of the command's own status.
        return kExitWriteError;
    }
}

// Our own texts (help, version): bytes as they stand, "\n" line ends.
int WritePlain(const std::string& text) {
    // Starts from the default options (UTF-8, as the help states).
    vantle::cli::OutputOptions plain;
    plain.crlf = true;  // nothing to convert
    // The help and version text pass through the same output path, so a closed pipe or a write
    // failure is handled the same way as for a command.
    return WithOutput(plain, [&](vantle::cli::TextOutput& out) {
        out.Write(text);
        return 0;
    });
}

}  // namespace

// Output options are taken out in a single pass wherever they stand, so "report FILE --encoding
// gbk" works the same as "--encoding gbk report FILE". Help and version end the run as soon as
// they are reached.
int main(int argc, char** argv) {
    using namespace vantle::cli;
    // Collects --encoding, --line-ending and --format before the command is known.
    OutputOptions options;
    // Only set when the user gives these options, so JSON output can reject them even when the
    // value matches the default.
    bool encodingGiven = false;
    bool lineEndingGiven = false;
    // The command's name and its own words; the output options are taken out wherever they stand.
    std::vector<std::string> words;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Once "--" has been seen, every later word is passed on unchanged, even one that looks
        // like an option.
        if (optionsEnded) {
            words.emplace_back(arg);
            continue;
        }
        // The value of "--name VALUE" or "--name=VALUE".
        auto value = [&](std::string_view name) -> std::string {
            if (arg.size() > name.size()) return std::string(arg.substr(name.size() + 1));
            return i + 1 < argc ? argv[++i] : "";
        };
        // Reaching -h or --help anywhere before "--" prints the help and stops, whatever else the
        // line holds.
        if (arg == "-h" || arg == "--help") {
            return WritePlain(UsageText());
        } else if (arg == "--version") {
            return WritePlain("vantle-cli " VANTLE_VERSION "\n");
        } else if (arg == "--encoding" || arg.starts_with("--encoding=")) {
            encodingGiven = true;
            std::string v = value("--encoding");
            // Several spellings are accepted for each encoding.
            if (v == "gbk" || v == "GBK" || v == "cp936") options.gbk = true;
            else if (v == "utf8" || v == "utf-8" || v == "UTF-8") options.gbk = false;
            else return UsageError("unknown encoding '" + v + "' (use utf8 or gbk)");
        } else if (arg == "--line-ending" || arg.starts_with("--line-ending=")) {
            lineEndingGiven = true;
            std::string v = value("--line-ending");
            if (v == "crlf") options.crlf = true;
            else if (v == "lf") options.crlf = false;
            else return UsageError("unknown line ending '" + v + "' (use lf or crlf)");
        } else if (arg == "--format" || arg.starts_with("--format=")) {
            std::string v = value("--format");
            if (v == "json") options.json = true;
            else if (v == "text") options.json = false;
            else return UsageError("unknown format '" + v + "' (use text or json)");
        } else if (arg == "--") {
            // Kept for the command: after it, every word is a positional one.
            optionsEnded = true;
            // Before the command name the "--" is dropped. After it, the "--" is kept so the
            // command also sees where its own options end.
            if (!words.empty()) words.emplace_back(arg);
        } else if (words.empty() && arg.size() > 1 && arg[0] == '-') {
            // Only a dash word that comes before the command name is a usage error. After the
            // name, words such as "--descriptor" or "-o" belong to the command.
            return UsageError("unknown option '" + std::string(arg) + "'");
        } else {
            words.emplace_back(arg);
        }
    }
    // With no command, the help goes to standard error and the exit status marks a usage error.
    if (words.empty()) {
        std::fputs(UsageText().c_str(), stderr);
        return kExitUsage;
    }
    // "json" and "scan" always write JSON, even without --format json.
    const bool jsonOut = options.json || words[0] == "json" || words[0] == "scan";
    if (jsonOut && (encodingGiven || lineEndingGiven))
        return UsageError("--encoding and --line-ending do not apply to --format json (JSON is UTF-8)");
    // Linear lookup by exact name; the first matching entry runs.
    for (const Command& command : kCommands) {
        if (words[0] != command.name) continue;
        // Only an explicit --format json checks the command's JSON flag.
        if (options.json && !command.json)
            return UsageError(std::string("'").append(words[0]).append("' has no JSON form"));
        // JSON and scan records are written as they are: the writer escapes what a terminal
        // could take as control (every character beyond ASCII, when the output is one).
        if (jsonOut) {
            // Also set for "json" and "scan" given without --format, so TextOutput writes JSON.
            options.json = true;
            // On a terminal, characters beyond ASCII are escaped in the JSON so they cannot act as
            // terminal control.
            options.asciiJson = ::isatty(STDOUT_FILENO) == 1;
            options.gbk = false;
            options.crlf = true;  // nothing to convert: JSON has no raw line end inside
            // Control bytes keep their plain form in JSON; the JSON writer escapes them itself.
            vantle::SetControlBytesAsPrivateUse(false);
            // The command receives only its own words, without its name.
            const std::vector<std::string> commandWords(words.begin() + 1, words.end());
            return WithOutput(options, [&](TextOutput& out) { return command.run(commandWords, out); });
        }
        // On a terminal, control bytes that names and paths bring from the file keep a form of
        // their own (see Gbk.h), which the output writes as visible escapes.
        options.terminal = ::isatty(STDOUT_FILENO) == 1;
        vantle::SetControlBytesAsPrivateUse(options.terminal);
        const std::vector<std::string> commandWords(words.begin() + 1, words.end());
        return WithOutput(options, [&](TextOutput& out) { return command.run(commandWords, out); });
    }
    // Reached only when no kCommands entry has the name.
    return UsageError("unknown command '" + words[0] + "'");
}

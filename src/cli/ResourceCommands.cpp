// vantle-cli resources | version-info | manifest | extract-resource: the resource viewer's texts
// and its export.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "cli/CliCommand.h"
#include "cli/Commands.h"
#include "core/report/StructureReport.h"
#include "core/resources/ResourceContent.h"
#include "core/resources/ResourceExport.h"
#include "core/resources/ResourceNames.h"
#include "core/resources/ResourceTree.h"
#include "core/resources/TextDecode.h"
#include "core/resources/VersionInfo.h"

namespace vantle::cli {

namespace {

// The open image and its resource tree, for a command that takes exactly one FILE first; with
// `onlyType`, the tree below that type alone.
struct Opened {
    // The file stays open next to the tree because labels and leaf data are read from it later.
    std::optional<ImageFile> file;
    ResourceTree tree;
};

// On failure, OpenPeImage sets status and nullopt is returned. onlyType is handed to
// ReadResourceTree unchanged.
std::optional<Opened> OpenTree(const std::string& path, int& status, std::optional<uint32_t> onlyType = std::nullopt) {
    Opened opened;
    opened.file = OpenPeImage(path, status);
    if (!opened.file) return std::nullopt;
    SectionList sections;
    CollectSectionList(&*opened.file, sections);
    opened.tree = ReadResourceTree(*opened.file, sections, onlyType);
    return opened;
}

// Returns 0 when the words give exactly one FILE, so the caller's if (int usage = …) goes on. Any
// other value is the exit status. The parse result is left in args.
int OneFileCommand(const char* command, const std::vector<std::string>& words,
                   std::initializer_list<OptionSpec> options, std::optional<ParsedArgs>& args) {
    args = ParseArgs(command, words, options);
    if (!args) return kExitUsage;
    if (args->positional.size() != 1) return UsageError(std::string("'") + command + "' takes exactly one FILE");
    return 0;
}

// Bytes to standard output as they are (no text conversion).
void WriteBytes(const std::vector<uint8_t>& bytes) {
    // Loops over partial writes and retries on EINTR. EPIPE throws OutputClosed. Any other
    // failure, or a write of zero bytes, throws OutputFailed.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EPIPE) throw OutputClosed();
        if (n <= 0) throw OutputFailed(n < 0 ? std::strerror(errno) : "nothing written");
        done += static_cast<size_t>(n);
    }
}

// " " and the reason when the resource directory's entry lies beyond NumberOfRvaAndSizes.
std::string BeyondCountNote(const ResourceTree& tree) {
    // Gives an empty string when the entry is within the count, so it can always be appended to an
    // absence line.
    return tree.directory.beyondCount ? std::string(" ") + kBeyondCountText : std::string();
}

}  // namespace

int RunResources(const std::vector<std::string>& words, TextOutput& out) {
    std::optional<ParsedArgs> args;
    if (int usage = OneFileCommand("resources", words, {}, args)) return usage;
    if (out.Options().json) return RunJsonView("resources", args->positional[0], out);
    int status = 0;
    auto opened = OpenTree(args->positional[0], status);
    if (!opened) return status;
    WriteResourceTree(opened->tree, *opened->file, out);
    return out.Finish() ? 0 : kExitWriteError;
}

int RunVersionInfo(const std::vector<std::string>& words, TextOutput& out) {
    std::optional<ParsedArgs> args;
    if (int usage = OneFileCommand("version-info", words, {{"--all", false}}, args)) return usage;
    if (out.Options().json) return RunJsonView("version-info", args->positional[0], out);
    const bool all = args->Has("--all");
    int status = 0;
    // Only the version type is read into the tree.
    auto opened = OpenTree(args->positional[0], status, kRtVersion);
    if (!opened) return status;
    const ResourceTree& tree = opened->tree;
    uint32_t leaf = tree.FirstLeafOfType(kRtVersion);
    if (leaf == ResourceTree::kNoNode) {
        // No version resource is not an error: the absence line, with the note if one applies, is
        // printed and the exit status is 0.
        out.Line(std::string("无版本信息") + BeyondCountNote(tree));
        return out.Finish() ? 0 : kExitWriteError;
    }
    // FirstLeafOfType with a leaf passed in gives the next version leaf after that one. Without
    // --all, the loop stops after the first resource. The first flag keeps the separating blank
    // line away from the first resource.
    for (bool first = true; leaf != ResourceTree::kNoNode; first = false) {
        if (all) {
            // Which resource the lines are of: its name and language as the tree shows them.
            if (!first) out.Write("\r\n");
            // The node one level above the leaf is used as the name. When it is missing, the
            // caption shows the leaf's label alone.
            const uint32_t name = tree.AncestorAt(leaf, 1);
            out.Line("资源: " + (name == ResourceTree::kNoNode ? std::string() : NodeLabel(tree, *opened->file, name) + " ") +
                     NodeLabel(tree, *opened->file, leaf));
        }
        // At most kVersionInfoLimit bytes of the leaf are read.
        const std::vector<uint8_t> data = ReadLeafData(tree.nodes[leaf], *opened->file, kVersionInfoLimit);
        out.Write(VersionInfoText(ParseVersionInfo(data)));
        if (!all) break;
        leaf = tree.FirstLeafOfType(kRtVersion, leaf);
    }
    return out.Finish() ? 0 : kExitWriteError;
}

int RunManifest(const std::vector<std::string>& words, TextOutput& out) {
    std::optional<ParsedArgs> args;
    if (int usage = OneFileCommand("manifest", words, {}, args)) return usage;
    if (out.Options().json) return RunJsonView("manifest", args->positional[0], out);
    int status = 0;
    auto opened = OpenTree(args->positional[0], status, kRtManifest);
    if (!opened) return status;
    // Only the first manifest leaf is shown.
    const uint32_t leaf = opened->tree.FirstLeafOfType(kRtManifest);
    if (leaf == ResourceTree::kNoNode) {
        out.Line(std::string("无清单") + BeyondCountNote(opened->tree));
        return out.Finish() ? 0 : kExitWriteError;
    }
    std::string text = DecodeDocument(ReadLeafData(opened->tree.nodes[leaf], *opened->file, kManifestLimit)).text;
    // The text is made to end with CRLF; empty text gets nothing added.
    if (!text.empty() && !text.ends_with("\r\n")) text += "\r\n";
    out.Write(text);
    return out.Finish() ? 0 : kExitWriteError;
}

// This command ignores TextOutput: the bytes go straight to standard output or to a new file.
int RunExtractResource(const std::vector<std::string>& words, TextOutput&) {
    auto args = ParseArgs("extract-resource", words, {{"-o", true}, {"--output", true}, {"--raw", false}});
    if (!args) return kExitUsage;
    const size_t n = args->positional.size();
    // Three or four words are accepted: FILE TYPE NAME and an optional LANG.
    if (n < 3 || n > 4) return UsageError("'extract-resource' takes FILE TYPE NAME [LANG]");
    const std::string* output = args->Value("-o");
    // When both spellings are given, -o takes precedence over --output.
    if (output == nullptr) output = args->Value("--output");
    if (output == nullptr || output->empty()) return UsageError("'extract-resource' needs -o OUT (- for standard output)");
    const std::string& path = args->positional[0];
    int status = 0;
    auto opened = OpenTree(path, status);
    if (!opened) return status;
    // Without LANG, an empty language is passed to FindLeaf.
    const std::string language = n == 4 ? args->positional[3] : std::string();
    const uint32_t leaf = FindLeaf(opened->tree, *opened->file, args->positional[1], args->positional[2], language);
    if (leaf == ResourceTree::kNoNode) {
        std::fprintf(stderr, "vantle-cli: '%s' has no resource %s %s%s%s\n", path.c_str(), args->positional[1].c_str(),
                     args->positional[2].c_str(), language.empty() ? "" : " ", language.c_str());
        // A missing resource is reported on stderr and exits with kExitNotPe.
        return kExitNotPe;
    }
    const std::vector<uint8_t> bytes = ExportBytes(opened->tree, *opened->file, leaf, args->Has("--raw"));
    // The image is closed once its bytes are held in `bytes`, before any output is written.
    opened->file.reset();
    if (*output == "-") {
        // On a write failure, WriteBytes throws instead of returning a status.
        WriteBytes(bytes);
        return 0;
    }
    // The inspected path is passed along so SaveToNewFile can refuse to write over that file.
    const SaveResult saved = SaveToNewFile(*output, bytes, path);
    if (saved.status == SaveResult::InspectedFile)
        return UsageError("'" + *output + "' is the inspected file; it is never written");
    // A failed save is reported with its reason and exits with kExitWriteError.
    if (saved.status == SaveResult::Failed) {
        std::fprintf(stderr, "vantle-cli: cannot write '%s': %s\n", output->c_str(), saved.reason.c_str());
        return kExitWriteError;
    }
    return 0;
}

}  // namespace vantle::cli

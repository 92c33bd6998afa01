// vantle-cli relocations | tls | load-config | mitigations FILE: the views of what the loader
// reads beyond the headers.
//
// relocations prints the status line and the blocks, the entries of one block (--block N) or of
// every block (--entries, each line led by its block's page RVA); tls and load-config print the
// fields in the editors' manner, then the status line and the list; mitigations prints the
// caption and one line per security feature.

#include <optional>
#include <string>

#include "cli/CliCommand.h"
#include "cli/Commands.h"
#include "core/image/AddressTranslator.h"
#include "core/image/ImageReader.h"
#include "core/image/SectionList.h"
#include "core/loader/LoadConfig.h"
#include "core/loader/Mitigations.h"
#include "core/loader/RelocationRows.h"
#include "core/loader/TlsDirectory.h"
#include "core/report/StructureReport.h"

namespace vantle::cli {

namespace {

// Runs `print` over the one PE image FILE of the command's words with the section list its
// report makes.
template <class PrintText>
int RunOnImage(const char* command, const std::vector<std::string>& words, TextOutput& out, PrintText print) {
    auto args = ParseArgs(command, words, {});
    if (!args) return kExitUsage;
    if (!TakesOneFile(command, *args)) return kExitUsage;
    if (out.Options().json) return RunJsonView(command, args->positional[0], out);
    int status = 0;
    auto file = OpenPeImage(args->positional[0], status);
    if (!file) return status;
    SectionList sections;
    CollectSectionList(&*file, sections);
    out.Write(print(ViewerFile::Over(*file), sections));
    return out.Finish() ? 0 : kExitWriteError;
}

int NoSuchBlock(size_t block, size_t count) {
    return UsageError("'relocations': there is no block " + std::to_string(block) + " (the table has " +
                      std::to_string(count) + (count == 1 ? " block)" : " blocks)"));
}

}  // namespace

int RunRelocations(const std::vector<std::string>& words, TextOutput& out) {
    auto args = ParseArgs("relocations", words, {{"--block", true}, {"--entries", false}});
    if (!args) return kExitUsage;
    if (!TakesOneFile("relocations", *args)) return kExitUsage;
    const std::string* blockText = args->Value("--block");
    const bool entries = args->Has("--entries");
    if (blockText != nullptr && entries) return UsageError("'relocations': choose --block N or --entries, not both");
    std::optional<size_t> block;
    if (blockText != nullptr && !(block = RowNumber("relocations", "--block", *blockText))) return kExitUsage;
    if (out.Options().json) {
        // Every block holds its entries; --block keeps block N alone, --entries changes nothing.
        JsonViewOptions options;
        options.descriptor = block;
        return RunOneRowJson(
            "relocations", args->positional[0], out, options,
            [](const ViewerFile& f, const SectionList& s) { return ListRelocations(f, s).blocks.RowCount(); },
            NoSuchBlock);
    }

    int status = 0;
    auto file = OpenPeImage(args->positional[0], status);
    if (!file) return status;
    SectionList sections;
    CollectSectionList(&*file, sections);
    // One translator for the run; the rows read the bytes they show from the open file, so they
    // are printed before it closes.
    const AddressTranslator translator(sections, *file);
    const RelocationListing listing = ListRelocations(ViewerFile::Over(*file), sections, &translator, true);
    if (entries) return PrintRows(out, listing.status, ListAllRelocationEntries(listing));
    if (!block) return PrintRows(out, listing.status, listing.blocks);
    if (const size_t count = listing.blocks.RowCount(); *block >= count) return NoSuchBlock(*block, count);
    return PrintRows(out, listing.status, ListRelocationEntries(listing, *block));
}

int RunTls(const std::vector<std::string>& words, TextOutput& out) {
    return RunOnImage("tls", words, out, [](const ViewerFile& file, const SectionList& sections) {
        return TlsDirectoryText(TlsDirectoryViewer(file, sections));
    });
}

int RunLoadConfig(const std::vector<std::string>& words, TextOutput& out) {
    return RunOnImage("load-config", words, out, [](const ViewerFile& file, const SectionList& sections) {
        return LoadConfigText(LoadConfigViewer(file, sections));
    });
}

int RunMitigations(const std::vector<std::string>& words, TextOutput& out) {
    return RunOnImage("mitigations", words, out, [](const ViewerFile& file, const SectionList& sections) {
        return std::string(kMitigationsCaption) + "\r\n" + ListMitigations(file, sections).TableText();
    });
}

}  // namespace vantle::cli

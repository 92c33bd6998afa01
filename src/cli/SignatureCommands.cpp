// vantle-cli hashes | rich-header FILE: the fingerprint window's rows, and its Rich header rows
// alone, as "label: value" lines.

#include "cli/CliCommand.h"
#include "cli/Commands.h"
#include "core/image/SectionList.h"
#include "core/report/StructureReport.h"
#include "core/signature/FingerprintRows.h"

namespace vantle::cli {

namespace {

template <class MakeRows>
int RunOnImage(const char* command, const std::vector<std::string>& words, TextOutput& out, MakeRows makeRows) {
    auto args = ParseArgs(command, words, {});
    if (!args) return kExitUsage;
    if (args->positional.size() != 1) return UsageError(std::string("'") + command + "' takes exactly one FILE");
    int status = 0;
    auto file = OpenPeImage(args->positional[0], status);
    if (!file) return status;
    out.Write(LabeledLines(makeRows(*file)));
    return out.Finish() ? 0 : kExitWriteError;
}

}  // namespace

int RunHashes(const std::vector<std::string>& words, TextOutput& out) {
    return RunOnImage("hashes", words, out, [](const ImageFile& file) {
        SectionList sections;
        CollectSectionList(&file, sections);
        return FingerprintRows(MakeFingerprint(file, sections));
    });
}

int RunRichHeader(const std::vector<std::string>& words, TextOutput& out) {
    return RunOnImage("rich-header", words, out,
                      [](const ImageFile& file) { return RichHeaderRows(ReadRichHeader(file)); });
}

}  // namespace vantle::cli

// vantle-cli signature | hashes | rich-header FILE: the signature viewer's rows, the fingerprint
// window's rows, and its Rich header rows alone, as "label: value" lines.

#include "cli/CliCommand.h"
#include "cli/Commands.h"
#include "core/image/SectionList.h"
#include "core/report/StructureReport.h"
#include "core/signature/FingerprintRows.h"
#include "core/signature/SignatureRows.h"

namespace vantle::cli {

namespace {

// Shared by hashes and rich-header, which take no options and one FILE. In JSON mode the path goes
// to RunJsonView before anything is opened. Otherwise the image is opened, `makeRows` builds the
// rows, and they are printed as "label: value" lines. Open failures return OpenPeImage's status as
// the exit code, and a failed final write returns kExitWriteError.
template <class MakeRows>
int RunOnImage(const char* command, const std::vector<std::string>& words, TextOutput& out, MakeRows makeRows) {
    auto args = ParseArgs(command, words, {});
    if (!args) return kExitUsage;
    if (args->positional.size() != 1) return UsageError(std::string("'") + command + "' takes exactly one FILE");
    // JSON output is produced without opening the file here.
    if (out.Options().json) return RunJsonView(command, args->positional[0], out);
    int status = 0;
    auto file = OpenPeImage(args->positional[0], status);
    if (!file) return status;
    out.Write(LabeledLines(makeRows(*file)));
    return out.Finish() ? 0 : kExitWriteError;
}

}  // namespace

// signature FILE [--ca-file PEM]: an unsigned file is no error ("未签名", exit 0).
int RunSignature(const std::vector<std::string>& words, TextOutput& out) {
    auto args = ParseArgs("signature", words, {{"--ca-file", true}});
    if (!args) return kExitUsage;
    if (args->positional.size() != 1) return UsageError("'signature' takes exactly one FILE");
    TrustOptions options;
    // The --ca-file value is kept in TrustOptions and is also copied into the JSON view options,
    // so both output modes use the same CA file.
    if (const std::string* ca = args->Value("--ca-file")) options.caFile = *ca;
    if (out.Options().json) {
        JsonViewOptions view;
        view.caFile = options.caFile;
        return RunJsonView("signature", args->positional[0], out, view);
    }
    int status = 0;
    auto file = OpenPeImage(args->positional[0], status);
    if (!file) return status;
    SectionList sections;
    // The section list is built before ReadSignatures, which takes it together with the file.
    CollectSectionList(&*file, sections);
    out.Write(LabeledLines(SignatureRows(ReadSignatures(*file, sections, options))));
    return out.Finish() ? 0 : kExitWriteError;
}

int RunHashes(const std::vector<std::string>& words, TextOutput& out) {
    // The section list is built inside the lambda for each file that RunOnImage opens.
    return RunOnImage("hashes", words, out, [](const ImageFile& file) {
        SectionList sections;
        CollectSectionList(&file, sections);
        return FingerprintRows(MakeFingerprint(file, sections));
    });
}

int RunRichHeader(const std::vector<std::string>& words, TextOutput& out) {
    // Rich header rows need only the file, so no section list is built.
    return RunOnImage("rich-header", words, out,
                      [](const ImageFile& file) { return RichHeaderRows(ReadRichHeader(file)); });
}

}  // namespace vantle::cli

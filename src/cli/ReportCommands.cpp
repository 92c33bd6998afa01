// vantle-cli report FILE, vantle-cli info FILE: the texts of the main window's two pages.

#include <optional>

#include "cli/CliCommand.h"
#include "cli/Commands.h"
#include "core/image/SectionList.h"
#include "core/report/FileInfoPage.h"
#include "core/report/StructureReport.h"

namespace vantle::cli {

namespace {

// The one FILE a command takes, or nullopt after a usage error.
std::optional<std::string> SingleFile(const char* command, const std::vector<std::string>& words) {
    auto args = ParseArgs(command, words, {});
    if (!args) return std::nullopt;
    if (args->positional.size() != 1) {
        UsageError(std::string("'") + command + "' takes exactly one FILE");
        return std::nullopt;
    }
    return args->positional[0];
}

}  // namespace

int RunReport(const std::vector<std::string>& words, TextOutput& out) {
    auto path = SingleFile("report", words);
    if (!path) return kExitUsage;
    int status = 0;
    auto file = OpenPeImage(*path, status);
    if (!file) return status;
    SectionList sections;
    WriteStructureReport(&*file, sections, out);
    return out.Finish() ? 0 : kExitWriteError;
}

// The page text for any path; the exit status says what was found.
int RunInfo(const std::vector<std::string>& words, TextOutput& out) {
    auto path = SingleFile("info", words);
    if (!path) return kExitUsage;
    if (out.Options().json) return RunJsonView("info", *path, out);
    SectionList sections;
    {
        auto file = ImageFile::Open(*path);
        CollectSectionList(file ? &*file : nullptr, sections);
    }
    FileInfoOutcome outcome = FileInfoOutcome::NoPath;
    out.Write(FileInfoPageText(FileInfoMode::FileInfo, *path, sections, &outcome));
    if (!out.Finish()) return kExitWriteError;
    switch (outcome) {
        case FileInfoOutcome::Pe: return 0;
        case FileInfoOutcome::NotPe: return kExitNotPe;
        default: return kExitCannotOpen;
    }
}

}  // namespace vantle::cli

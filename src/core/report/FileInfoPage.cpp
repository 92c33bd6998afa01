#include "core/report/FileInfoPage.h"

namespace vantle {

std::string AppendFileInfo(const std::string&, const SectionList&, FileInfoOutcome* outcome) {
    if (outcome) *outcome = FileInfoOutcome::NoPath;
    return {};
}

std::string FileInfoPageText(FileInfoMode, const std::string&, const SectionList&, FileInfoOutcome* outcome) {
    if (outcome) *outcome = FileInfoOutcome::NoPath;
    return {};
}

}  // namespace vantle

#include "core/report/FileSummary.h"

namespace vantle {

std::string FormatFileSummary(const ImageFile&, const std::string&, const SectionList&) { return {}; }
std::string FormatLinkerVersion(const ImageFile&) { return {}; }
std::string FormatSubsystem(const ImageFile&) { return {}; }

}  // namespace vantle

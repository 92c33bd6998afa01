#include "core/report/OtherRegionsReport.h"

namespace vantle {

void ReportOtherRegions(const ImageFile&, const SectionList&, std::string&) {}

}  // namespace vantle

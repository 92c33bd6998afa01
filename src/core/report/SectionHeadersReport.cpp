#include "core/report/SectionHeadersReport.h"

namespace vantle {

void ReportSectionTableRegion(const ImageFile&, SectionList&, std::string&) {}
void ReportSectionHeaders(const ImageFile&, SectionList&, std::string&) {}
std::string DescribeSectionCharacteristics(uint32_t) { return {}; }
std::string SectionCharacteristicsTable() { return {}; }
std::string CommonSectionsTable() { return {}; }

}  // namespace vantle

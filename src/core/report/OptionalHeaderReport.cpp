#include "core/report/OptionalHeaderReport.h"

namespace vantle {

OptionalHeader32 ReadOptionalHeader32(const ImageFile&) { return {}; }
OptionalHeader64 ReadOptionalHeader64(const ImageFile&) { return {}; }
void ReportOptionalHeader(const ImageFile&, std::string&) {}
void ReportOptionalHeader32(const ImageFile&, std::string&) {}
void ReportOptionalHeader64(const ImageFile&, std::string&) {}
std::string DescribeSubsystem(uint16_t) { return {}; }

}  // namespace vantle

#include "core/report/NtHeadersReport.h"

namespace vantle {

FileHeader ReadFileHeader(const ImageFile&) { return {}; }
void ReportNtHeadersRegions(const ImageFile&, std::string&) {}
void ReportSignature(const ImageFile&, std::string&) {}
void ReportFileHeader(const ImageFile&, std::string&) {}
std::string DescribeMachine(uint16_t) { return {}; }
std::string DescribeFileCharacteristics(uint16_t) { return {}; }
std::string FileCharacteristicsTable() { return {}; }

}  // namespace vantle

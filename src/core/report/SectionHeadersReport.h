#pragma once
// The section table part of the structure report: the table's overview, every section header
// with its characteristics decomposition, and the two reference tables. Listing the headers
// refills the SectionList.

#include <cstdint>
#include <string>

#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"

namespace vantle {

// Overview of the table; stores the offset just past it as the list's section table end.
void ReportSectionTableRegion(const ImageFile& file, SectionList& sections, std::string& out);
// Every header, added to `sections` (which the caller has emptied); stops at the first header
// out of order and marks the table invalid.
void ReportSectionHeaders(const ImageFile& file, SectionList& sections, std::string& out);

std::string DescribeSectionCharacteristics(uint32_t characteristics);
std::string SectionCharacteristicsTable();
std::string CommonSectionsTable();

}  // namespace vantle

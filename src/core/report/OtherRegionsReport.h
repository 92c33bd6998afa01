#pragma once
// The last piece of the structure report: the padding after the section table, each section's
// data range, the appended data, and the closing lines.

#include <string>

#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"

namespace vantle {

void ReportOtherRegions(const ImageFile& file, const SectionList& sections, std::string& out);

}  // namespace vantle

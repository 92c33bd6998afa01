#pragma once
// The fifteen-line summary of a PE file shown on the file information page.

#include <string>

#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"

namespace vantle {

// `file` has passed IsPeFile; `path` names it (for its size and times); `sections` is the list
// the structure report of this file has just filled. The last line has no line end.
std::string FormatFileSummary(const ImageFile& file, const std::string& path, const SectionList& sections);
std::string FormatLinkerVersion(const ImageFile& file);  // "major.minor"
std::string FormatSubsystem(const ImageFile& file);

}  // namespace vantle

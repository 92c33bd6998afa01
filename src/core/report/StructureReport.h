#pragma once
// The structure report: the annotated text that walks a PE file from its first byte to its last.

#include <string>

#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"
#include "core/report/TextSink.h"

namespace vantle {

// Empties `sections` (marking the table valid again) and, when `file` is a PE image, returns
// its report and refills `sections` with its section headers. Anything else (no file, not a PE
// image) gives an empty text and an empty list.
std::string BuildStructureReport(const ImageFile* file, SectionList& sections);

// The same report handed to `sink` piece by piece as it is made, block by block through the
// section table, so it is never held whole; `sections` ends as with BuildStructureReport.
void WriteStructureReport(const ImageFile* file, SectionList& sections, TextSink& sink);

// Leaves `sections` exactly as BuildStructureReport leaves it for the same file, without making
// the text: for the tools that need the section list of the last report but not the report.
void CollectSectionList(const ImageFile* file, SectionList& sections);

}  // namespace vantle

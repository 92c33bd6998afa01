#pragma once
// The section table part of the structure report: the table's overview, every section header
// with its characteristics decomposition, and the two reference tables. Listing the headers
// refills the SectionList.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"
#include "core/report/SectionFlags.h"
#include "core/report/TextSink.h"

namespace vantle {

// Overview of the table; stores the offset just past it as the list's section table end.
void ReportSectionTableRegion(const ImageFile& file, SectionList& sections, std::string& out);
// Every header, added to `sections` (which the caller has emptied); stops at the first header
// out of order and marks the table invalid.
void ReportSectionHeaders(const ImageFile& file, SectionList& sections, std::string& out);
// The same text handed to `sink` block by block on the way (see TextBuffer); what is not yet
// handed on is left in `out`.
void ReportSectionHeaders(const ImageFile& file, SectionList& sections, std::string& out, TextSink& sink);
// What the two above do to `sections` (table end, headers, validity), without the text.
void CollectSectionHeaders(const ImageFile& file, SectionList& sections);

// The set bits of a Characteristics value, group by group from the highest four bits down,
// as the report shows them ("20000000h 40000000h 00000020h ").
std::string DescribeSectionCharacteristics(uint32_t characteristics);
void AppendSectionCharacteristics(std::string& out, uint32_t characteristics);
// The fixed reference tables that follow the headers.
std::string SectionCharacteristicsTable();
std::string CommonSectionsTable();

// One header's block, from its column heading to its closing short rule, for the header whose
// first byte lies at `fileOffset`. Written from a prepared template with the digits put in
// place, since a table may hold 65535 headers.
void AppendSectionHeaderBlock(std::string& out, uint32_t fileOffset, const SectionEntry& header);
// The same text through printf formats: the plain form the template must always match.
void AppendSectionHeaderBlockPrintf(std::string& out, uint32_t fileOffset, const SectionEntry& header);

// The most headers ReportSectionHeaders can list for this file: NumberOfSections, but no more
// than the whole headers the file holds from the table's start plus two. Past the end of the
// file every header reads as zeros, and the second such header is out of order and ends the
// listing, so a huge count in a small file costs no more than the file's size allows.
size_t ListableSectionCount(const ImageFile& file);

// At least as many bytes as ReportSectionHeaders appends for a table of `count` headers.
size_t SectionHeadersReportSizeBound(size_t count);

}  // namespace vantle

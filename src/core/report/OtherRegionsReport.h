#pragma once
// The last piece of the structure report: the padding after the section table, each section's
// data range, the appended data, and the closing lines.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"
#include "core/report/TextSink.h"

namespace vantle {

// Works from what the section header report left: the listed sections and the table's end.
// Only the file's size and FileAlignment are read; the data themselves never are.
void ReportOtherRegions(const ImageFile& file, const SectionList& sections, std::string& out);
// The same text handed to `sink` block by block on the way (see TextBuffer); what is not yet
// handed on is left in `out`.
void ReportOtherRegions(const ImageFile& file, const SectionList& sections, std::string& out, TextSink& sink);

// "[地址(RAW)范围:0x%08x - 0x%08x] [长度:%xh]\r\n": a region's first and last offset and its
// length, written without printf since there is one per section.
void AppendRegionLine(std::string& out, uint32_t first, uint32_t last, uint32_t length);

// At least as many bytes as ReportOtherRegions appends for `count` sections.
size_t OtherRegionsReportSizeBound(size_t count);

}  // namespace vantle

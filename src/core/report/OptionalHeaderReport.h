#pragma once
// The optional header part of the structure report (32-bit or 64-bit form, chosen by Machine),
// ending with the data directory range, heading and table.

#include <cstdint>
#include <string>

#include "core/image/ImageFile.h"
#include "core/image/OptionalHeader.h"
#include "core/report/HeaderFields.h"

namespace vantle {

void ReportOptionalHeader(const ImageFile& file, std::string& out);
void ReportOptionalHeader32(const ImageFile& file, std::string& out);
void ReportOptionalHeader64(const ImageFile& file, std::string& out);

}  // namespace vantle

#pragma once
// The optional header part of the structure report (32-bit or 64-bit form, chosen by Machine),
// ending with the data directory range, heading and table.

#include <cstdint>
#include <string>

#include "core/image/ImageFile.h"

namespace vantle {

struct OptionalHeader32 {
    uint8_t bytes[0xE0] = {};
};
struct OptionalHeader64 {
    uint8_t bytes[0xF0] = {};
};

OptionalHeader32 ReadOptionalHeader32(const ImageFile& file);
OptionalHeader64 ReadOptionalHeader64(const ImageFile& file);

void ReportOptionalHeader(const ImageFile& file, std::string& out);
void ReportOptionalHeader32(const ImageFile& file, std::string& out);
void ReportOptionalHeader64(const ImageFile& file, std::string& out);

std::string DescribeSubsystem(uint16_t subsystem);

}  // namespace vantle

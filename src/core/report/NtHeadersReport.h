#pragma once
// The NT headers part of the structure report: the overview of signature, file header and
// optional header, the PE signature, and IMAGE_FILE_HEADER with its machine description,
// characteristics decomposition and the characteristics reference table.

#include <cstdint>
#include <string>

#include "core/image/ImageFile.h"

namespace vantle {

// The 20-byte IMAGE_FILE_HEADER at e_lfanew + 4; bytes the file does not hold are 0.
struct FileHeader {
    uint8_t bytes[20] = {};
};

FileHeader ReadFileHeader(const ImageFile& file);

void ReportNtHeadersRegions(const ImageFile& file, std::string& out);
void ReportSignature(const ImageFile& file, std::string& out);
void ReportFileHeader(const ImageFile& file, std::string& out);

std::string DescribeMachine(uint16_t machine);
std::string DescribeFileCharacteristics(uint16_t characteristics);
std::string FileCharacteristicsTable();

}  // namespace vantle

#pragma once
// The table of the sixteen data directory entries that closes the optional header report.

#include <string>

#include "core/image/ImageFile.h"
#include "core/image/OptionalHeader.h"

namespace vantle {

// Appends the table for `entries` (taken from the optional header just read). The file gives
// the directory's file offset; `offsetShift` (0 for the 32-bit layout, 16 for the 64-bit one)
// moves the offsets shown relative to e_lfanew. All sixteen entries are listed, whatever
// NumberOfRvaAndSizes says.
void ReportDataDirectories(const ImageFile& file, unsigned offsetShift, const DataDirectoryArray& entries,
                           std::string& out);

}  // namespace vantle

/*
 * Appends the data directory table: a rule, a column header, then one row per entry giving its
 * file offset, its offset from e_lfanew, its RVA and its size, and a closing rule.
 */
#include "core/report/DataDirectoryReport.h"

#include "core/image/ImageReader.h"
#include "core/image/TextFormat.h"
#include "core/report/HeaderFields.h"

namespace vantle {

// The loop indexes the field table with each entry index, so the table must have one row per
// entry.
static_assert(kDataDirectoryFields.size() == kDataDirectoryCount);

void ReportDataDirectories(const ImageFile& file, unsigned offsetShift, const DataDirectoryArray& entries,
                           std::string& out) {
    out += kShortRule;
    out += "        [成员]             [地址(RAW)]\t       [偏移量]         [数据:RVA]       [大小]         "
           "[说明]                   [结构]\r\n";
    uint32_t directory = GetDataDirectoryOffset(file);
    for (unsigned i = 0; i < kDataDirectoryCount; ++i) {
        const DataDirectoryField& row = kDataDirectoryFields[i];
        out += row.reportName;
        uint32_t at = kDataDirectoryEntrySize * i;
        // 0x78 is the optional header's 0x18 plus the directory's 0x60. Entry 1 of a 32-bit image
        // shows e_lfanew+0x080; with a shift of 16 it shows e_lfanew+0x090.
        AppendFormat(out, "0x%08x     [e_lfanew+0x%03X]     0x%08X     0x%08X", directory + at, 0x78 + offsetShift + at,
                     entries[i].virtualAddress, entries[i].size);
        out += row.reportNote;
        out += "\r\n";
    }
    out += kShortRule;
}

}  // namespace vantle

#pragma once
// The section table viewer's list: one row per record of the section list of the last report,
// and the status line with the NumberOfSections the file holds now.

#include <span>
#include <string>
#include <vector>

#include "core/image/SectionList.h"
#include "core/viewers/RowTable.h"
#include "core/viewers/ViewerFile.h"

namespace vantle {

// Name, virtual offset and size, raw offset and size, flags; six columns of 88 pixels.
class SectionRows : public RowTable {
public:
    SectionRows() = default;
    explicit SectionRows(std::vector<SectionEntry> records) : records_(std::move(records)) {}

    size_t RowCount() const override { return records_.size(); }
    std::span<const ColumnSpec> Columns() const override;
    void AppendCell(std::string& out, size_t row, size_t column) const override;

    const SectionEntry& Record(size_t row) const { return records_[row]; }

private:
    std::vector<SectionEntry> records_;
};

struct SectionListing {
    SectionRows rows;
    std::string status;  // "数目：N", with "      *段结构存在异常!" after it while the table is abnormal
};

// The list after a load. A file that cannot be opened gives no rows and "数目：0" alone; without
// a file, and for a file that is not a PE image, the count is 0 and the rows are the records.
SectionListing ListSections(const ViewerFile& file, const SectionList& sections);

}  // namespace vantle

#pragma once
// A list of "label, value" rows: the windows that show one finding per row (the fingerprint,
// the signature). The command-line tool prints the same rows as "label: value" lines.

#include <span>
#include <string>
#include <vector>

#include "core/viewers/RowTable.h"

namespace vantle {

struct LabeledValue {
    std::string label;
    std::string value;
};

class LabelValueRows : public RowTable {
public:
    LabelValueRows() = default;
    explicit LabelValueRows(std::vector<LabeledValue> rows) : rows_(std::move(rows)) {}

    size_t RowCount() const override { return rows_.size(); }
    std::span<const ColumnSpec> Columns() const override;
    void AppendCell(std::string& out, size_t row, size_t column) const override;

    const std::vector<LabeledValue>& Rows() const { return rows_; }

private:
    std::vector<LabeledValue> rows_;
};

// Each row as "label: value" and CR LF.
std::string LabeledLines(const std::vector<LabeledValue>& rows);

}  // namespace vantle

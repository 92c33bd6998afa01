/*
 * Shows label/value pairs as two columns whose cells are the stored strings. LabeledLines writes
 * the same pairs as text lines.
 */
#include "core/viewers/LabelValueRows.h"

namespace vantle {

namespace {
constexpr ColumnSpec kColumns[] = {{"项目", 180}, {"值", 460}};
}  // namespace

std::span<const ColumnSpec> LabelValueRows::Columns() const { return kColumns; }

void LabelValueRows::AppendCell(std::string& out, size_t row, size_t column) const {
    // Any column other than 0 gives the value.
    out += column == 0 ? rows_[row].label : rows_[row].value;
}

std::string LabeledLines(const std::vector<LabeledValue>& rows) {
    std::string text;
    for (const LabeledValue& row : rows) {
        text += row.label;
        text += ": ";
        text += row.value;
        text += "\r\n";
    }
    return text;
}

}  // namespace vantle

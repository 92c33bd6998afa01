#include "core/viewers/RowTable.h"

namespace vantle {

std::string RowTable::Cell(size_t row, size_t column) const {
    std::string text;
    AppendCell(text, row, column);
    return text;
}

void RowTable::AppendRowText(std::string& out, size_t row) const {
    const size_t columns = ColumnCount();
    for (size_t c = 0; c < columns; ++c) {
        if (c > 0) out += "  ";
        AppendCell(out, row, c);
    }
}

std::string RowTable::RowText(size_t row) const {
    std::string text;
    AppendRowText(text, row);
    return text;
}

std::string RowTable::TableText() const {
    std::string text;
    const size_t rows = RowCount();
    for (size_t r = 0; r < rows; ++r) {
        AppendRowText(text, r);
        text += "\r\n";
    }
    return text;
}

void AppendHex(std::string& out, uint64_t value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char buffer[16];
    if (digits < 1) digits = 1;
    if (digits > 16) digits = 16;
    for (int i = digits - 1; i >= 0; --i) {
        buffer[i] = kDigits[value & 0xF];
        value >>= 4;
    }
    out.append(buffer, static_cast<size_t>(digits));
}

void AppendDecimal(std::string& out, int64_t value) {
    char buffer[24];
    size_t at = sizeof buffer;
    // Work on the magnitude as unsigned, so the most negative value does not overflow.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        buffer[--at] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) buffer[--at] = '-';
    out.append(buffer + at, sizeof buffer - at);
}

}  // namespace vantle

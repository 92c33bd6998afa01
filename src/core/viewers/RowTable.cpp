#include "core/viewers/RowTable.h"

#include <cstring>

#include "core/report/HexText.h"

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
    // All sixteen digits at once (a list of a million rows writes several per row), then the
    // last `digits` of them.
    if (digits < 1) digits = 1;
    if (digits > 16) digits = 16;
    char buffer[16];
    const uint64_t high = hextext::HexDigits8(static_cast<uint32_t>(value >> 32), true);
    const uint64_t low = hextext::HexDigits8(static_cast<uint32_t>(value), true);
    std::memcpy(buffer, &high, 8);
    std::memcpy(buffer + 8, &low, 8);
    out.append(buffer + 16 - digits, static_cast<size_t>(digits));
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

#pragma once
// The rows of a viewer's list, their cell texts and the texts copied from them.
//
// Each list holds its rows as the values read from the file and makes a cell's text only when
// it is asked for, so a list of a million rows costs its values, not a million strings. The
// window, the clipboard and the command-line tool all take their texts from here:
// - a row's text is its cells from the first column to the last joined by two blanks;
// - a table's text is every row's text, each followed by CR LF; no heading.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vantle {

// One column of a list: its title and its width in pixels.
struct ColumnSpec {
    const char* title;
    int width;
};

class RowTable {
public:
    virtual ~RowTable() = default;

    virtual size_t RowCount() const = 0;
    virtual std::span<const ColumnSpec> Columns() const = 0;
    // Appends the text of cell (row, column); row < RowCount(), column < Columns().size().
    virtual void AppendCell(std::string& out, size_t row, size_t column) const = 0;

    size_t ColumnCount() const { return Columns().size(); }
    std::string Cell(size_t row, size_t column) const;
    // The cells of `row` joined by two blanks, without a line end.
    std::string RowText(size_t row) const;
    // A list may give a faster way to the same text.
    virtual void AppendRowText(std::string& out, size_t row) const;
    // Every row's text followed by "\r\n"; empty for a list without rows.
    std::string TableText() const;
};

// Upper-case hexadecimal of the low `digits` hexadecimal digits of `value`, zero-padded
// ("%02X", "%04X", "%08X", and sixteen digits as FormatHex64 gives).
void AppendHex(std::string& out, uint64_t value, int digits);
// Decimal of a signed value ("%d").
void AppendDecimal(std::string& out, int64_t value);

}  // namespace vantle

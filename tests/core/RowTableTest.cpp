/*
 * Checks RowTable's text building through a four-column table of fixed strings, the hex and
 * decimal appenders against printf, and FileSnapshot against direct reads from the file. Rows join
 * their cells with two-space separators, and the table text ends each row in CRLF. A snapshot
 * holds only the captured parts of the file, so names read from it must match ReadNameAt at every
 * captured offset.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "core/image/ValueFormat.h"
#include "core/viewers/FileSnapshot.h"
#include "core/viewers/RowTable.h"

namespace vantle {
namespace {

// Rows of four cells given as texts.
class TextRows : public RowTable {
public:
    explicit TextRows(std::vector<std::vector<std::string>> rows) : rows_(std::move(rows)) {}
    size_t RowCount() const override { return rows_.size(); }
    std::span<const ColumnSpec> Columns() const override { return kColumns; }
    // Appends the stored text for the cell unchanged. Each row vector must hold four strings,
    // since every column is asked for.
    void AppendCell(std::string& out, size_t row, size_t column) const override { out += rows_[row][column]; }

private:
    static constexpr ColumnSpec kColumns[] = {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}};
    std::vector<std::vector<std::string>> rows_;
};

TEST(RowTableTest, RowAndTableTexts) {
    TextRows rows({{"00002040", "00000840", "0000A1B2", "01A2"}, {"x", "", "", "y"}});
    EXPECT_EQ(rows.RowText(0), "00002040  00000840  0000A1B2  01A2");
    // Empty cells keep their separators: two empty middle cells give six blanks in a row.
    EXPECT_EQ(rows.RowText(1), "x      y");
    EXPECT_EQ(rows.TableText(), "00002040  00000840  0000A1B2  01A2\r\nx      y\r\n");
    EXPECT_EQ(rows.Cell(0, 2), "0000A1B2");
    // An empty table yields an empty string, with no line ending.
    EXPECT_EQ(TextRows({}).TableText(), "");
}

TEST(RowTableTest, NumbersAsPrintfWritesThem) {
    for (uint64_t v : {uint64_t{0}, uint64_t{0xA}, uint64_t{0x1A2}, uint64_t{0xFFFF}, uint64_t{0x12345678},
                       uint64_t{0xFFFFFFFF}, uint64_t{0x123456789ABCDEF0}, ~uint64_t{0}}) {
        char expected[40];
        std::string text;
        // Each value is tried at 8, 4 and 16 digits. Casting first keeps only the low bits, so ~0
        // becomes FFFFFFFF and FFFF. The 16-digit form is compared with FormatHex64 rather than
        // with printf.
        AppendHex(text, static_cast<uint32_t>(v), 8);
        std::snprintf(expected, sizeof expected, "%08X", static_cast<unsigned>(v));
        EXPECT_EQ(text, expected);
        text.clear();
        AppendHex(text, static_cast<uint16_t>(v), 4);
        std::snprintf(expected, sizeof expected, "%04X", static_cast<unsigned>(static_cast<uint16_t>(v)));
        EXPECT_EQ(text, expected);
        text.clear();
        AppendHex(text, v, 16);
        EXPECT_EQ(text, FormatHex64(v));
    }
    // INT64_MIN is included because its magnitude has no positive int64 counterpart.
    for (int64_t v : {int64_t{0}, int64_t{16}, int64_t{65535}, int64_t{-1}, INT64_MIN, INT64_MAX}) {
        char expected[40];
        std::snprintf(expected, sizeof expected, "%" PRId64, v);
        std::string text;
        AppendDecimal(text, v);
        EXPECT_EQ(text, expected);
    }
}

// The names a list shows later from its copy of the file read exactly as ReadNameAt reads them
// from the file.
TEST(FileSnapshotTest, NamesReadAsFromTheFile) {
    // Zeros at 0x10, 0x27 (the end of K32.dll), 0x45, 0xFFFD and 0x10003 end the names. Offsets
    // near 0x23000 test names cut off by the end of the file, and offsets from 0x7FFFFFFF up test
    // offset arithmetic near 2^32.
    std::string bytes(0x23000, 'A');
    bytes[0x10] = 0;
    bytes.replace(0x20, 8, std::string("K32.dll\0", 8));
    bytes.replace(0x40, 5, "a/b:c");
    bytes[0x45] = 0;
    bytes[0xFFFD] = 0;  // a name over a piece boundary follows
    bytes.replace(0xFFFE, 6, std::string("\xC4\xDA\xB4\xE6x\0", 6));
    const ImageFile file = ImageFile::FromBytes(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    for (uint32_t offset : {0x0u, 0x11u, 0x20u, 0x40u, 0xFFFEu, 0x10000u, 0x22F00u, 0x22FFFu, 0x23000u, 0x7FFFFFFFu,
                            0x80000000u, 0xFFFFFFFFu}) {
        // A fresh snapshot per offset holds just the 260 bytes captured there, so each read can
        // use only that capture.
        FileSnapshot snapshot(file);
        snapshot.Capture(file, offset, 260);
        EXPECT_EQ(ReadNameFrom(snapshot, offset), ReadNameAt(file, offset)) << std::hex << offset;
    }
    FileSnapshot snapshot(file);
    for (uint32_t offset = 0; offset < 0x23000; offset += 0x100) snapshot.Capture(file, offset, 260);
    // Capturing every 0x100 bytes across the whole file still stores three pieces. A byte outside
    // the file, or one never captured, reads as -1.
    EXPECT_EQ(snapshot.PieceCount(), 3u);  // each piece once
    EXPECT_EQ(snapshot.ByteAt(0x23000), -1);
    EXPECT_EQ(FileSnapshot(file).ByteAt(0x20), -1);  // nothing captured
}

}  // namespace
}  // namespace vantle

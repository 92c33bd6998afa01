/*
 * Builds the section viewer's list. SectionRows holds copies of the section records and formats a
 * cell when asked for it: the name through FormatSectionName, the other fields as eight hex
 * digits. ListSections pairs those rows with a status line. The count in that line is read from
 * the file's header, not from the records.
 */
#include "core/viewers/SectionTableRows.h"

#include "core/image/ImageReader.h"
#include "core/image/TextFormat.h"
#include "core/image/ValueFormat.h"

namespace vantle {

namespace {

constexpr ColumnSpec kColumns[] = {
    {"名称", 88},          {"V.内存中偏移", 88}, {"V.内存中大小", 88},
    {"R.文件中偏移", 88},  {"R.文件中大小", 88}, {"标志", 88},
};

}  // namespace

std::span<const ColumnSpec> SectionRows::Columns() const { return kColumns; }

void SectionRows::AppendCell(std::string& out, size_t row, size_t column) const {
    const SectionEntry& s = records_[row];
    switch (column) {
        case 0: out += FormatSectionName(s.Name()); break;
        // The virtual offset before the virtual size, the raw offset before the raw size,
        // though the header stores each size first.
        case 1: AppendHex(out, s.VirtualAddress(), 8); break;
        case 2: AppendHex(out, s.VirtualSize(), 8); break;
        case 3: AppendHex(out, s.PointerToRawData(), 8); break;
        case 4: AppendHex(out, s.SizeOfRawData(), 8); break;
        case 5: AppendHex(out, s.Characteristics(), 8); break;
        default: break;
    }
}

SectionListing ListSections(const ViewerFile& file, const SectionList& sections) {
    SectionListing listing;
    // This returns before the rows are set, so an unreadable file shows no rows at all.
    if (file.State() == FileState::CannotOpen) {
        listing.status = "数目：0";
        return listing;
    }
    int count = 0;
    // The count comes only from a file that is Open and is a PE image. Otherwise it stays 0 while
    // the rows still list every record, so the count need not match RowCount().
    if (file.State() == FileState::Open && IsPeFile(*file.Image())) count = GetNumberOfSections(*file.Image());
    listing.rows = SectionRows(sections.Records());
    listing.status = Format("数目：%d", count);
    // The abnormal-table note follows the count, as in "数目：4      *段结构存在异常!".
    if (!sections.SectionTableValid()) listing.status += "      *段结构存在异常!";
    return listing;
}

}  // namespace vantle

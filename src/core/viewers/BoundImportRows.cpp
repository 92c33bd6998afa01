/*
 * Reads the bound import table of a PE file into two row tables: the descriptors, and the
 * forwarder records of one descriptor. Both walks read 8-byte records with ReadRecord and stop at
 * an end record. Each record's name is captured into a FileSnapshot, so the cells can show names
 * later without reading the file again. ListForwarders finds a descriptor's first forwarder offset
 * from the counts in the descriptor list, then hands it to ListForwardersAt.
 */
#include "core/viewers/BoundImportRows.h"

#include "core/image/DirectoryLocator.h"
#include "core/image/ImageReader.h"
#include "core/image/TextFormat.h"
#include "core/image/ValueFormat.h"

namespace vantle {

namespace {

constexpr ColumnSpec kDescriptorColumns[] = {
    {"DLL Name", 100}, {"日期时间戳", 80}, {"日历时间", 135}, {"Offset Module Name", 130},
    {"NumberOfModuleForwarderRefs", 185},
};
constexpr ColumnSpec kForwarderColumns[] = {
    {"DLL Name", 100}, {"日期时间戳", 80}, {"日历时间", 135}, {"Offset Module Name", 130},
    {"Reserved(保留)", 185},
};

constexpr uint64_t kRecordSize = kBoundRecordSize;
// A name is read with ReadNameAt: at most 260 bytes from its offset.
constexpr size_t kNameSpan = 260;

BoundRecord ReadRecord(const ImageFile& file, uint64_t at) {
    uint8_t b[kRecordSize] = {};
    file.ReadAt(at, b, sizeof b);
    // The record is little-endian: four bytes of TimeDateStamp, then two of OffsetModuleName, then
    // two of the last field. The buffer starts zeroed, so a record past the end of the file parses
    // as zero.
    return {uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24,
            static_cast<uint16_t>(b[4] | b[5] << 8), static_cast<uint16_t>(b[6] | b[7] << 8)};
}

// Either field being zero ends a walk, not just an all-zero record; a record with stamp 0 stops
// the list even if it has a name offset.
bool IsEndRecord(const BoundRecord& r) { return r.timeDateStamp == 0 || r.offsetModuleName == 0; }

}  // namespace

std::span<const ColumnSpec> BoundImportRows::Columns() const {
    if (kind_ == Kind::Descriptors) return kDescriptorColumns;
    return kForwarderColumns;
}

void BoundImportRows::AppendCell(std::string& out, size_t row, size_t column) const {
    const BoundRecord& r = records_[row];
    switch (column) {
        // Name offsets count from the table's start, so the snapshot is read at tableOffset_ plus
        // the record's offset, which is where the walk captured it.
        case 0: out += ReadNameFrom(names_, tableOffset_ + r.offsetModuleName); break;
        case 1: AppendHex(out, r.timeDateStamp, 8); break;
        // The stamp is passed as signed, so values of 0x80000000 and above reach FormatTimeStamp
        // as negative.
        case 2: out += FormatTimeStamp(static_cast<int32_t>(r.timeDateStamp)); break;
        case 3: AppendHex(out, r.offsetModuleName, 4); break;
        case 4:
            // The last field is shown twice: in hexadecimal with an "h" mark, then in decimal with
            // a "d" mark.
            AppendHex(out, r.last, 4);
            out += "h ";
            AppendDecimal(out, r.last);
            out += "d";
            break;
        default: break;
    }
}

RawName BoundImportRows::Name(size_t row) const {
    return ReadRawNameFrom(names_, tableOffset_ + records_[row].offsetModuleName);
}

BoundImportListing ListBoundImports(const ViewerFile& source, const SectionList& sections) {
    BoundImportListing listing;
    listing.status = "[绑定导入表]数目：0";
    const ImageFile* file = source.Image();
    if (file == nullptr || !IsPeFile(*file)) return listing;
    uint32_t size = 0;
    const uint32_t table = DirectoryLocator().LocateBoundImportTable(*file, sections, size);
    // The size plays no other part: the table runs to its end record.
    if (table == 0 || size == 0) return listing;

    FileSnapshot names(*file);
    std::vector<BoundRecord> rows;
    // Each descriptor is followed by its forwarder records. Every step moves on by at least one
    // record, and records past the end of the file read as zero, so the walk ends there at the
    // latest.
    uint64_t refs = 0;
    for (;;) {
        // The next descriptor lies past every descriptor already read and all their forwarder
        // records. After two descriptors declaring 3 and 0 forwarders, the third is at table + 8 *
        // (2 + 3).
        const BoundRecord d = ReadRecord(*file, uint64_t{table} + kRecordSize * (rows.size() + refs));
        if (IsEndRecord(d)) break;
        // Up to kNameSpan bytes at the name are captured, so the list can show the name later from
        // the snapshot.
        names.Capture(*file, static_cast<uint32_t>(table + d.offsetModuleName), kNameSpan);
        rows.push_back(d);
        // refs grows by the declared count, which skips the forwarder records in the offset
        // arithmetic without reading them.
        refs += d.last;
    }
    listing.status = Format("[绑定导入表]数目：%zu", rows.size());
    listing.rows = BoundImportRows(BoundImportRows::Kind::Descriptors, table, std::move(rows), std::move(names));
    return listing;
}

ForwarderListing ListForwarders(const ViewerFile& source, const SectionList& sections,
                                const BoundImportRows& descriptors, size_t row) {
    ForwarderListing listing;
    // A descriptor declaring no forwarders is answered at once, before the file's state is
    // checked.
    const uint16_t wanted = descriptors.Row(row).last;
    if (wanted == 0) {
        listing.statusSuffix = "  [Module Forwarders]数目：0";
        return listing;
    }
    if (source.State() == FileState::CannotOpen) {
        listing.statusSuffix = "  (*读文件失败)";
        return listing;
    }
    const ImageFile* file = source.Image();
    if (file == nullptr || !IsPeFile(*file)) return listing;
    uint32_t size = 0;
    const uint32_t table = DirectoryLocator().LocateBoundImportTable(*file, sections, size);
    if (table == 0 || size == 0) return listing;

    // The record just after the picked descriptor's own: past every descriptor before it and
    // their forwarder records.
    uint64_t before = 0;
    for (size_t r = 0; r < row; ++r) before += descriptors.Row(r).last;
    // For row 2, where rows 0 and 1 declare 1 and 4 forwarders, before is 5 and the first
    // forwarder is at table + 8 * (2 + 1 + 5), which is table + 64.
    return ListForwardersAt(*file, table, uint64_t{table} + kRecordSize * (row + 1 + before), wanted);
}

ForwarderListing ListForwardersAt(const ImageFile& file, uint32_t table, uint64_t at, uint16_t wanted) {
    ForwarderListing listing;
    FileSnapshot names(file);
    std::vector<BoundRecord> rows;
    // At most `wanted` records are read. An end record stops the walk early, and the count shown
    // is then smaller than the declared one.
    for (uint32_t remaining = wanted; remaining > 0; --remaining, at += kRecordSize) {
        const BoundRecord f = ReadRecord(file, at);
        if (IsEndRecord(f)) break;
        names.Capture(file, static_cast<uint32_t>(table + f.offsetModuleName), kNameSpan);
        rows.push_back(f);
    }
    listing.statusSuffix = Format("  [Module Forwarders]数目：%zu", rows.size());
    listing.rows = BoundImportRows(BoundImportRows::Kind::Forwarders, table, std::move(rows), std::move(names));
    return listing;
}

}  // namespace vantle

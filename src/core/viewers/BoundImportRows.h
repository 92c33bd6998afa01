#pragma once
// The bound import viewer's two lists: the bound import descriptors, and the forwarder records
// of one of them.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/image/SectionList.h"
#include "core/image/ValueFormat.h"
#include "core/viewers/FileSnapshot.h"
#include "core/viewers/RowTable.h"
#include "core/viewers/ViewerFile.h"

namespace vantle {

// One 8-byte record of the bound import table: an IMAGE_BOUND_IMPORT_DESCRIPTOR, whose last
// field is NumberOfModuleForwarderRefs, or an IMAGE_BOUND_FORWARDER_REF, whose last is Reserved.
struct BoundRecord {
    uint32_t timeDateStamp = 0;
    uint16_t offsetModuleName = 0;
    uint16_t last = 0;
};

// DLL Name, 日期时间戳, 日历时间, Offset Module Name, and NumberOfModuleForwarderRefs (the
// descriptor list) or Reserved(保留) (the forwarder list). Names count from the table's start.
class BoundImportRows : public RowTable {
public:
    enum class Kind { Descriptors, Forwarders };

    explicit BoundImportRows(Kind kind = Kind::Descriptors) : kind_(kind) {}
    BoundImportRows(Kind kind, uint32_t tableOffset, std::vector<BoundRecord> records, FileSnapshot names)
        : kind_(kind), tableOffset_(tableOffset), records_(std::move(records)), names_(std::move(names)) {}

    size_t RowCount() const override { return records_.size(); }
    std::span<const ColumnSpec> Columns() const override;
    void AppendCell(std::string& out, size_t row, size_t column) const override;

    const BoundRecord& Row(size_t row) const { return records_[row]; }
    // The DLL name of `row` before decoding, as its cell reads it.
    RawName Name(size_t row) const;
    // The file offset of the bound import table the names count from.
    uint32_t TableOffset() const { return tableOffset_; }

private:
    Kind kind_;
    uint32_t tableOffset_ = 0;
    std::vector<BoundRecord> records_;
    FileSnapshot names_;
};

struct BoundImportListing {
    BoundImportRows rows{BoundImportRows::Kind::Descriptors};
    std::string status;  // "[绑定导入表]数目：N"
};

// The descriptor list after a load: the descriptors up to the end record (a zero TimeDateStamp
// or OffsetModuleName), each followed by its forwarder records; records past the end of the
// file read as zero, so the walk also ends where the file ends.
BoundImportListing ListBoundImports(const ViewerFile& file, const SectionList& sections);

struct ForwarderListing {
    BoundImportRows rows{BoundImportRows::Kind::Forwarders};
    // What the status line shows behind the descriptor count text: "  [Module Forwarders]数目：N",
    // "  (*读文件失败)", or nothing (no file, not a PE image, no bound import table).
    std::string statusSuffix;
};

// The forwarder records that follow descriptor `row` of `descriptors` (as listed by the last
// load), at most its NumberOfModuleForwarderRefs, up to an end record or the end of the file.
ForwarderListing ListForwarders(const ViewerFile& file, const SectionList& sections,
                                const BoundImportRows& descriptors, size_t row);

// The forwarder records of a descriptor that declares `wanted` of them, the first at file offset
// `at` of the table at `table`: at most `wanted`, up to an end record or the end of the file.
// (ListForwarders finds `at` from the rows before; a walk over every descriptor keeps it.)
ForwarderListing ListForwardersAt(const ImageFile& file, uint32_t table, uint64_t at, uint16_t wanted);

// Size of one record of the bound import table.
inline constexpr uint64_t kBoundRecordSize = 8;

}  // namespace vantle

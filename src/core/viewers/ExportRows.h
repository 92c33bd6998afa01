#pragma once
// The export viewer: the fields of the image's export directory, and one row per export in
// ordinal order.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/editors/EditorPage.h"
#include "core/image/LoaderDirectory.h"
#include "core/image/SectionList.h"
#include "core/viewers/FileSnapshot.h"
#include "core/viewers/RowTable.h"
#include "core/viewers/ViewerFile.h"

namespace vantle {

class AddressTranslator;

inline constexpr const char kExportDirectoryCaption[] = "[ Export Directory (导出表) ]";

// The ids of the directory's fields: 1000 + the field's place (Characteristics ... 
// AddressOfNameOrdinals), and the field beside Name that shows the DLL name.
inline constexpr int kExportFirstFieldId = 1000;
inline constexpr int kExportTimeStampFieldId = 1001;
inline constexpr int kExportNameFieldId = 1004;
inline constexpr int kExportDllNameFieldId = 1200;

// The longest function name the list shows, and the longest forwarder text.
inline constexpr size_t kMaxExportName = 1024;
inline constexpr size_t kMaxForwarder = 256;

// 序号, RVA, 文件偏移, 名称序号, 函数名, 转发.
class ExportRows : public RowTable {
public:
    static constexpr uint32_t kNoName = 0xFFFFFFFF;

    struct Entry {
        uint32_t index = 0;       // position in the address table, or the ordinal of a name whose
                                  // entry the table does not hold
        uint32_t rva = 0;         // the address table's entry
        uint32_t raw = 0;         // its file offset, kOutOfImage when it cannot be translated
        uint32_t nameIndex = kNoName;   // position in the name table, kNoName for none
        uint32_t nameOffset = 0;  // file offset of the name, kOutOfImage when it cannot be translated
    };

    struct Table {
        uint32_t base = 0;            // Base: the ordinal of the first address table entry
        uint32_t functionCount = 0;   // NumberOfFunctions
        uint32_t heldFunctions = 0;   // the entries of the address table the file holds
        uint32_t forwarderBegin = 0;  // the export directory's range: an RVA inside it is a
        uint64_t forwarderEnd = 0;    // forwarder text
    };

    ExportRows() = default;
    ExportRows(const Table& table, std::vector<Entry> rows, FileSnapshot names)
        : table_(table), rows_(std::move(rows)), names_(std::move(names)) {}

    size_t RowCount() const override { return rows_.size(); }
    std::span<const ColumnSpec> Columns() const override;
    void AppendCell(std::string& out, size_t row, size_t column) const override;

    const Entry& Row(size_t row) const { return rows_[row]; }
    const Table& TableOf() const { return table_; }
    // Whether the row's entry lies in the address table the file holds (it has an RVA).
    bool HasEntry(size_t row) const { return Held(rows_[row]); }
    // Whether the row's RVA points inside the export directory: a forwarder text, not code.
    bool IsForwarded(size_t row) const { return Forwarded(rows_[row]); }
    // The bytes (before decoding) of the row's name and of its forwarder text, as the list shows
    // them; `copy` has room for kMaxExportName bytes. Empty for a row without one, or whose
    // offset cannot be translated.
    std::string_view NameBytes(size_t row, char* copy) const;
    std::string_view ForwarderBytes(size_t row, char* copy) const;
    // Memory the rows hold: the rows and the copied pages of the names.
    size_t HeldBytes() const { return rows_.capacity() * sizeof(Entry) + names_.HeldBytes(); }

private:
    bool Held(const Entry& e) const { return e.index < table_.heldFunctions; }
    bool Forwarded(const Entry& e) const;

    Table table_;
    std::vector<Entry> rows_;
    FileSnapshot names_;
};

struct ExportListing {
    // The eleven fields of IMAGE_EXPORT_DIRECTORY (ids 1000 to 1010) and the DLL name (1200);
    // all empty when there is no directory.
    EditorPage directory;
    ExportRows rows;
    // "[导出表]数目：N  [名称]数目：M", then "  (*表被截断)" when a table leaves the file before
    // its count and "  (*名称表未排序)" when the names are not in ascending order, then the
    // notes of DirectoryNotes (an entry beyond NumberOfRvaAndSizes, Size 0, a layout mismatch).
    std::string status;
    size_t nameCount = 0;
    // Where the directory lies in the file (0: there is none) and its eleven fields' values.
    uint32_t directoryOffset = 0;
    std::array<uint32_t, 11> values{};
    bool truncated = false;
    bool unsorted = false;
    // The data directory entry as the loader reads it (beyond the count, Size 0, layout).
    LoaderDirectory entry;
};

// The export directory of the open PE image (data directory entry 0, found by its address as the
// loader finds it, whatever its Size), read
// through `translator` (made here when not given). The rows: the entries of the address table in
// ordinal order, one row per name that points to an entry (in name table order), one for an
// entry without a name unless its RVA is 0; then the names whose ordinal lies beyond the held
// address table, by ordinal. The counts are believed only as far as the file holds their tables.
// With `readNamesFromFile` the rows read names from the open file instead of copying them, so
// they must not outlive it (the command-line tool).
ExportListing ListExports(const ViewerFile& file, const SectionList& sections,
                          const AddressTranslator* translator = nullptr, bool readNamesFromFile = false);

// The directory's field lines for the command-line tool: label, text and size label joined by
// one blank, the DLL name behind the Name line; every line ends with "\r\n".
std::string ExportDirectoryText(const ExportListing& listing);

}  // namespace vantle

#pragma once
// The import table viewer's two lists: the import descriptors, and the entries of one
// descriptor's Original First Thunk or First Thunk array.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/image/SectionList.h"
#include "core/image/ValueFormat.h"
#include "core/viewers/FileSnapshot.h"
#include "core/viewers/RowTable.h"
#include "core/viewers/ViewerFile.h"

namespace vantle {

class AddressTranslator;

// One IMAGE_IMPORT_DESCRIPTOR, with the file offset its Name translates to.
struct ImportDescriptor {
    uint32_t originalFirstThunk = 0;
    uint32_t timeDateStamp = 0;
    uint32_t forwarderChain = 0;
    uint32_t name = 0;
    uint32_t firstThunk = 0;
    uint32_t nameOffset = kOutOfImage;  // kOutOfImage when Name cannot be translated
};

// DLL Name, Original First Thunk, Time/Date Stamp, Forwarder Chain, Name(RVA), First Thunk.
class ImportDescriptorRows : public RowTable {
public:
    ImportDescriptorRows() = default;
    ImportDescriptorRows(std::vector<ImportDescriptor> rows, FileSnapshot names)
        : rows_(std::move(rows)), names_(std::move(names)) {}

    size_t RowCount() const override { return rows_.size(); }
    std::span<const ColumnSpec> Columns() const override;
    void AppendCell(std::string& out, size_t row, size_t column) const override;

    const ImportDescriptor& Row(size_t row) const { return rows_[row]; }
    // The DLL name of `row` before decoding, as its cell reads it.
    RawName Name(size_t row) const;

private:
    std::vector<ImportDescriptor> rows_;
    FileSnapshot names_;
};

struct ImportDescriptorListing {
    ImportDescriptorRows rows;
    std::string status;              // "[导入表]数目：N"
    bool firstThunkChecked = false;  // a listed descriptor has no Original First Thunk
};

// The descriptor list after a load: the descriptors of the import directory up to the first
// with a zero Name, the count its Size covers, or the end of the file (bytes past the end read
// as zero). No file, a file that cannot be opened or is not a PE image, or an import directory
// that is absent or cannot be translated: no rows and "[导入表]数目：0".
// `translator` (over `sections` and the open file) is made here when not given.
ImportDescriptorListing ListImportDescriptors(const ViewerFile& file, const SectionList& sections,
                                              const AddressTranslator* translator = nullptr);

enum class ThunkArray { OriginalFirstThunk, FirstThunk };

// Thunk RVA, Thunk Offset, Thunk Value, Hint, API Name.
class ThunkRows : public RowTable {
public:
    enum class Kind : uint8_t {
        Ordinal,         // the ordinal flag set
        NotNameRva,      // too large to be the RVA of a hint/name entry
        Name,            // a hint/name entry at `block`
        NameUnreadable,  // a hint/name RVA that cannot be translated
    };
    struct Entry {
        uint64_t value = 0;
        uint32_t block = 0;  // file offset of the hint/name entry (Kind::Name)
        Kind kind = Kind::Name;
    };

    ThunkRows() = default;
    // Rows held as their entries, the names in `names`.
    ThunkRows(uint32_t arrayRva, uint32_t base, unsigned width, std::vector<Entry> entries, FileSnapshot names)
        : arrayRva_(arrayRva), base_(base), width_(width), count_(entries.size()), entries_(std::move(entries)),
          names_(std::move(names)) {}
    // `count` rows that hold nothing per row: a row's entry is read from the array at file offset
    // `base` and translated when its text is made, and its name is read from the file then. The
    // file and the translator (with its section list) must outlive the rows.
    ThunkRows(uint32_t arrayRva, uint32_t base, unsigned width, size_t count, const ImageFile& file,
              std::shared_ptr<const AddressTranslator> translator);

    size_t RowCount() const override { return count_; }
    std::span<const ColumnSpec> Columns() const override;
    void AppendCell(std::string& out, size_t row, size_t column) const override;
    // The same text as the cells joined, written in one pass (a list may have a million rows).
    void AppendRowText(std::string& out, size_t row) const override;

    Entry Row(size_t row) const;
    unsigned EntryWidth() const { return width_; }
    // The RVA and file offset of row `row`'s entry in its array.
    uint32_t EntryRva(size_t row) const { return static_cast<uint32_t>(arrayRva_ + uint64_t{row} * width_); }
    uint32_t EntryOffset(size_t row) const { return static_cast<uint32_t>(base_ + uint64_t{row} * width_); }
    // The hint and the name bytes (before decoding) of a Kind::Name entry, as the row shows them.
    struct HintName {
        uint16_t hint = 0;
        std::string name;
    };
    HintName ReadHintName(const Entry& e) const;
    // Memory the rows hold: entries and the copied name pages (or the piece of the array read
    // last, for rows that read from the file).
    size_t HeldBytes() const {
        return entries_.capacity() * sizeof(Entry) + names_.HeldBytes() + arrayPiece_.capacity();
    }

private:
    void AppendHint(std::string& out, const Entry& e) const;
    void AppendApiName(std::string& out, const Entry& e) const;
    // The name bytes of a Kind::Name entry (at most 258); `copy` (room for 258 bytes) holds them
    // when they cannot be had as one run.
    std::string_view NameBytes(const Entry& e, char* copy) const;
    Entry ReadEntry(size_t row) const;

    uint32_t arrayRva_ = 0;
    uint32_t base_ = 0;
    unsigned width_ = 4;
    size_t count_ = 0;
    std::vector<Entry> entries_;
    FileSnapshot names_;
    // Rows that read from the file: the file, the translator, and the piece of the array read
    // last (rows are mostly asked for in order).
    const ImageFile* file_ = nullptr;
    std::shared_ptr<const AddressTranslator> translator_;
    mutable std::vector<uint8_t> arrayPiece_;
    mutable uint64_t arrayPieceStart_ = 0;
};

struct ThunkListing {
    ThunkRows rows;
    // What the status line shows behind the descriptor count text: "  [Thunks]数目：N", or why
    // there are no rows ("  (*读文件失败)", "  (*不存在[Original First Thunk]索引)", ...), or
    // nothing (no file, not a PE image).
    std::string statusSuffix;
    // Why there are no rows, as a stable code ("no_first_thunk", "thunk_array_untranslatable",
    // ...), or nullptr.
    const char* anomaly = nullptr;
};

// The entries of `descriptor`'s chosen array, up to its first zero entry or the end of the file.
// An array whose RVA cannot be translated lists nothing. `translator` as above.
// With `readNamesFromFile`, the rows hold nothing per row: they read each entry and its name from
// the open file when their texts are made, so they must not outlive the file, nor `sections` and
// `translator` (the command-line tool prints them before it closes the file).
ThunkListing ListThunks(const ViewerFile& file, const SectionList& sections, const ImportDescriptor& descriptor,
                        ThunkArray array, const AddressTranslator* translator = nullptr,
                        bool readNamesFromFile = false);

}  // namespace vantle

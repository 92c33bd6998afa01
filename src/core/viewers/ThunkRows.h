#pragma once
// The entries of a thunk array (an import lookup or address table, or a delay-load import name
// table): one row per entry up to the first zero entry, with the hint and name of the entries
// that point to a hint/name entry, or the ordinal. The import and delay import viewers both show
// them.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/image/SectionList.h"
#include "core/viewers/FileSnapshot.h"
#include "core/viewers/RowTable.h"

namespace vantle {

class AddressTranslator;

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
    // `base` and translated when its text is made (after `nameBias` is taken from its value), and
    // its name is read from the file then. The file and the translator (with its section list)
    // must outlive the rows.
    ThunkRows(uint32_t arrayRva, uint32_t base, unsigned width, size_t count, const ImageFile& file,
              std::shared_ptr<const AddressTranslator> translator, uint64_t nameBias = 0);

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
    // The longest name a row shows (the bytes after it are cut).
    static constexpr size_t kMaxName = 258;
    // The hint and the name bytes (before decoding) of a Kind::Name entry, as the row shows them.
    // `name` lies in the rows' own pages or, where it crosses them, in `copy`; it lasts until
    // the next read of these rows.
    struct HintName {
        uint16_t hint = 0;
        std::string_view name;
    };
    HintName ReadHintName(const Entry& e, char (&copy)[kMaxName]) const;
    // Memory the rows hold: entries and the copied name pages (or the piece of the array read
    // last, for rows that read from the file).
    size_t HeldBytes() const {
        return entries_.capacity() * sizeof(Entry) + names_.HeldBytes() + arrayPiece_.capacity();
    }

private:
    void AppendHint(std::string& out, const Entry& e) const;
    void AppendApiName(std::string& out, const Entry& e) const;
    Entry ReadEntry(size_t row) const;

    uint32_t arrayRva_ = 0;
    uint32_t base_ = 0;
    unsigned width_ = 4;
    size_t count_ = 0;
    std::vector<Entry> entries_;
    FileSnapshot names_;
    // Rows that read from the file: the file, the translator, what is taken from an entry's
    // value before it is translated, and the piece of the array read last (rows are mostly asked
    // for in order).
    const ImageFile* file_ = nullptr;
    std::shared_ptr<const AddressTranslator> translator_;
    uint64_t nameBias_ = 0;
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

// The list of a descriptor's array when the file could not be read again: no rows,
// "  (*读文件失败)" and the anomaly "read_failed".
ThunkListing UnreadableThunks();

// The entries of the array at `arrayRva` (not 0) of the open PE image `file`, up to its first
// zero entry or the end of the file; an array whose RVA cannot be translated lists nothing.
// `nameBias` is taken from an entry's value before it is read as the RVA of a hint/name entry
// (arrays that hold virtual addresses). Entries are 8 bytes wide when `is64`, else 4. The status suffix is "  [Thunks]数目：N".
// `translator` (over `sections` and `file`) is made here when not given. With
// `readNamesFromFile`, the rows hold nothing per row: they read each entry and its name from the
// open file when their texts are made, so they must not outlive the file, nor `sections` and
// `translator`.
ThunkListing ListThunkArray(const ImageFile& file, const SectionList& sections, uint32_t arrayRva, uint64_t nameBias,
                            bool is64,
                            const AddressTranslator* translator, bool readNamesFromFile);

}  // namespace vantle

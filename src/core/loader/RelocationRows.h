#pragma once
// The base relocation viewer's two lists: the blocks of the base relocation table, and the
// entries of one block (or of every block, for the command-line tool's listing).
//
// A load walks the blocks once and keeps their headers and the 2-byte entries as the file holds
// them; every cell text (the type's name, the RVA, the file offset, the value at the place) is
// made only when it is asked for, so a table of a million entries costs its bytes, not a
// million strings.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/image/AddressTranslator.h"
#include "core/image/LoaderDirectory.h"
#include "core/image/SectionList.h"
#include "core/viewers/FileSnapshot.h"
#include "core/viewers/RowTable.h"
#include "core/viewers/ViewerFile.h"

namespace vantle {

inline constexpr const char kRelocationCaption[] = "[ Base Relocation Table (重定位表) ]";
inline constexpr const char kRelocationAbnormal[] = "  (*重定位块异常)";

// Relocation types.
inline constexpr unsigned kRelAbsolute = 0;
inline constexpr unsigned kRelHigh = 1;
inline constexpr unsigned kRelLow = 2;
inline constexpr unsigned kRelHighLow = 3;
inline constexpr unsigned kRelHighAdj = 4;
inline constexpr unsigned kRelDir64 = 10;

// The name of relocation type `type` (0 to 15) in an image for `machine`: "HIGHLOW", "DIR64",
// "ARM_MOV32", "RISCV_LOW12I"...; "未知(N)" for a type the machine does not define.
std::string RelocationTypeName(unsigned type, uint16_t machine);

// The bytes a relocation of `type` patches: 2, 4 or 8; 0 for ABSOLUTE (it patches nothing).
unsigned RelocationTargetWidth(unsigned type, uint16_t machine);

// One IMAGE_BASE_RELOCATION block.
struct RelocationBlock {
    uint32_t offset = 0;       // file offset of its header
    uint32_t pageRva = 0;
    uint32_t sizeOfBlock = 0;
    uint32_t firstEntry = 0;   // index of its first entry among all entries
    uint32_t entryCount = 0;
};

// What a load found, shared by the lists made from it.
struct RelocationTable {
    std::vector<RelocationBlock> blocks;
    std::vector<uint16_t> entries;  // every block's entries, block after block
    bool abnormal = false;          // the walk ended at a block that does not fit
    uint16_t machine = 0;
    // Turns entry RVAs into file offsets and page RVAs into section labels; the snapshot holds
    // the bytes the entries point at (or reads them from the open file, for the command-line
    // tool, whose rows must then not outlive the file).
    std::shared_ptr<const AddressTranslator> translator;
    FileSnapshot targets;
};

// The value at a relocation's place, as the entry list shows it.
struct RelocationTarget {
    enum class State : uint8_t {
        None,        // ABSOLUTE (it patches nothing), or a place the file does not hold
        Value,       // `value`, `width` bytes
        ReadFailed,  // the file ends inside the place
    };
    State state = State::None;
    unsigned width = 0;
    uint64_t value = 0;
};
RelocationTarget ReadRelocationTarget(const RelocationTable& table, uint32_t rva, unsigned type);

// 页 RVA, 块大小, 项数, 所在区段.
class RelocationBlockRows : public RowTable {
public:
    RelocationBlockRows() = default;
    explicit RelocationBlockRows(std::shared_ptr<const RelocationTable> table) : table_(std::move(table)) {}

    size_t RowCount() const override { return table_ ? table_->blocks.size() : 0; }
    std::span<const ColumnSpec> Columns() const override;
    void AppendCell(std::string& out, size_t row, size_t column) const override;

    const RelocationBlock& Row(size_t row) const { return table_->blocks[row]; }

private:
    std::shared_ptr<const RelocationTable> table_;
};

// 类型, 偏移, RVA, 文件偏移, 目标值; led by 页 RVA when the rows span every block.
class RelocationEntryRows : public RowTable {
public:
    RelocationEntryRows() = default;
    // The entries of blocks [firstBlock, endBlock).
    RelocationEntryRows(std::shared_ptr<const RelocationTable> table, size_t firstBlock, size_t endBlock,
                        bool withPage);

    size_t RowCount() const override { return count_; }
    std::span<const ColumnSpec> Columns() const override;
    void AppendCell(std::string& out, size_t row, size_t column) const override;
    void AppendRowText(std::string& out, size_t row) const override;

private:
    struct Entry {
        uint32_t pageRva;
        uint32_t rva;
        unsigned type;
        unsigned offset;  // the low 12 bits
    };
    Entry At(size_t row) const;
    void AppendTarget(std::string& out, const Entry& e) const;
    void AppendFileOffset(std::string& out, const Entry& e) const;

    std::shared_ptr<const RelocationTable> table_;
    size_t firstBlock_ = 0;
    size_t endBlock_ = 0;
    size_t first_ = 0;  // index of the first entry among all
    size_t count_ = 0;
    bool withPage_ = false;
    mutable size_t lastBlock_ = 0;  // rows are mostly asked for in order
};

struct RelocationListing {
    RelocationBlockRows blocks;
    std::shared_ptr<const RelocationTable> table;
    // "[重定位块]数目：N  [重定位项]数目：M", with kRelocationAbnormal behind it when the walk
    // ended at a block whose size is below 8, odd, or beyond the directory or the file, and the
    // notes of DirectoryNotes (an entry beyond NumberOfRvaAndSizes, a layout mismatch).
    std::string status;
    // The data directory entry as the loader reads it.
    LoaderDirectory directory;
};

// The blocks of the base relocation directory. No file, not a PE image, no directory or one that
// does not lie in the file: no rows and counts of 0. `translator` is made here when not given.
// With `readFromFile`, the entries' target bytes are read from the open file when their texts
// are made: the rows must then not outlive the file, `sections` or `translator`.
RelocationListing ListRelocations(const ViewerFile& file, const SectionList& sections,
                                  const AddressTranslator* translator = nullptr, bool readFromFile = false);

// The entries of block `block` of a listing.
RelocationEntryRows ListRelocationEntries(const RelocationListing& listing, size_t block);
// Every block's entries, each row led by its block's page RVA.
RelocationEntryRows ListAllRelocationEntries(const RelocationListing& listing);

}  // namespace vantle

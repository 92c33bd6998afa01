#pragma once
// The exception directory viewer's list: one row per function table entry (RUNTIME_FUNCTION)
// of the exception directory, in the layout the image's machine gives it.
//
// - x64 (and Itanium): BeginAddress, EndAddress, UnwindInfoAddress, the function's size and the
//   section the function lies in;
// - ARM64 and ARM (Thumb-2): BeginAddress and the unwind word, which either holds the packed
//   unwind data or the address of the unwind record (.xdata); the function's length comes from
//   one or the other;
// - any other machine: the entry's 32-bit words as they stand.
//
// Rows hold the values read from the file (a few words each), not texts: an image may describe
// hundreds of thousands of functions.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/image/LoaderDirectory.h"
#include "core/image/OptionalHeader.h"
#include "core/image/SectionList.h"
#include "core/viewers/RowTable.h"
#include "core/viewers/ViewerFile.h"

namespace vantle {

class AddressTranslator;

inline constexpr char kExceptionDirectoryCaption[] = "[ Exception Directory (异常表) ]";

enum class FunctionTableLayout : uint8_t {
    X64,    // 12-byte entries: begin, end, unwind information
    Arm,    // 8-byte entries: begin, packed unwind data or .xdata address (ARM64, ARM)
    Mips,   // 20-byte entries: begin, end, handler, handler data, prolog end
    Other,  // 8-byte entries shown as raw words
};

// The layout of the function table entries of an image of `machine`.
FunctionTableLayout FunctionTableLayoutOf(uint16_t machine);
// Bytes per entry of a layout.
unsigned FunctionEntrySize(FunctionTableLayout layout);

// The two low bits of an ARM unwind word: what the rest of the word holds.
enum class ArmUnwindKind : uint8_t { Record = 0, Packed = 1, PackedFragment = 2, Reserved = 3 };

class RuntimeFunctionRows : public RowTable {
public:
    // Per row: the entry's words (as many as its layout has), for the Arm layout then the
    // function length in bytes (0 when unknown), and last the index of the section record that
    // holds the function's first byte (kNoSection when none does).
    static constexpr uint32_t kNoSection = 0xFFFFFFFF;

    RuntimeFunctionRows() = default;
    RuntimeFunctionRows(FunctionTableLayout layout, uint32_t tableOffset, std::vector<uint32_t> values,
                        std::vector<std::string> sectionNames);

    size_t RowCount() const override { return stride_ == 0 ? 0 : values_.size() / stride_; }
    std::span<const ColumnSpec> Columns() const override;
    void AppendCell(std::string& out, size_t row, size_t column) const override;

    FunctionTableLayout Layout() const { return layout_; }
    // The entry's `index`-th 32-bit word.
    uint32_t Word(size_t row, unsigned index) const { return values_[row * stride_ + index]; }
    uint32_t BeginAddress(size_t row) const { return Word(row, 0); }
    // File offset of the row's entry.
    uint32_t EntryOffset(size_t row) const;
    // The Arm layout's function length in bytes (0 when unknown).
    uint32_t ArmFunctionLength(size_t row) const { return Word(row, 2); }
    // The name of the section that holds the function's first byte; empty when none does.
    std::string_view SectionName(size_t row) const;
    // Memory the rows hold.
    size_t HeldBytes() const { return values_.capacity() * sizeof(uint32_t); }

private:
    void AppendSection(std::string& out, size_t row) const;

    FunctionTableLayout layout_ = FunctionTableLayout::X64;
    unsigned stride_ = 0;
    uint32_t tableOffset_ = 0;
    std::vector<uint32_t> values_;
    std::vector<std::string> sectionNames_;  // by section record index
};

struct RuntimeFunctionListing {
    RuntimeFunctionRows rows;
    // "[函数]数目：N", and after it what is wrong with the directory, if anything: a size that
    // is not a whole number of entries, or a table the file holds only in part.
    std::string status;
    // The same as flags: the directory's address cannot be translated, its Size is not a whole
    // number of entries, the file ends before the entries the Size covers.
    bool untranslatable = false;
    bool sizeNotMultiple = false;
    bool truncated = false;
    // The data directory entry as the loader reads it; its DirectoryNotes end the status.
    LoaderDirectory directory;
};

// The list after a load: every whole entry the directory's Size covers, up to the end of the
// file. No file, a file that is not a PE image, or an exception directory that is absent or
// cannot be translated: no rows and "[函数]数目：0" (with the reason for the last).
// `translator` (over `sections` and the open file) is made here when not given.
RuntimeFunctionListing ListRuntimeFunctions(const ViewerFile& file, const SectionList& sections,
                                            const AddressTranslator* translator = nullptr);

}  // namespace vantle

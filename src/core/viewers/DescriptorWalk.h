#pragma once
// What the import and delay import viewers share: the walk over a directory of descriptors that
// each name a DLL, and the rows that hold them with the bytes of their names. The two differ only
// in the descriptor's layout (DescriptorFormat).

#include <array>
#include <cstdint>
#include <vector>

#include "core/image/AddressTranslator.h"
#include "core/image/ImageFile.h"
#include "core/image/ValueFormat.h"
#include "core/viewers/FileSnapshot.h"
#include "core/viewers/RowTable.h"

namespace vantle {

// A name is read with ReadNameAt: at most 260 bytes from its offset.
inline constexpr size_t kDescriptorNameSpan = 260;

// One layout of descriptor: its size, how its fields are read from its bytes, the field of the
// DLL name (0 ends the list, as it ends the loader's walk), and that name's RVA in an image based
// at `imageBase` (a descriptor may hold a virtual address).
template <class Descriptor, size_t Size>
struct DescriptorFormat {
    static constexpr size_t kSize = Size;
    Descriptor (*parse)(const uint8_t* bytes);
    uint32_t Descriptor::*nameField;
    uint32_t (*nameRva)(const Descriptor& descriptor, uint64_t imageBase);
};

// The descriptors from the file offset `table` on, up to the first whose name field is 0, `count`
// of them, or the end of the file (bytes past it read as zero, which ends the list). One
// descriptor is read at a time: the count comes from the directory's Size and may be far more
// than the file holds. Each descriptor's `nameOffset` is its name translated; the name's bytes
// go into `names`.
template <class Descriptor, size_t Size>
std::vector<Descriptor> WalkDescriptors(const ImageFile& file, uint32_t table, uint32_t count,
                                        const DescriptorFormat<Descriptor, Size>& format,
                                        const AddressTranslator& translator, FileSnapshot& names,
                                        uint64_t imageBase = 0) {
    std::vector<Descriptor> rows;
    for (uint32_t i = 0; i < count; ++i) {
        std::array<uint8_t, Size> bytes{};
        file.ReadAt(uint64_t{table} + uint64_t{i} * Size, bytes.data(), bytes.size());
        Descriptor d = format.parse(bytes.data());
        if (d.*format.nameField == 0) break;
        d.nameOffset = translator.RvaToRawOffset(format.nameRva(d, imageBase));
        names.Capture(file, d.nameOffset, kDescriptorNameSpan);
        rows.push_back(d);
    }
    return rows;
}

// Rows of descriptors with the captured bytes of their DLL names; the concrete lists name their
// columns and cells.
template <class Descriptor>
class DescriptorRows : public RowTable {
public:
    DescriptorRows() = default;
    DescriptorRows(std::vector<Descriptor> rows, FileSnapshot names) : rows_(std::move(rows)), names_(std::move(names)) {}

    size_t RowCount() const override { return rows_.size(); }
    const Descriptor& Row(size_t row) const { return rows_[row]; }
    // The DLL name of `row` before decoding, and as its cell shows it.
    RawName Name(size_t row) const { return ReadRawNameFrom(names_, rows_[row].nameOffset); }
    std::string NameText(size_t row) const { return ReadNameFrom(names_, rows_[row].nameOffset); }

private:
    std::vector<Descriptor> rows_;
    FileSnapshot names_;
};

}  // namespace vantle

#pragma once
// The open file's section headers as collected while the structure report is built, and the
// translations between virtual address (VA), relative virtual address (RVA) and file offset
// (RAW) that every later view relies on.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/image/ImageFile.h"

namespace vantle {

inline constexpr uint32_t kOutOfImage = 0xFFFFFFFF;  // the address lies outside the image
inline constexpr uint32_t kSectionHeaderSize = 40;

// A copy of one 40-byte section header as it stands in the file.
struct SectionEntry {
    uint8_t bytes[kSectionHeaderSize] = {};

    const uint8_t* Name() const { return bytes; }
    uint32_t VirtualSize() const { return Field32(0x08); }
    uint32_t VirtualAddress() const { return Field32(0x0C); }
    uint32_t SizeOfRawData() const { return Field32(0x10); }
    uint32_t PointerToRawData() const { return Field32(0x14); }
    uint32_t PointerToRelocations() const { return Field32(0x18); }
    uint32_t PointerToLinenumbers() const { return Field32(0x1C); }
    uint16_t NumberOfRelocations() const { return Field16(0x20); }
    uint16_t NumberOfLinenumbers() const { return Field16(0x22); }
    uint32_t Characteristics() const { return Field32(0x24); }

    uint32_t Field32(unsigned at) const {
        return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
               uint32_t{bytes[at + 3]} << 24;
    }
    uint16_t Field16(unsigned at) const {
        return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
    }
};

class SectionList {
public:
    // Appends a copy of the 40 header bytes.
    void AddSection(const uint8_t* header) {
        SectionEntry entry;
        std::memcpy(entry.bytes, header, kSectionHeaderSize);
        records_.push_back(entry);
    }
    // The record at a zero-based index, or nullptr when there is none.
    const SectionEntry* GetSection(int64_t index) const {
        if (index < 0 || static_cast<uint64_t>(index) >= records_.size()) return nullptr;
        return &records_[static_cast<size_t>(index)];
    }
    size_t GetSectionCount() const { return records_.size(); }
    bool Empty() const { return records_.empty(); }
    const std::vector<SectionEntry>& Records() const { return records_; }
    void RemoveAllSections() { records_.clear(); }
    void Reserve(size_t n) { records_.reserve(n); }

    // The file offset just past the section table; emptying the list leaves it as it is.
    void SetSectionTableEnd(uint32_t end) { tableEnd_ = end; }
    uint32_t GetSectionTableEnd() const { return tableEnd_; }

    // False after the section table was found out of order.
    bool SectionTableValid() const { return valid_; }
    void SetSectionTableValid(bool valid) { valid_ = valid; }

private:
    std::vector<SectionEntry> records_;
    uint32_t tableEnd_ = 0;
    bool valid_ = true;
};

// The alignment field of a section's Characteristics (and a TLS directory's), bits 20 to 23: 0 for
// none, 15 reserved, else an alignment of 1 << (n - 1) bytes.
inline unsigned AlignmentField(uint32_t characteristics) { return (characteristics >> 20) & 0xF; }
// The alignment in bytes, nullopt for none and the reserved value.
inline std::optional<uint32_t> AlignmentBytes(uint32_t characteristics) {
    const unsigned n = AlignmentField(characteristics);
    if (n == 0 || n == 15) return std::nullopt;
    return uint32_t{1} << (n - 1);
}

// A translated address with its label: "文件头" (in the headers), "超出范围" (out of range),
// a section's label, or empty.
struct Translation {
    std::string label;
    uint32_t value = kOutOfImage;
};

uint32_t VaToRva(uint32_t va, const SectionList& sections, const ImageFile& file);
uint32_t RvaToVa(uint32_t rva, const SectionList& sections, const ImageFile& file);
// Label "[name] [i/n]" inside a section.
Translation RvaToRaw(uint32_t rva, const SectionList& sections, const ImageFile& file);
// Label "name" inside a section.
Translation RawToRva(uint32_t raw, const SectionList& sections, const ImageFile& file);

}  // namespace vantle

#pragma once
// Images for the tests of the relocation, TLS, load configuration and security feature views:
// a section .data at RVA 0x1000 (file offset 0x400, 0x2000 bytes) for the structures and the
// bytes they point at, and a section .reloc at RVA 0x3000 (file offset 0x2400) for the base
// relocation blocks.

#include <cstdint>
#include <string>
#include <vector>

#include "core/loader/LoaderFields.h"
#include "support/PeBuilder.h"

namespace vantle::test {

inline constexpr uint32_t kDataRva = 0x1000;
inline constexpr uint32_t kDataRaw = 0x400;
inline constexpr uint32_t kRelocRva = 0x3000;
inline constexpr uint32_t kRelocRaw = 0x2400;

// The file offset of an RVA in .data.
inline constexpr uint32_t DataRaw(uint32_t rva) { return rva - kDataRva + kDataRaw; }

// An image with .data and room for .reloc of `relocBytes` bytes.
inline PeBuilder LoaderImage(bool is64, uint32_t relocBytes = 0x200) {
    PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
    pe.AddSection({".data", 0x2000, kDataRva, 0x2000, kDataRaw, 0xC0000040});
    const uint32_t rounded = (relocBytes + 0x1FF) & ~0x1FFu;
    pe.AddSection({".reloc", relocBytes, kRelocRva, rounded, kRelocRaw, 0x42000040});
    pe.Resize(kRelocRaw + rounded);
    return pe;
}

// One base relocation block: its page RVA and entries; SizeOfBlock is 8 + 2 * entries unless
// `sizeOfBlock` is given (any value but ~0).
struct RelocBlockSpec {
    uint32_t page = 0;
    std::vector<uint16_t> entries;
    uint32_t sizeOfBlock = ~0u;
};

// Writes the blocks one after another at .reloc and points the directory at them; its Size is
// the blocks' bytes unless `directorySize` is given.
inline uint32_t AddRelocations(PeBuilder& pe, const std::vector<RelocBlockSpec>& blocks,
                               uint32_t directorySize = ~0u) {
    uint32_t at = kRelocRaw;
    for (const RelocBlockSpec& b : blocks) {
        const uint32_t size = b.sizeOfBlock != ~0u ? b.sizeOfBlock : 8 + 2 * static_cast<uint32_t>(b.entries.size());
        pe.Set32(at, b.page).Set32(at + 4, size);
        for (size_t i = 0; i < b.entries.size(); ++i) pe.Set16(at + 8 + 2 * static_cast<uint32_t>(i), b.entries[i]);
        at += 8 + 2 * static_cast<uint32_t>(b.entries.size());
    }
    const uint32_t bytes = at - kRelocRaw;
    pe.DataDirectory(5, kRelocRva, directorySize == ~0u ? bytes : directorySize);
    return bytes;
}

// A field of the load configuration at `raw` in the layout of `pe`, by name.
inline void SetLoadConfigField(PeBuilder& pe, uint32_t raw, const char* name, uint64_t value) {
    for (const LayoutField& f : kLoadConfigFields) {
        if (f.name != name) continue;
        const LayoutPlace& p = pe.Is64() ? f.place64 : f.place32;
        for (unsigned i = 0; i < p.width; ++i)
            pe.Set8(raw + p.offset + i, static_cast<uint8_t>(value >> (8 * i)));
        return;
    }
}

}  // namespace vantle::test

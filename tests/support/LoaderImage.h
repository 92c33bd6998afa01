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

// `blocks` blocks of `perBlock` HIGHLOW entries, alternately over the two pages of .data (the
// image of the relocation benchmarks: 500 blocks of 2000 entries make a million).
inline PeBuilder ManyRelocationsImage(uint32_t blocks, uint32_t perBlock) {
    const uint64_t bytes = uint64_t{blocks} * (8 + 2 * uint64_t{perBlock});
    PeBuilder pe = LoaderImage(false, static_cast<uint32_t>(bytes));
    std::vector<RelocBlockSpec> specs;
    for (uint32_t b = 0; b < blocks; ++b) {
        RelocBlockSpec block{0x1000 + 0x1000 * (b % 2), {}};
        block.entries.reserve(perBlock);
        for (uint32_t e = 0; e < perBlock; ++e) block.entries.push_back(static_cast<uint16_t>(0x3000 | (e * 2 % 0xFFC)));
        specs.push_back(std::move(block));
    }
    AddRelocations(pe, specs);
    return pe;
}

// Relocations in two blocks, a TLS directory with one callback, a load configuration with a
// security cookie.
inline PeBuilder LoaderSample(bool is64) {
    PeBuilder pe = LoaderImage(is64);
    const uint16_t type = is64 ? 0xA000 : 0x3000;
    AddRelocations(pe, {{0x1000, {static_cast<uint16_t>(type | 0x100), static_cast<uint16_t>(type | 0x108)}},
                        {0x2000, {static_cast<uint16_t>(type | 0x020), 0}}});
    const uint64_t base = is64 ? 0x140000000ull : 0x400000;
    const uint32_t tls = DataRaw(0x1100);
    if (is64) pe.Set64(tls + 0x18, base + 0x1140).Set64(DataRaw(0x1140), base + 0x1500);
    else pe.Set32(tls + 0x0C, 0x401140).Set32(DataRaw(0x1140), 0x401500);
    pe.DataDirectory(9, 0x1100, is64 ? 0x28 : 0x18);
    SetLoadConfigField(pe, DataRaw(0x1200), "Size", is64 ? 0x94 : 0x5C);
    SetLoadConfigField(pe, DataRaw(0x1200), "SecurityCookie", base + 0x1800);
    pe.DataDirectory(10, 0x1200, 0x40);
    return pe;
}

}  // namespace vantle::test

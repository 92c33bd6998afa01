#pragma once
// An image in the shape of the Linux kernel's EFI stub (a bzImage as an EFI application): PE32+
// for AMD64 whose optional header declares NumberOfRvaAndSizes = 6 and ends there
// (SizeOfOptionalHeader 0xA0), so the section table begins where data directory entries 6 to 15
// would stand. A reader that takes all sixteen entries decodes the first two section headers as
// the debug, TLS, load configuration, delay import and CLR directories; the loader reads six.
// Written with nothing but the standard library, for the tests and the benchmarks alike.

#include <cstdint>
#include <iterator>
#include <vector>

namespace vantle::bench {

struct EfiStubLayout {
    static constexpr uint32_t kLfanew = 0x40;
    static constexpr uint32_t kOptionalHeader = kLfanew + 0x18;
    static constexpr uint32_t kSizeOfOptionalHeader = 0x70 + 6 * 8;  // six directory entries
    static constexpr uint32_t kSectionTable = kOptionalHeader + kSizeOfOptionalHeader;
    static constexpr uint32_t kRelocRva = 0x5000;  // the base relocation block, in .reloc
};

// `textSize` bytes of .text (a multiple of 0x200). The sections, as a kernel lays them out:
// .setup, .reloc (one empty base relocation block, the directory's entry 5), .compat, .text.
inline std::vector<uint8_t> EfiStubImage(uint32_t textSize = 0x10000) {
    using L = EfiStubLayout;
    struct Section {
        const char* name;
        uint32_t virtualSize, virtualAddress, sizeOfRawData, pointerToRawData, characteristics;
    };
    const Section sections[] = {
        {".setup", 0x3C00, 0x1000, 0x3C00, 0x200, 0x60500020},
        {".reloc", 0x20, L::kRelocRva, 0x20, 0x3E00, 0x42100040},
        {".compat", 0x20, 0x6000, 0x20, 0x3E20, 0x42100040},
        {".text", textSize, 0x7000, textSize, 0x4000, 0x60500020},
    };
    std::vector<uint8_t> b(0x4000 + size_t{textSize}, 0);
    auto put = [&](uint32_t at, uint64_t v, unsigned width) {
        for (unsigned i = 0; i < width; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'M';
    b[1] = 'Z';
    put(0x3C, L::kLfanew, 4);
    b[L::kLfanew] = 'P';
    b[L::kLfanew + 1] = 'E';
    put(L::kLfanew + 0x04, 0x8664, 2);  // AMD64
    put(L::kLfanew + 0x06, std::size(sections), 2);
    put(L::kLfanew + 0x14, L::kSizeOfOptionalHeader, 2);
    put(L::kLfanew + 0x16, 0x0206, 2);  // executable, line numbers stripped, debug stripped
    const uint32_t o = L::kOptionalHeader;
    put(o + 0x00, 0x20B, 2);  // PE32+
    put(o + 0x02, 0x0E, 1);   // linker version 14.0
    put(o + 0x04, textSize, 4);
    put(o + 0x10, 0x7000 + 0x100, 4);  // AddressOfEntryPoint
    put(o + 0x14, 0x7000, 4);          // BaseOfCode
    put(o + 0x18, 0, 8);               // ImageBase 0
    put(o + 0x20, 0x1000, 4);          // SectionAlignment
    put(o + 0x24, 0x200, 4);           // FileAlignment
    put(o + 0x38, 0x7000 + textSize, 4);  // SizeOfImage
    put(o + 0x3C, 0x200, 4);              // SizeOfHeaders
    put(o + 0x44, 10, 2);                 // EFI application
    put(o + 0x6C, 6, 4);                  // NumberOfRvaAndSizes
    put(o + 0x70 + 5 * 8, L::kRelocRva, 4);  // the base relocation directory
    put(o + 0x70 + 5 * 8 + 4, 0x0A, 4);
    for (size_t i = 0; i < std::size(sections); ++i) {
        const Section& s = sections[i];
        const uint32_t at = L::kSectionTable + 40 * static_cast<uint32_t>(i);
        for (size_t k = 0; k < 8 && s.name[k] != '\0'; ++k) b[at + k] = static_cast<uint8_t>(s.name[k]);
        put(at + 0x08, s.virtualSize, 4);
        put(at + 0x0C, s.virtualAddress, 4);
        put(at + 0x10, s.sizeOfRawData, 4);
        put(at + 0x14, s.pointerToRawData, 4);
        put(at + 0x24, s.characteristics, 4);
    }
    // One base relocation block of a single ABSOLUTE entry (padding), as the stub carries.
    put(0x3E00, 0x7000, 4);
    put(0x3E04, 0x0A, 4);
    // The code: a few recognisable bytes at the entry point.
    const uint8_t code[] = {0x55, 0x48, 0x89, 0xE5, 0x5D, 0xC3};
    for (size_t i = 0; i < sizeof code; ++i) b[0x4000 + 0x100 + i] = code[i];
    return b;
}

}  // namespace vantle::bench

#pragma once
// The section characteristics flags: one table that drives the report's decomposition of a
// Characteristics value, its reference table of common values, and any list of the flags.

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace vantle {

struct SectionFlag {
    uint32_t value;
    const char* name;       // the constant's name
    const char* tableLine;  // the line in the reference table, or nullptr when it has none
};

// Bits 20-23 of Characteristics are not flags but one alignment field.
inline constexpr uint32_t kSectionAlignMask = 0x00F00000;

// In ascending order of value. Every entry outside the alignment field is a single bit that the
// decomposition names; bits that have no entry (10h, 400h, 2000h, 10000h and bits 0-2) are not
// named. The one entry inside the alignment field is a value of that field.
inline constexpr SectionFlag kSectionFlags[] = {
    {0x00000008, "IMAGE_SCN_TYPE_NO_PAD", nullptr},
    {0x00000020, "IMAGE_SCN_CNT_CODE",
     "[值:00000020h] [IMAGE_SCN_CNT_CODE                // Section contains code.(包含可执行代码)]\r\n"},
    {0x00000040, "IMAGE_SCN_CNT_INITIALIZED_DATA",
     "[值:00000040h] [IMAGE_SCN_CNT_INITIALIZED_DATA    // Section contains initialized data.(该块包含已初始化的数据)]\r\n"},
    {0x00000080, "IMAGE_SCN_CNT_UNINITIALIZED_DATA",
     "[值:00000080h] [IMAGE_SCN_CNT_UNINITIALIZED_DATA  // Section contains uninitialized data.(该块包含未初始化的数据)]\r\n"},
    {0x00000100, "IMAGE_SCN_LNK_OTHER", nullptr},
    {0x00000200, "IMAGE_SCN_LNK_INFO",
     "[值:00000200h] [IMAGE_SCN_LNK_INFO                // Section contains comments or some other type of information.]\r\n"},
    {0x00000800, "IMAGE_SCN_LNK_REMOVE",
     "[值:00000800h] [IMAGE_SCN_LNK_REMOVE              // Section contents will not become part of image.]\r\n"},
    {0x00001000, "IMAGE_SCN_LNK_COMDAT",
     "[值:00001000h] [IMAGE_SCN_LNK_COMDAT              // Section contents comdat.]\r\n"},
    {0x00004000, "IMAGE_SCN_NO_DEFER_SPEC_EXC",
     "[值:00004000h] [IMAGE_SCN_NO_DEFER_SPEC_EXC       // Reset speculative exceptions handling bits in the TLB entries for this section.]\r\n"},
    {0x00008000, "IMAGE_SCN_GPREL",
     "[值:00008000h] [IMAGE_SCN_GPREL                   // Section content can be accessed relative to GP.]\r\n"},
    {0x00020000, "IMAGE_SCN_MEM_PURGEABLE", nullptr},
    {0x00040000, "IMAGE_SCN_MEM_LOCKED", nullptr},
    {0x00080000, "IMAGE_SCN_MEM_PRELOAD", nullptr},
    {0x00500000, "IMAGE_SCN_ALIGN_16BYTES",
     "[值:00500000h] [IMAGE_SCN_ALIGN_16BYTES           // Default alignment if no others are specified.]\r\n"},
    {0x01000000, "IMAGE_SCN_LNK_NRELOC_OVFL",
     "[值:01000000h] [IMAGE_SCN_LNK_NRELOC_OVFL         // Section contains extended relocations.]\r\n"},
    {0x02000000, "IMAGE_SCN_MEM_DISCARDABLE",
     "[值:02000000h] [IMAGE_SCN_MEM_DISCARDABLE         // Section can be discarded.]\r\n"},
    {0x04000000, "IMAGE_SCN_MEM_NOT_CACHED",
     "[值:04000000h] [IMAGE_SCN_MEM_NOT_CACHED          // Section is not cachable.]\r\n"},
    {0x08000000, "IMAGE_SCN_MEM_NOT_PAGED",
     "[值:08000000h] [IMAGE_SCN_MEM_NOT_PAGED           // Section is not pageable.]\r\n"},
    {0x10000000, "IMAGE_SCN_MEM_SHARED",
     "[值:10000000h] [IMAGE_SCN_MEM_SHARED              // Section is shareable(该块为共享块).]\r\n"},
    {0x20000000, "IMAGE_SCN_MEM_EXECUTE",
     "[值:20000000h] [IMAGE_SCN_MEM_EXECUTE             // Section is executable.(该块可执行)]\r\n"},
    {0x40000000, "IMAGE_SCN_MEM_READ",
     "[值:40000000h] [IMAGE_SCN_MEM_READ                // Section is readable.(该块可读)]\r\n"},
    {0x80000000, "IMAGE_SCN_MEM_WRITE",
     "[值:80000000h] [IMAGE_SCN_MEM_WRITE               // Section is writeable.(该块可写)]\r\n"},
};

// The bits the decomposition names: every entry outside the alignment field.
inline constexpr uint32_t kNamedSectionBits = [] {
    uint32_t bits = 0;
    for (const SectionFlag& flag : kSectionFlags)
        if ((flag.value & kSectionAlignMask) == 0) bits |= flag.value;
    return bits;
}();

inline constexpr size_t kSectionFlagTableLines = [] {
    size_t n = 0;
    for (const SectionFlag& flag : kSectionFlags)
        if (flag.tableLine != nullptr) ++n;
    return n;
}();
static_assert(kSectionFlagTableLines == 17);
static_assert(kNamedSectionBits == 0xFF0EDBE8u);
static_assert([] {
    for (size_t i = 1; i < std::size(kSectionFlags); ++i)
        if (kSectionFlags[i - 1].value >= kSectionFlags[i].value) return false;
    return true;
}());
static_assert([] {
    for (const SectionFlag& flag : kSectionFlags)
        if ((flag.value & kSectionAlignMask) == 0 && (flag.value & (flag.value - 1)) != 0) return false;
    return true;
}(), "every flag outside the alignment field is a single bit");

}  // namespace vantle

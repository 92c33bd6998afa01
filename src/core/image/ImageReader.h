#pragma once
// Readers of single header fields and the offsets computed from them. Every reader reads
// e_lfanew and whatever else it needs anew; nothing is cached. Fields the file does not hold
// (wholly or in part) read as zero in their missing bytes. Callers test IsPeFile first; on any
// other file the readers return whatever lies at the computed offsets.

#include <cstdint>

#include "core/image/ImageFile.h"

namespace vantle {

uint32_t GetNtHeadersOffset(const ImageFile& file);       // e_lfanew, at 0x3C
int GetImageBitness(const ImageFile& file);                // 32 or 64, from Machine alone
// IA64, ALPHA64, AMD64, ARM64, ARM64EC, ARM64X, RISC-V 64 and LoongArch 64.
bool IsMachine64(uint16_t machine);
uint16_t GetMachine(const ImageFile& file);
uint16_t GetNumberOfSections(const ImageFile& file);
uint16_t GetSizeOfOptionalHeader(const ImageFile& file);
uint32_t GetEntryPointRva(const ImageFile& file);
uint32_t GetImageBase(const ImageFile& file);             // low 32 bits for a 64-bit image
uint64_t GetFullImageBase(const ImageFile& file);         // all 8 bytes of a 64-bit image's ImageBase
uint32_t GetSectionAlignment(const ImageFile& file);
uint32_t GetFileAlignment(const ImageFile& file);

// True when the file holds "MZ" at 0 and "PE\0\0" at e_lfanew, both in full.
bool IsPeFile(const ImageFile& file);

uint32_t GetDataDirectoryOffset(const ImageFile& file);    // e_lfanew + 0x78 / + 0x88
uint32_t GetSectionTableOffset(const ImageFile& file);     // e_lfanew + 0x18 + SizeOfOptionalHeader
// Offset of the file's last byte: its size minus one, -1 for an empty file.
int64_t GetLastByteOffset(const ImageFile& file);
// Optional-header bytes the file can supply, at most the standard size of the bitness
// (0xE0 / 0xF0); 0 when the file ends before the optional header starts.
uint16_t GetReadableOptionalHeaderSize(const ImageFile& file);

// `value` rounded up to SectionAlignment (useSectionAlignment) or FileAlignment, modulo 2^32.
// An alignment of 0 leaves the value unchanged.
uint32_t AlignUp(uint32_t value, bool useSectionAlignment, const ImageFile& file);
// The same arithmetic with the alignment given.
uint32_t AlignUpTo(uint32_t value, uint32_t alignment);
// `value` rounded down to a multiple of `alignment`; an alignment of 0 leaves it unchanged.
uint32_t AlignDownTo(uint32_t value, uint32_t alignment);

// Standard sizes of the two optional-header layouts.
inline constexpr uint32_t kOptionalHeader32Size = 0xE0;
inline constexpr uint32_t kOptionalHeader64Size = 0xF0;

}  // namespace vantle

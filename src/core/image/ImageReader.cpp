/*
 * Reads single PE header fields at fixed offsets from e_lfanew, using ImageFile's little-endian
 * reads, so a field that the end of the file cuts off has zeros in its missing bytes. Bitness
 * comes from Machine alone. It picks between the PE32 and PE32+ offsets of ImageBase and the data
 * directory. The alignment helpers round in 32-bit arithmetic, and AlignUp reads SectionAlignment
 * or FileAlignment from the header on every call.
 */
#include "core/image/ImageReader.h"

namespace vantle {

uint32_t GetNtHeadersOffset(const ImageFile& file) { return file.Read32(0x3C); }

bool IsMachine64(uint16_t machine) {
    switch (machine) {
        case 0x0200:  // IA64
        case 0x0284:  // ALPHA64
        case 0x8664:  // AMD64
        case 0xAA64:  // ARM64
        case 0xA641:  // ARM64EC
        case 0xA64E:  // ARM64X
        case 0x5064:  // RISC-V 64
        case 0x6264:  // LoongArch 64
            return true;
        default: return false;
    }
}

uint16_t GetMachine(const ImageFile& file) {
    // Machine is the first field of the file header, which follows the 4-byte "PE\0\0" signature.
    return file.Read16(uint64_t{GetNtHeadersOffset(file)} + 0x04);
}

int GetImageBitness(const ImageFile& file) { return IsMachine64(GetMachine(file)) ? 64 : 32; }

uint16_t GetNumberOfSections(const ImageFile& file) {
    return file.Read16(uint64_t{GetNtHeadersOffset(file)} + 0x06);
}

uint16_t GetSizeOfOptionalHeader(const ImageFile& file) {
    return file.Read16(uint64_t{GetNtHeadersOffset(file)} + 0x14);
}

uint32_t GetEntryPointRva(const ImageFile& file) {
    return file.Read32(uint64_t{GetNtHeadersOffset(file)} + 0x28);
}

uint32_t GetImageBase(const ImageFile& file) {
    uint64_t nt = GetNtHeadersOffset(file);
    // PE32+ keeps an 8-byte ImageBase at optional-header offset 0x18 (e_lfanew + 0x30), and only
    // its low 4 bytes are read here. PE32 keeps 4 bytes at 0x1C (e_lfanew + 0x34).
    return file.Read32(nt + (GetImageBitness(file) == 64 ? 0x30 : 0x34));
}

uint64_t GetFullImageBase(const ImageFile& file) {
    const uint64_t nt = GetNtHeadersOffset(file);
    if (GetImageBitness(file) == 64) return file.ReadLE(nt + 0x30, 8);
    return file.Read32(nt + 0x34);
}

// SectionAlignment and FileAlignment have the same optional-header offsets (0x20, 0x24) in both
// layouts, so there is no bitness test.
uint32_t GetSectionAlignment(const ImageFile& file) {
    return file.Read32(uint64_t{GetNtHeadersOffset(file)} + 0x38);
}

uint32_t GetFileAlignment(const ImageFile& file) {
    return file.Read32(uint64_t{GetNtHeadersOffset(file)} + 0x3C);
}

bool IsPeFile(const ImageFile& file) {
    uint8_t mz[2];
    // Both reads must return every byte, so a file shorter than 2 bytes fails, and so does one
    // whose e_lfanew is at or past kSeekLimit or within 3 bytes of the end.
    if (file.ReadAt(0, mz, 2) != 2 || mz[0] != 'M' || mz[1] != 'Z') return false;
    uint8_t pe[4];
    if (file.ReadAt(GetNtHeadersOffset(file), pe, 4) != 4) return false;
    return pe[0] == 'P' && pe[1] == 'E' && pe[2] == 0 && pe[3] == 0;
}

uint32_t GetDataDirectoryOffset(const ImageFile& file) {
    // 0x78 = 0x18 + 0x60 and 0x88 = 0x18 + 0x70, the directory's offsets within each
    // optional-header layout.
    return GetNtHeadersOffset(file) + (GetImageBitness(file) == 64 ? 0x88u : 0x78u);
}

uint32_t GetSectionTableOffset(const ImageFile& file) {
    // The section table follows the optional header by its declared SizeOfOptionalHeader, not by
    // the standard size of the bitness.
    return GetNtHeadersOffset(file) + 0x18u + GetSizeOfOptionalHeader(file);
}

// The size is made signed before subtracting, so an empty file gives -1.
int64_t GetLastByteOffset(const ImageFile& file) { return static_cast<int64_t>(file.Size()) - 1; }

uint16_t GetReadableOptionalHeaderSize(const ImageFile& file) {
    uint64_t start = uint64_t{GetNtHeadersOffset(file)} + 0x18;
    uint64_t standard = GetImageBitness(file) == 64 ? kOptionalHeader64Size : kOptionalHeader32Size;
    uint64_t size = file.Size();
    // Example: e_lfanew 0x80 in a 64-bit image of 0x150 bytes gives start 0x98. Since 0x98 + 0xF0
    // = 0x188 exceeds 0x150, the result is 0x150 - 0x98 = 0xB8.
    if (start + standard <= size) return static_cast<uint16_t>(standard);
    if (start >= size) return 0;
    return static_cast<uint16_t>(size - start);
}

uint32_t AlignUpTo(uint32_t value, uint32_t alignment) {
    if (alignment == 0) return value;
    // Example: 0x1234 aligned to 0x200 has r = 0x34 and becomes 0x1234 + 0x1CC = 0x1400. Any
    // nonzero alignment works, not only powers of two.
    uint32_t r = value % alignment;
    return r == 0 ? value : value + (alignment - r);
}

uint32_t AlignDownTo(uint32_t value, uint32_t alignment) {
    if (alignment == 0) return value;
    // Example: 0x1234 aligned down to 0x200 gives 0x1200.
    return value - value % alignment;
}

uint32_t AlignUp(uint32_t value, bool useSectionAlignment, const ImageFile& file) {
    return AlignUpTo(value, useSectionAlignment ? GetSectionAlignment(file) : GetFileAlignment(file));
}

}  // namespace vantle

#pragma once
// The optional header in its two layouts, IMAGE_OPTIONAL_HEADER32 (224 bytes) and
// IMAGE_OPTIONAL_HEADER64 (240 bytes), as copies of the bytes the file holds. Fields are
// assembled little-endian at their offsets; offsets below are from the optional header's start
// (e_lfanew + 0x18). The layout to use is the one the file header's Machine names
// (GetImageBitness), whatever the header's own Magic says.

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/image/ImageFile.h"
#include "core/image/ImageReader.h"
#include "core/image/LittleEndian.h"

namespace vantle {

// One IMAGE_DATA_DIRECTORY entry.
struct DataDirectoryEntry {
    uint32_t virtualAddress = 0;
    uint32_t size = 0;
    friend bool operator==(const DataDirectoryEntry&, const DataDirectoryEntry&) = default;
};

inline constexpr unsigned kDataDirectoryCount = 16;
using DataDirectoryArray = std::array<DataDirectoryEntry, kDataDirectoryCount>;

// Indices of the data directory entries the program looks up.
inline constexpr unsigned kExportDirectory = 0;
inline constexpr unsigned kImportDirectory = 1;
inline constexpr unsigned kResourceDirectory = 2;
inline constexpr unsigned kExceptionDirectory = 3;
inline constexpr unsigned kSecurityDirectory = 4;
inline constexpr unsigned kBaseRelocDirectory = 5;
inline constexpr unsigned kDebugDirectory = 6;
inline constexpr unsigned kTlsDirectory = 9;
inline constexpr unsigned kLoadConfigDirectory = 10;
inline constexpr unsigned kBoundImportDirectory = 11;
inline constexpr unsigned kDelayImportDirectory = 13;
inline constexpr unsigned kComDescriptorDirectory = 14;

namespace detail {

// The bytes of one optional-header layout and the fields both layouts place alike.
template <size_t Size>
struct OptionalHeaderBytes {
    static constexpr size_t kSize = Size;
    uint8_t bytes[Size] = {};

    // A little-endian field of `width` (1 to 8) bytes at `offset`; bytes past the record
    // read as 0.
    uint64_t Field(size_t offset, unsigned width) const { return LittleEndianAt(bytes, offset, width); }
    uint8_t Field8(size_t offset) const { return static_cast<uint8_t>(Field(offset, 1)); }
    uint16_t Field16(size_t offset) const { return static_cast<uint16_t>(Field(offset, 2)); }
    uint32_t Field32(size_t offset) const { return static_cast<uint32_t>(Field(offset, 4)); }

    uint16_t Magic() const { return Field16(0x00); }
    uint8_t MajorLinkerVersion() const { return Field8(0x02); }
    uint8_t MinorLinkerVersion() const { return Field8(0x03); }
    uint32_t SizeOfCode() const { return Field32(0x04); }
    uint32_t SizeOfInitializedData() const { return Field32(0x08); }
    uint32_t SizeOfUninitializedData() const { return Field32(0x0C); }
    uint32_t AddressOfEntryPoint() const { return Field32(0x10); }
    uint32_t BaseOfCode() const { return Field32(0x14); }
    uint32_t SectionAlignment() const { return Field32(0x20); }
    uint32_t FileAlignment() const { return Field32(0x24); }
    uint16_t MajorOperatingSystemVersion() const { return Field16(0x28); }
    uint16_t MinorOperatingSystemVersion() const { return Field16(0x2A); }
    uint16_t MajorImageVersion() const { return Field16(0x2C); }
    uint16_t MinorImageVersion() const { return Field16(0x2E); }
    uint16_t MajorSubsystemVersion() const { return Field16(0x30); }
    uint16_t MinorSubsystemVersion() const { return Field16(0x32); }
    uint32_t Win32VersionValue() const { return Field32(0x34); }
    uint32_t SizeOfImage() const { return Field32(0x38); }
    uint32_t SizeOfHeaders() const { return Field32(0x3C); }
    uint32_t CheckSum() const { return Field32(0x40); }
    uint16_t Subsystem() const { return Field16(0x44); }
    uint16_t DllCharacteristics() const { return Field16(0x46); }
};

}  // namespace detail

struct OptionalHeader32 : detail::OptionalHeaderBytes<kOptionalHeader32Size> {
    static constexpr size_t kDataDirectoryOffset = 0x60;

    uint32_t BaseOfData() const { return Field32(0x18); }
    uint32_t ImageBase() const { return Field32(0x1C); }
    uint32_t SizeOfStackReserve() const { return Field32(0x48); }
    uint32_t SizeOfStackCommit() const { return Field32(0x4C); }
    uint32_t SizeOfHeapReserve() const { return Field32(0x50); }
    uint32_t SizeOfHeapCommit() const { return Field32(0x54); }
    uint32_t LoaderFlags() const { return Field32(0x58); }
    uint32_t NumberOfRvaAndSizes() const { return Field32(0x5C); }

    // Entry `index` (0 to 15); any other index gives an empty entry.
    DataDirectoryEntry DataDirectory(unsigned index) const;
    DataDirectoryArray DataDirectories() const;
};

struct OptionalHeader64 : detail::OptionalHeaderBytes<kOptionalHeader64Size> {
    static constexpr size_t kDataDirectoryOffset = 0x70;

    uint64_t ImageBase() const { return Field(0x18, 8); }
    uint64_t SizeOfStackReserve() const { return Field(0x48, 8); }
    uint64_t SizeOfStackCommit() const { return Field(0x50, 8); }
    uint64_t SizeOfHeapReserve() const { return Field(0x58, 8); }
    uint64_t SizeOfHeapCommit() const { return Field(0x60, 8); }
    uint32_t LoaderFlags() const { return Field32(0x68); }
    uint32_t NumberOfRvaAndSizes() const { return Field32(0x6C); }

    DataDirectoryEntry DataDirectory(unsigned index) const;
    DataDirectoryArray DataDirectories() const;
};

static_assert(sizeof(OptionalHeader32) == 0xE0);
static_assert(sizeof(OptionalHeader64) == 0xF0);
static_assert(OptionalHeader32::kDataDirectoryOffset + 8 * kDataDirectoryCount == OptionalHeader32::kSize);
static_assert(OptionalHeader64::kDataDirectoryOffset + 8 * kDataDirectoryCount == OptionalHeader64::kSize);

// The optional header at e_lfanew + 0x18 in the named layout. At most as many bytes as
// GetReadableOptionalHeaderSize allows are taken from the file; every other byte is 0.
OptionalHeader32 ReadOptionalHeader32(const ImageFile& file);
OptionalHeader64 ReadOptionalHeader64(const ImageFile& file);

// Entry `index` of the data directory, read in the layout GetImageBitness names, whatever
// NumberOfRvaAndSizes says: the header report, the editors and the import, bound import and debug
// viewers read it so. The other views read it as the loader does (LoaderDirectory.h).
DataDirectoryEntry ReadDataDirectoryEntry(const ImageFile& file, unsigned index);

}  // namespace vantle

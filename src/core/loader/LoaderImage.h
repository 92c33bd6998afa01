#pragma once
// What the views of the loader's structures (relocations, TLS, load configuration, the security
// features) share: where a data directory lies, the image base and virtual addresses turned
// into RVAs, and a translator that rows may keep after the load.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/image/AddressTranslator.h"
#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"

namespace vantle {

// Indices of the data directory entries read here.
inline constexpr unsigned kSecurityDirectory = 4;
inline constexpr unsigned kBaseRelocDirectory = 5;
inline constexpr unsigned kTlsDirectory = 9;
inline constexpr unsigned kLoadConfigDirectory = 10;

// A data directory: its RVA and Size as the optional header gives them, and its file offset
// (kOutOfImage when the RVA lies outside the file). Size 0 is no directory.
struct DirectorySpan {
    uint32_t rva = 0;
    uint32_t size = 0;
    uint32_t offset = kOutOfImage;

    bool Present() const { return size != 0 && offset != kOutOfImage; }
};
DirectorySpan LocateDirectory(const ImageFile& file, const AddressTranslator& translator, unsigned index);

// ImageBase in full: 8 bytes in a 64-bit image.
uint64_t ReadImageBase64(const ImageFile& file);

// The RVA of a virtual address: nothing below the image base or 4 GiB and more above it (the
// address is shown as untranslatable, never wrapped).
std::optional<uint32_t> VaToRvaChecked(uint64_t va, uint64_t imageBase);

// Texts of the address columns.
inline constexpr const char kOutOfRangeText[] = "超出范围";          // a file offset the file does not hold
inline constexpr const char kBelowImageBaseText[] = "(*无法转换)";  // a VA that has no RVA
inline constexpr const char kReadFailedText[] = "(*读文件失败)";

// A translator over its own copy of the section list, for rows that are shown after the load
// (the window's lists). The file need not outlive it.
std::shared_ptr<const AddressTranslator> MakeOwnedTranslator(const SectionList& sections, const ImageFile& file);
// The caller's translator, not owned: whatever holds it must not outlive `translator`.
std::shared_ptr<const AddressTranslator> BorrowTranslator(const AddressTranslator& translator);

// Little-endian value of `width` (1 to 8) bytes.
inline uint64_t LittleEndian(const uint8_t* p, unsigned width) {
    uint64_t v = 0;
    for (unsigned i = width; i-- > 0;) v = (v << 8) | p[i];
    return v;
}

}  // namespace vantle

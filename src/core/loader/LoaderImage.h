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
#include "core/image/LittleEndian.h"
#include "core/image/LoaderDirectory.h"
#include "core/image/OptionalHeader.h"
#include "core/image/SectionList.h"

namespace vantle {

// A data directory as the loader reads it (LoaderDirectory: the layout Magic names, nothing at or
// past NumberOfRvaAndSizes), and its file offset: kOutOfImage when the view does not read it
// (LoaderDirectory::Used) or its address lies outside the file.
struct DirectorySpan : LoaderDirectory {
    uint32_t offset = kOutOfImage;

    bool Present() const { return Used() && offset != kOutOfImage; }
    // What a view's status says of a directory that is not there: "  " and kBeyondCountText, or
    // `absent` (its own words for "no such directory"), or `notInFile` when the address lies
    // outside the file; then the other notes of DirectoryNotes.
    std::string AbsenceNotes(const char* absent, const char* notInFile) const;
};
DirectorySpan LocateDirectory(const ImageFile& file, const AddressTranslator& translator, unsigned index);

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

}  // namespace vantle

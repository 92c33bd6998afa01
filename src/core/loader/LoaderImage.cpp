#include "core/loader/LoaderImage.h"

#include "core/image/ImageReader.h"
#include "core/image/OptionalHeader.h"

namespace vantle {

DirectorySpan LocateDirectory(const ImageFile& file, const AddressTranslator& translator, unsigned index) {
    const DataDirectoryEntry entry = ReadDataDirectoryEntry(file, index);
    DirectorySpan span;
    span.rva = entry.virtualAddress;
    span.size = entry.size;
    if (entry.size != 0) span.offset = translator.RvaToRawOffset(entry.virtualAddress);
    return span;
}

uint64_t ReadImageBase64(const ImageFile& file) {
    if (GetImageBitness(file) == 64) return ReadOptionalHeader64(file).ImageBase();
    return ReadOptionalHeader32(file).ImageBase();
}

std::optional<uint32_t> VaToRvaChecked(uint64_t va, uint64_t imageBase) {
    if (va < imageBase) return std::nullopt;
    const uint64_t rva = va - imageBase;
    if (rva > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(rva);
}

namespace {

struct TranslatorWithSections {
    TranslatorWithSections(const SectionList& list, const ImageFile& file) : sections(list), translator(sections, file) {}
    SectionList sections;
    AddressTranslator translator;
};

}  // namespace

std::shared_ptr<const AddressTranslator> MakeOwnedTranslator(const SectionList& sections, const ImageFile& file) {
    auto owner = std::make_shared<const TranslatorWithSections>(sections, file);
    return std::shared_ptr<const AddressTranslator>(owner, &owner->translator);
}

std::shared_ptr<const AddressTranslator> BorrowTranslator(const AddressTranslator& translator) {
    return std::shared_ptr<const AddressTranslator>(std::shared_ptr<const AddressTranslator>(), &translator);
}

}  // namespace vantle

/*
 * Finds where data directories lie and turns virtual addresses into RVAs with range checks. It
 * also hands out an AddressTranslator through a shared_ptr that either keeps its own copy of the
 * section list alive or only points at the caller's translator.
 */
#include "core/loader/LoaderImage.h"

namespace vantle {

DirectorySpan LocateDirectory(const ImageFile& file, const AddressTranslator& translator, unsigned index) {
    DirectorySpan span;
    // Only the LoaderDirectory base is assigned, so `offset` stays kOutOfImage unless the
    // directory is used and its RVA is translated on the next line.
    static_cast<LoaderDirectory&>(span) = ReadLoaderDirectory(file, index);
    if (span.Used()) span.offset = translator.RvaToRawOffset(span.virtualAddress);
    return span;
}

std::string DirectorySpan::AbsenceNotes(const char* absent, const char* notInFile) const {
    if (beyondCount) return DirectoryNotes(*this);
    return std::string("  ") + (Used() ? notInFile : absent) + DirectoryNotes(*this);
}

std::optional<uint32_t> VaToRvaChecked(uint64_t va, uint64_t imageBase) {
    if (va < imageBase) return std::nullopt;
    const uint64_t rva = va - imageBase;
    if (rva > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(rva);
}

namespace {

struct TranslatorWithSections {
    // `sections` is declared before `translator`, so the copy exists before the translator is
    // built over it; swapping the two members would hand the translator an unconstructed list.
    TranslatorWithSections(const SectionList& list, const ImageFile& file) : sections(list), translator(sections, file) {}
    SectionList sections;
    AddressTranslator translator;
};

}  // namespace

std::shared_ptr<const AddressTranslator> MakeOwnedTranslator(const SectionList& sections, const ImageFile& file) {
    auto owner = std::make_shared<const TranslatorWithSections>(sections, file);
    // The aliasing constructor shares ownership of the whole holder but points at its translator,
    // so the copied section list lives exactly as long as any holder of the pointer.
    return std::shared_ptr<const AddressTranslator>(owner, &owner->translator);
}

std::shared_ptr<const AddressTranslator> BorrowTranslator(const AddressTranslator& translator) {
    // An empty owner with the aliasing constructor gives a non-null pointer that owns nothing, so
    // no copy of the translator is made or kept alive.
    return std::shared_ptr<const AddressTranslator>(std::shared_ptr<const AddressTranslator>(), &translator);
}

}  // namespace vantle

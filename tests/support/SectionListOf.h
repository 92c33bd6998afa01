#pragma once
// A SectionList filled straight from the section table a PeBuilder has written, for tests
// that need translations without going through the section header report.

#include "core/image/SectionList.h"
#include "support/PeBuilder.h"

namespace vantle::test {

// Adds the builder's first `count` section headers (all of NumberOfSections when count is -1)
// in table order. Header bytes past the end of the image read as 0.
inline SectionList SectionListOf(const PeBuilder& pe, int count = -1) {
    SectionList sections;
    const auto& bytes = pe.Bytes();
    uint32_t nt = pe.Lfanew();
    unsigned n = 0;
    if (count >= 0) n = static_cast<unsigned>(count);
    else if (size_t{nt} + 8 <= bytes.size()) n = static_cast<unsigned>(bytes[nt + 6] | bytes[nt + 7] << 8);
    for (unsigned i = 0; i < n; ++i) {
        uint8_t header[kSectionHeaderSize] = {};
        size_t at = size_t{pe.SectionTableOffset()} + size_t{kSectionHeaderSize} * i;
        for (size_t k = 0; k < kSectionHeaderSize && at + k < bytes.size(); ++k) header[k] = bytes[at + k];
        sections.AddSection(header);
    }
    return sections;
}

}  // namespace vantle::test

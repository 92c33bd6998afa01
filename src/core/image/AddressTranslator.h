#pragma once
// RVA <-> file offset translation for one operation that translates many addresses.
//
// RvaToRaw and RawToRva (SectionList.h) read both alignments and the file size and scan the
// whole section list for every address: fine for one address, far too slow for a list of a
// million imports in an image of 65535 sections. A translator is made once per operation over
// the section list and the open file: it reads the alignments and the size once and then
// answers each address by a binary search, with exactly the answers of the free functions,
// including "the first matching section in list order" where ranges overlap. Sections that lie
// one after another in memory (the usual table) are searched in the list itself, at no cost in
// memory; other tables get an index of their ranges. A section's label is only made when asked
// for.
//
// The translator keeps a reference to the section list: it must not outlive it, and the list
// must not change while it is in use. It is meant for one thread (the file offset side is
// worked out on first use).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"

namespace vantle {

// Which of a set of half-open ranges [begin, end) is the first, by index, to hold a value.
// Built once from the ranges in index order; each look-up is a binary search.
class FirstCoveringRange {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFF;

    struct Range {
        uint32_t begin = 0;
        uint32_t end = 0;     // an end not above begin makes the range empty
        uint32_t index = 0;   // the range's position in list order
        bool used = true;     // false: the range takes no part
    };

    FirstCoveringRange() = default;
    explicit FirstCoveringRange(const std::vector<Range>& ranges);

    // The smallest index of a used range with begin <= value < end, or kNone.
    uint32_t Find(uint32_t value) const;

private:
    // Elementary pieces: piece k runs from starts_[k] up to starts_[k + 1] (or to 2^32 for the
    // last) and is held first by owners_[k].
    std::vector<uint32_t> starts_;
    std::vector<uint32_t> owners_;
};

class AddressTranslator {
public:
    AddressTranslator(const SectionList& sections, const ImageFile& file);

    // The file offset that RvaToRaw gives for `rva` (kOutOfImage outside the file).
    uint32_t RvaToRawOffset(uint32_t rva) const;
    // The offset with RvaToRaw's label.
    Translation RvaToRaw(uint32_t rva) const;

    // Where an RVA lies for a reader that must stay inside the piece of the file it starts in:
    // its file offset (kOutOfImage outside the file), the section record whose memory range holds
    // it (kNoSection in the headers or outside every section), and the end of that section's bytes in the file (of the headers'
    // bytes in the headers). The same translation as RvaToRawOffset.
    static constexpr uint32_t kNoSection = 0xFFFFFFFF;
    struct Placement {
        uint32_t offset = kOutOfImage;
        uint32_t section = kNoSection;
        uint64_t rawEnd = 0;
    };
    Placement Place(uint32_t rva) const;

    // The RVA that RawToRva gives for a file offset (kOutOfImage outside every section).
    uint32_t RawToRvaValue(uint32_t raw) const;
    // The RVA with RawToRva's label.
    Translation RawToRva(uint32_t raw) const;

private:
    // Headers: mapped one to one; Outside: "超出范围"; Unmatched: inside the raw bound but in no
    // section (RawToRva's empty label).
    enum class Where { Headers, Section, Outside, Unmatched };
    struct Hit {
        Where where = Where::Outside;
        uint32_t value = kOutOfImage;
        size_t record = 0;
        // Outside: the section whose memory range holds the address when its bytes in the file
        // end before it (kNoSection otherwise).
        uint32_t unbacked = kNoSection;
    };
    Hit FindRva(uint32_t rva) const;
    Hit FindRaw(uint32_t raw) const;
    void PrepareRawSide() const;

    // The end of a section's memory range: VirtualAddress + VirtualSize rounded up to the
    // section alignment (a 32-bit sum).
    uint32_t VirtualEnd(const SectionEntry& s) const;

    const SectionList& sections_;
    uint32_t fileAlignment_;
    uint32_t sectionAlignment_;
    uint64_t fileSize_;
    // RvaToRaw: the headers end at the first record's raw offset rounded up to FileAlignment.
    uint32_t firstVirtualAddress_ = 0;
    uint32_t headersRawEnd_ = 0;
    // True when the sections lie one after another in memory: the list itself is searched.
    // Otherwise the index of the pieces their ranges make.
    bool inOrder_ = true;
    mutable size_t lastHit_ = 0;  // in order: the section found last
    FirstCoveringRange virtualRanges_;
    // RawToRva, worked out on its first use: offsets above rawBound_ lie outside; below
    // headerEnd_ in the headers.
    mutable bool rawPrepared_ = false;
    mutable int64_t rawBound_ = 0;
    mutable uint32_t headerEnd_ = 0;
    mutable FirstCoveringRange rawRanges_;
};

}  // namespace vantle

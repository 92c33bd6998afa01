#include "core/image/AddressTranslator.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <utility>

#include "core/image/ImageReader.h"
#include "core/image/TextFormat.h"
#include "core/image/ValueFormat.h"

namespace vantle {

namespace {

// AlignUpTo and AlignDownTo with the same answers, without a division for the usual power-of-two
// alignments: a translator over 65535 sections works out three of them per section.
uint32_t AlignedUp(uint32_t value, uint32_t alignment) {
    if (alignment != 0 && (alignment & (alignment - 1)) == 0) return (value + (alignment - 1)) & ~(alignment - 1);
    return AlignUpTo(value, alignment);
}

uint32_t AlignedDown(uint32_t value, uint32_t alignment) {
    if (alignment != 0 && (alignment & (alignment - 1)) == 0) return value & ~(alignment - 1);
    return AlignDownTo(value, alignment);
}

}  // namespace

FirstCoveringRange::FirstCoveringRange(const std::vector<Range>& ranges) {
    // Ranges one after another without overlap (a well-formed section table) hold each value in
    // at most one range: the pieces are the ranges themselves and the gaps between them.
    bool ordered = true;
    uint32_t lastEnd = 0;
    bool any = false;
    for (const Range& r : ranges) {
        if (!r.used || r.end <= r.begin) continue;
        if (any && r.begin < lastEnd) {
            ordered = false;
            break;
        }
        lastEnd = r.end;
        any = true;
    }
    if (ordered) {
        for (const Range& r : ranges) {
            if (!r.used || r.end <= r.begin) continue;
            if (!starts_.empty() && starts_.back() == r.begin) {
                owners_.back() = r.index;  // the gap before it is empty
            } else {
                starts_.push_back(r.begin);
                owners_.push_back(r.index);
            }
            starts_.push_back(r.end);
            owners_.push_back(kNone);
        }
        return;
    }

    // Otherwise sweep the boundaries in ascending order, keeping the ranges open at each one in a heap
    // ordered by index; a range that has ended is dropped when it comes to the top.
    std::vector<size_t> byBegin;
    std::vector<size_t> byEnd;
    std::vector<uint32_t> bounds;
    for (size_t j = 0; j < ranges.size(); ++j) {
        const Range& r = ranges[j];
        if (!r.used || r.end <= r.begin) continue;
        byBegin.push_back(j);
        byEnd.push_back(j);
        bounds.push_back(r.begin);
        bounds.push_back(r.end);
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    std::sort(byBegin.begin(), byBegin.end(), [&](size_t a, size_t b) { return ranges[a].begin < ranges[b].begin; });
    std::sort(byEnd.begin(), byEnd.end(), [&](size_t a, size_t b) { return ranges[a].end < ranges[b].end; });

    using Open = std::pair<uint32_t, size_t>;  // index, position in `ranges`
    std::priority_queue<Open, std::vector<Open>, std::greater<>> open;
    std::vector<bool> ended(ranges.size(), false);
    size_t nextBegin = 0;
    size_t nextEnd = 0;
    for (uint32_t at : bounds) {
        for (; nextEnd < byEnd.size() && ranges[byEnd[nextEnd]].end == at; ++nextEnd) ended[byEnd[nextEnd]] = true;
        for (; nextBegin < byBegin.size() && ranges[byBegin[nextBegin]].begin == at; ++nextBegin)
            open.emplace(ranges[byBegin[nextBegin]].index, byBegin[nextBegin]);
        while (!open.empty() && ended[open.top().second]) open.pop();
        uint32_t owner = open.empty() ? kNone : open.top().first;
        if (!owners_.empty() && owners_.back() == owner) continue;  // the same owner goes on
        starts_.push_back(at);
        owners_.push_back(owner);
    }
}

uint32_t FirstCoveringRange::Find(uint32_t value) const {
    auto it = std::upper_bound(starts_.begin(), starts_.end(), value);
    if (it == starts_.begin()) return kNone;
    return owners_[static_cast<size_t>(it - starts_.begin()) - 1];
}

AddressTranslator::AddressTranslator(const SectionList& sections, const ImageFile& file)
    : sections_(sections),
      fileAlignment_(GetFileAlignment(file)),
      sectionAlignment_(GetSectionAlignment(file)),
      fileSize_(file.Size()) {
    const auto& list = sections.Records();
    if (list.empty()) return;
    firstVirtualAddress_ = list.front().VirtualAddress();
    headersRawEnd_ = AlignedUp(list.front().PointerToRawData(), fileAlignment_);
    // A table whose sections follow one another in memory, each starting at or after the end of
    // every one before it (a section of no size counts by its start), holds an address in at most
    // one section: the last one starting at or below it. Such a table is searched as it stands.
    // Any other needs the index of the pieces its ranges make.
    uint32_t reached = 0;
    for (const SectionEntry& s : list) {
        const uint32_t begin = s.VirtualAddress();
        if (begin < reached) {
            inOrder_ = false;
            break;
        }
        const uint32_t end = VirtualEnd(s);
        if (end > begin) reached = end;
        else reached = begin;
    }
    if (inOrder_) return;
    std::vector<FirstCoveringRange::Range> virtualRanges;
    virtualRanges.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        virtualRanges.push_back({list[i].VirtualAddress(), VirtualEnd(list[i]), static_cast<uint32_t>(i), true});
    virtualRanges_ = FirstCoveringRange(virtualRanges);
}

uint32_t AddressTranslator::VirtualEnd(const SectionEntry& s) const {
    return s.VirtualAddress() + AlignedUp(s.VirtualSize(), sectionAlignment_);
}

void AddressTranslator::PrepareRawSide() const {
    // Made on the first file offset asked for: the viewers translate only RVAs.
    if (rawPrepared_) return;
    rawPrepared_ = true;
    const auto& list = sections_.Records();
    std::vector<FirstCoveringRange::Range> rawRanges;
    rawRanges.reserve(list.size());
    rawBound_ = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const SectionEntry& s = list[i];
        const uint32_t pointer = s.PointerToRawData();
        const uint32_t rawSize = AlignedUp(s.SizeOfRawData(), fileAlignment_);
        rawRanges.push_back({pointer, pointer + rawSize, static_cast<uint32_t>(i), pointer >= fileAlignment_});
        // The last byte a section covers, compared as a signed value.
        rawBound_ = std::max<int64_t>(rawBound_, static_cast<int32_t>(pointer + rawSize - 1));
    }
    rawBound_ = std::min<int64_t>(rawBound_, static_cast<int64_t>(fileSize_) - 1);
    if (!list.empty()) {
        headerEnd_ = list.back().PointerToRawData();
        for (const SectionEntry& s : list) {
            if (s.PointerToRawData() >= fileAlignment_) {
                headerEnd_ = s.PointerToRawData();
                break;
            }
        }
    }
    rawRanges_ = FirstCoveringRange(rawRanges);
}

AddressTranslator::Hit AddressTranslator::FindRva(uint32_t rva) const {
    const auto& list = sections_.Records();
    if (list.empty()) return {};
    if (rva < firstVirtualAddress_) {
        if (rva < headersRawEnd_) return {Where::Headers, rva, 0};
        return {};
    }
    size_t i = lastHit_;
    if (inOrder_ && i < list.size() && list[i].VirtualAddress() <= rva && rva < VirtualEnd(list[i])) {
        // The section of the address before: the names of an import table lie together.
    } else if (inOrder_) {
        auto after = std::upper_bound(list.begin(), list.end(), rva,
                                      [](uint32_t value, const SectionEntry& s) { return value < s.VirtualAddress(); });
        // rva >= the first section's start, so at least one section starts at or below it.
        i = static_cast<size_t>(after - list.begin()) - 1;
        const uint32_t begin = list[i].VirtualAddress();
        const uint32_t end = VirtualEnd(list[i]);
        if (!(begin <= rva && rva < end)) return {};
        lastHit_ = i;
    } else {
        const uint32_t found = virtualRanges_.Find(rva);
        if (found == FirstCoveringRange::kNone) return {};
        i = found;
    }
    const SectionEntry& s = list[i];
    const uint32_t rawStart = AlignedDown(s.PointerToRawData(), fileAlignment_);
    const uint64_t rawEnd = std::min<uint64_t>(uint32_t{rawStart + AlignedUp(s.SizeOfRawData(), fileAlignment_)}, fileSize_);
    const uint32_t offset = rva - s.VirtualAddress() + rawStart;
    if (offset >= rawEnd) return {Where::Outside, kOutOfImage, 0, static_cast<uint32_t>(i)};
    return {Where::Section, offset, i};
}

AddressTranslator::Hit AddressTranslator::FindRaw(uint32_t raw) const {
    PrepareRawSide();
    if (int64_t{raw} > rawBound_) return {};
    if (raw < headerEnd_) return {Where::Headers, raw, 0};
    uint32_t i = rawRanges_.Find(raw);
    if (i == FirstCoveringRange::kNone) return {Where::Unmatched, kOutOfImage, 0};
    const SectionEntry& s = sections_.Records()[i];
    return {Where::Section, raw - s.PointerToRawData() + s.VirtualAddress(), i};
}

uint32_t AddressTranslator::RvaToRawOffset(uint32_t rva) const { return FindRva(rva).value; }

AddressTranslator::Placement AddressTranslator::Place(uint32_t rva) const {
    const Hit hit = FindRva(rva);
    Placement place;
    place.offset = hit.value;
    if (hit.where == Where::Headers) {
        place.rawEnd = std::min<uint64_t>(headersRawEnd_, fileSize_);
    } else if (hit.where == Where::Section) {
        const SectionEntry& s = sections_.Records()[hit.record];
        const uint32_t rawStart = AlignedDown(s.PointerToRawData(), fileAlignment_);
        place.section = static_cast<uint32_t>(hit.record);
        place.rawEnd = std::min<uint64_t>(uint32_t{rawStart + AlignedUp(s.SizeOfRawData(), fileAlignment_)}, fileSize_);
    } else {
        place.section = hit.unbacked;
    }
    return place;
}

uint32_t AddressTranslator::RawToRvaValue(uint32_t raw) const { return FindRaw(raw).value; }

Translation AddressTranslator::RvaToRaw(uint32_t rva) const {
    Hit hit = FindRva(rva);
    switch (hit.where) {
        case Where::Headers: return {"文件头", hit.value};
        case Where::Section: {
            std::string label = "[";
            label += FormatSectionName(sections_.Records()[hit.record].Name());
            label += "] ";
            AppendFormat(label, "[%zu/%zu]", hit.record + 1, sections_.GetSectionCount());
            return {std::move(label), hit.value};
        }
        default: return {"超出范围", kOutOfImage};
    }
}

Translation AddressTranslator::RawToRva(uint32_t raw) const {
    Hit hit = FindRaw(raw);
    switch (hit.where) {
        case Where::Headers: return {"文件头", hit.value};
        case Where::Section: return {FormatSectionName(sections_.Records()[hit.record].Name()), hit.value};
        case Where::Unmatched: return {"", kOutOfImage};
        default: return {"超出范围", kOutOfImage};
    }
}

}  // namespace vantle

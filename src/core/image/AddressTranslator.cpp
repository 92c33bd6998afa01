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
      fileSize_(file.Size()) {
    const uint32_t sectionAlignment = GetSectionAlignment(file);
    const auto& list = sections.Records();
    records_.reserve(list.size());
    std::vector<FirstCoveringRange::Range> virtualRanges;
    virtualRanges.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const SectionEntry& s = list[i];
        const uint32_t va = s.VirtualAddress();
        const uint32_t rawStart = AlignedDown(s.PointerToRawData(), fileAlignment_);
        const uint32_t rawEnd = rawStart + AlignedUp(s.SizeOfRawData(), fileAlignment_);
        records_.push_back({va, rawStart, std::min<uint64_t>(rawEnd, fileSize_)});
        virtualRanges.push_back({va, va + AlignedUp(s.VirtualSize(), sectionAlignment), static_cast<uint32_t>(i), true});
    }
    if (!list.empty()) {
        firstVirtualAddress_ = list.front().VirtualAddress();
        headersRawEnd_ = AlignedUp(list.front().PointerToRawData(), fileAlignment_);
    }
    virtualRanges_ = FirstCoveringRange(virtualRanges);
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
    if (records_.empty()) return {};
    if (rva < firstVirtualAddress_) {
        if (rva < headersRawEnd_) return {Where::Headers, rva, 0};
        return {};
    }
    uint32_t i = virtualRanges_.Find(rva);
    if (i == FirstCoveringRange::kNone) return {};
    const Record& r = records_[i];
    uint32_t offset = rva - r.virtualAddress + r.rawStart;
    if (offset >= r.rawEnd) return {};
    return {Where::Section, offset, i};
}

AddressTranslator::Hit AddressTranslator::FindRaw(uint32_t raw) const {
    PrepareRawSide();
    if (int64_t{raw} > rawBound_) return {};
    if (raw < headerEnd_) return {Where::Headers, raw, 0};
    uint32_t i = rawRanges_.Find(raw);
    if (i == FirstCoveringRange::kNone) return {Where::Unmatched, kOutOfImage, 0};
    const Record& r = records_[i];
    return {Where::Section, raw - sections_.Records()[i].PointerToRawData() + r.virtualAddress, i};
}

uint32_t AddressTranslator::RvaToRawOffset(uint32_t rva) const { return FindRva(rva).value; }

uint32_t AddressTranslator::RawToRvaValue(uint32_t raw) const { return FindRaw(raw).value; }

Translation AddressTranslator::RvaToRaw(uint32_t rva) const {
    Hit hit = FindRva(rva);
    switch (hit.where) {
        case Where::Headers: return {"文件头", hit.value};
        case Where::Section: {
            std::string label = "[";
            label += FormatSectionName(sections_.Records()[hit.record].Name());
            label += "] ";
            AppendFormat(label, "[%zu/%zu]", hit.record + 1, records_.size());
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

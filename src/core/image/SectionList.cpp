/*
 * Translates between virtual addresses, RVAs and raw file offsets, using the section records
 * together with the header's ImageBase and alignments, which are reread on each call. VaToRva and
 * RvaToVa bound the image by the end of the last record and do not search. RvaToRaw searches the
 * records in order and labels a hit with the section's name and position. RawToRva first bounds
 * the offset by the furthest raw extent and the file's size, then maps header bytes one to one,
 * otherwise using the first section whose aligned raw range holds it.
 */
#include "core/image/SectionList.h"

#include <algorithm>

#include "core/image/ImageReader.h"
#include "core/image/TextFormat.h"
#include "core/image/ValueFormat.h"

namespace vantle {

namespace {

constexpr const char kHeaders[] = "文件头";
constexpr const char kOutOfRange[] = "超出范围";

// End of the image in memory, from the last record added (not the highest one).
uint32_t VirtualEnd(const SectionList& sections, const ImageFile& file) {
    const SectionEntry& last = sections.Records().back();
    // Example: a last record at 0x5000 with VirtualSize 0x1234 and SectionAlignment 0x1000 ends at
    // 0x5000 + 0x2000 = 0x7000.
    return last.VirtualAddress() + AlignUp(last.VirtualSize(), true, file);
}

}  // namespace

uint32_t VaToRva(uint32_t va, const SectionList& sections, const ImageFile& file) {
    // This test comes first because VirtualEnd reads the last record.
    if (sections.Empty()) return kOutOfImage;
    // Only the low 32 bits of ImageBase are used, so a 64-bit image's VA is compared against those
    // bits.
    uint32_t base = GetImageBase(file);
    uint32_t end = VirtualEnd(sections, file);
    if (va < base) return kOutOfImage;
    // Example: with base 0x400000 and end 0x7000, VAs 0x400000 through 0x406FFF map to RVAs 0
    // through 0x6FFF.
    if (va <= end + base - 1) return va - base;
    return kOutOfImage;
}

uint32_t RvaToVa(uint32_t rva, const SectionList& sections, const ImageFile& file) {
    if (sections.Empty()) return kOutOfImage;
    uint32_t end = VirtualEnd(sections, file);
    // Example: with end 0x7000, RVAs up to 0x6FFF translate.
    if (rva > end - 1) return kOutOfImage;
    return GetImageBase(file) + rva;
}

Translation RvaToRaw(uint32_t rva, const SectionList& sections, const ImageFile& file) {
    if (sections.Empty()) return {kOutOfRange, kOutOfImage};
    const auto& records = sections.Records();
    uint32_t fileAlignment = GetFileAlignment(file);
    uint32_t sectionAlignment = GetSectionAlignment(file);
    const SectionEntry& first = records.front();
    if (rva < first.VirtualAddress()) {
        // The headers are mapped one to one.
        if (rva < AlignUpTo(first.PointerToRawData(), fileAlignment)) return {kHeaders, rva};
        return {kOutOfRange, kOutOfImage};
    }
    for (size_t i = 0; i < records.size(); ++i) {
        const SectionEntry& s = records[i];
        uint32_t va = s.VirtualAddress();
        // A record spans its VirtualSize rounded up to SectionAlignment. When records overlap, the
        // first match in record order wins.
        if (!(va <= rva && rva < va + AlignUpTo(s.VirtualSize(), sectionAlignment))) continue;
        uint32_t rawStart = AlignDownTo(s.PointerToRawData(), fileAlignment);
        uint32_t offset = rva - va + rawStart;
        // The raw start is rounded down and the raw size rounded up to FileAlignment. The end is
        // cut to 32 bits and then capped at the file size, so an RVA mapped past the file's end is
        // out of range. Example: PointerToRawData 0x410 with alignment 0x200 starts at 0x400.
        uint64_t rawEnd = uint32_t{rawStart + AlignUpTo(s.SizeOfRawData(), fileAlignment)};
        rawEnd = std::min<uint64_t>(rawEnd, file.Size());
        if (offset >= rawEnd) return {kOutOfRange, kOutOfImage};
        // Appended piece by piece: GCC 12 at -O3 sees a false overlap in "[" + std::string&&.
        std::string label = "[";
        label += FormatSectionName(s.Name());
        label += "] ";
        // Positions are 1-based, as in [2/5].
        AppendFormat(label, "[%zu/%zu]", i + 1, records.size());
        return {std::move(label), offset};
    }
    return {kOutOfRange, kOutOfImage};
}

Translation RawToRva(uint32_t raw, const SectionList& sections, const ImageFile& file) {
    const auto& records = sections.Records();
    uint32_t fileAlignment = GetFileAlignment(file);
    // The highest raw offset any section covers (compared as signed values), at most the
    // file's last byte.
    int64_t bound = 0;
    for (const SectionEntry& s : records) {
        // Example: PointerToRawData 0x400 with SizeOfRawData 0x1000 gives a last byte of 0x13FF.
        // An extent whose last byte reads as negative does not raise the bound above its start of
        // 0.
        auto last = static_cast<int32_t>(s.PointerToRawData() + AlignUpTo(s.SizeOfRawData(), fileAlignment) - 1);
        bound = std::max<int64_t>(bound, last);
    }
    bound = std::min<int64_t>(bound, GetLastByteOffset(file));
    // With no records the bound stays 0, so only offset 0 passes, and it ends with an empty label.
    if (int64_t{raw} > bound) return {kOutOfRange, kOutOfImage};

    uint32_t headerEnd = 0;
    if (!records.empty()) {
        // The headers end at the first record pointer that is at least FileAlignment. Smaller
        // pointers such as 0 are skipped, and if every pointer is smaller, the last record's
        // pointer is used.
        headerEnd = records.back().PointerToRawData();
        for (const SectionEntry& s : records) {
            if (s.PointerToRawData() >= fileAlignment) {
                headerEnd = s.PointerToRawData();
                break;
            }
        }
    }
    if (raw < headerEnd) return {kHeaders, raw};

    for (const SectionEntry& s : records) {
        uint32_t p = s.PointerToRawData();
        // Unlike RvaToRaw, the raw start is not rounded down here, and records with a pointer
        // below FileAlignment never match.
        if (p >= fileAlignment && p <= raw && raw < p + AlignUpTo(s.SizeOfRawData(), fileAlignment))
            return {FormatSectionName(s.Name()), raw - p + s.VirtualAddress()};
    }
    // An offset inside the bound that no section covers gets an empty label, not kOutOfRange.
    return {"", kOutOfImage};
}

}  // namespace vantle

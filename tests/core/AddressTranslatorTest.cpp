/*
 * Checks that AddressTranslator, built once from a section list and an image file, answers
 * RVA-to-raw and raw-to-RVA exactly like the free functions RvaToRaw and RawToRva, in both value
 * and label, and that its value-only calls agree too. ListOf writes raw section headers from a
 * small table, Image supplies alignments and file size, and Probes picks addresses around every
 * section boundary. Fixed cases cover overlaps, disorder, zero sizes, odd alignments, wrapping
 * ranges and short files, and a seeded random run adds 200 lists. FirstCoveringRange, which finds
 * the lowest-owner range holding a value, is tested on its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/image/AddressTranslator.h"
#include "core/image/SectionList.h"
#include "support/PeBuilder.h"

namespace vantle {
namespace {

using test::PeBuilder;

// The four section header fields the translations read, given per test case.
struct Sec {
    const char* name;
    uint32_t virtualSize, virtualAddress, sizeOfRawData, pointerToRawData;
};

SectionList ListOf(const std::vector<Sec>& secs) {
    SectionList list;
    for (const Sec& s : secs) {
        // Each header starts zeroed. The name is copied up to eight bytes with no terminator, and
        // the fields are stored little-endian at their PE header offsets 0x08, 0x0C, 0x10 and
        // 0x14.
        uint8_t h[kSectionHeaderSize] = {};
        std::memcpy(h, s.name, std::min<size_t>(std::strlen(s.name), 8));
        auto put = [&h](unsigned at, uint32_t v) {
            for (unsigned i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        put(0x08, s.virtualSize);
        put(0x0C, s.virtualAddress);
        put(0x10, s.sizeOfRawData);
        put(0x14, s.pointerToRawData);
        list.AddSection(h);
    }
    return list;
}

ImageFile Image(uint32_t sectionAlignment, uint32_t fileAlignment, size_t size, bool is64 = false) {
    PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
    // Only the alignments and the file size vary; the rest is the builder's default image.
    pe.SectionAlignment(sectionAlignment).FileAlignment(fileAlignment).Resize(size);
    return pe.File();
}

// Every address near a boundary of any section, in both directions, plus a few fixed ones.
std::set<uint32_t> Probes(const SectionList& list) {
    // Fixed probes cover the start, the common alignments, the signed 32-bit boundary and the top
    // of the range.
    std::set<uint32_t> probes = {0, 1, 0x1FF, 0x200, 0x3FF, 0x400, 0xFFF, 0x1000, 0x7FFFFFFF, 0x80000000,
                                 0xFFFFFFFE, 0xFFFFFFFF};
    for (const SectionEntry& s : list.Records()) {
        for (uint32_t base : {s.VirtualAddress(), s.VirtualAddress() + s.VirtualSize(), s.PointerToRawData(),
                              s.PointerToRawData() + s.SizeOfRawData()}) {
            for (uint32_t d : {0u, 1u, 2u, 0x1FFu, 0x200u, 0x201u, 0xFFFu, 0x1000u, 0x1001u}) {
                // uint32_t arithmetic wraps: base 0 minus 1 gives 0xFFFFFFFF, and 0xFFFFF000 +
                // 0x1001 gives 1. The set keeps each address once.
                probes.insert(base + d);
                probes.insert(base - d);
            }
        }
    }
    return probes;
}

void ExpectSameAnswers(const SectionList& list, const ImageFile& file) {
    AddressTranslator translator(list, file);
    for (uint32_t a : Probes(list)) {
        // The free functions over the list are the reference each translator answer must match.
        Translation expected = RvaToRaw(a, list, file);
        Translation got = translator.RvaToRaw(a);
        EXPECT_EQ(got.value, expected.value) << "RvaToRaw " << std::hex << a;
        EXPECT_EQ(got.label, expected.label) << "RvaToRaw " << std::hex << a;
        // The value-only call must give the same number as the full translation.
        EXPECT_EQ(translator.RvaToRawOffset(a), expected.value) << std::hex << a;

        expected = RawToRva(a, list, file);
        got = translator.RawToRva(a);
        EXPECT_EQ(got.value, expected.value) << "RawToRva " << std::hex << a;
        EXPECT_EQ(got.label, expected.label) << "RawToRva " << std::hex << a;
        EXPECT_EQ(translator.RawToRvaValue(a), expected.value) << std::hex << a;
    }
}

TEST(AddressTranslatorTest, SameAnswersAsTheSectionListTranslations) {
    struct Case {
        const char* what;
        std::vector<Sec> sections;
        // Default members give most cases alignments 0x1000 and 0x200 and a 0x5000-byte file; the
        // trailing values in a case override them.
        uint32_t sectionAlignment = 0x1000, fileAlignment = 0x200;
        size_t fileSize = 0x5000;
    };
    const Case cases[] = {
        {"empty list", {}},
        {"ordered", {{".text", 0x1800, 0x1000, 0x1800, 0x400}, {".data", 0x2000, 0x3000, 0x200, 0x1C00}}},
        {"overlapping: the first in list order wins",
         {{"a", 0x3000, 0x1000, 0x600, 0x400}, {"b", 0x1000, 0x2000, 0x400, 0xA00}, {"c", 0x800, 0x1800, 0x200, 0x400}}},
        {"later section inside an earlier one",
         {{"outer", 0x8000, 0x1000, 0x2000, 0x400}, {"inner", 0x1000, 0x3000, 0x200, 0x600}}},
        {"unordered", {{"hi", 0x1000, 0x4000, 0x200, 0x800}, {"lo", 0x1000, 0x2000, 0x200, 0x400},
                       {"mid", 0x1000, 0x3000, 0x200, 0x600}}},
        {"zero sizes", {{"z1", 0, 0x1000, 0, 0}, {"z2", 0, 0x2000, 0, 0x400}, {"z3", 0x100, 0x2000, 0x100, 0x400}}},
        {"raw offsets below the file alignment and unaligned",
         {{"low", 0x1000, 0x1000, 0x200, 0x100}, {"odd", 0x1000, 0x2000, 0x200, 0x401}, {"x", 0x1000, 0x3000, 0x200, 0x0}}},
        {"ranges that wrap past 4 GiB",
         {{"w1", 0x2000, 0xFFFFF000, 0x2000, 0x400}, {"w2", 0x1000, 0x1000, 0xFFFFFE00, 0x600},
          {"w3", 0x1000, 0x2000, 0x200, 0xFFFFFF00}}},
        {"alignments of zero", {{".text", 0x1801, 0x1000, 0x1801, 0x401}, {".data", 0x10, 0x3000, 0x10, 0x1C01}}, 0, 0},
        {"odd alignments", {{".text", 0x1801, 0x1003, 0x1801, 0x405}, {".data", 0x10, 0x3007, 0x10, 0x1C03}}, 0x7, 0x3},
        {"file ends inside a section", {{".text", 0x4000, 0x1000, 0x4000, 0x400}, {".data", 0x1000, 0x5000, 0x400, 0x4400}},
         0x1000, 0x200, 0x1000},
        {"empty file", {{".text", 0x1000, 0x1000, 0x200, 0x400}}, 0x1000, 0x200, 0},
        {"same address twice", {{"one", 0x1000, 0x2000, 0x200, 0x400}, {"two", 0x1000, 0x2000, 0x200, 0x600}}},
        {"huge raw size compared as signed", {{"neg", 0x1000, 0x1000, 0x90000000, 0x400}, {"n", 0x1000, 0x2000, 0x200, 0x600}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SectionList list = ListOf(c.sections);
        ImageFile file = Image(c.sectionAlignment, c.fileAlignment, c.fileSize);
        ExpectSameAnswers(list, file);
    }
}

TEST(AddressTranslatorTest, SameAnswersOnRandomLists) {
    // A fixed seed makes every run build the same 200 lists, so a failing list comes back each
    // time.
    std::mt19937 random(20240607);
    auto pick = [&](std::initializer_list<uint32_t> values) {
        // Returns one of the given values, each equally likely.
        return *(values.begin() + std::uniform_int_distribution<size_t>(0, values.size() - 1)(random));
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<Sec> secs;
        const int count = std::uniform_int_distribution<int>(1, 12)(random);
        for (int i = 0; i < count; ++i) {
            secs.push_back({"s", pick({0u, 0x100u, 0x1000u, 0x1800u, 0x3000u}),
                            pick({0u, 0x1000u, 0x1800u, 0x2000u, 0x3000u, 0x5000u, 0xFFFFF000u}),
                            pick({0u, 0x100u, 0x200u, 0x1000u, 0x2000u}),
                            pick({0u, 0x100u, 0x400u, 0x600u, 0x800u, 0x1000u, 0x1C00u})});
        }
        // Half the lists in memory order, as linkers write them, which is searched differently.
        if (round % 2)
            std::sort(secs.begin(), secs.end(), [](const Sec& a, const Sec& b) { return a.virtualAddress < b.virtualAddress; });
        SectionList list = ListOf(secs);
        ImageFile file = Image(pick({0x1000u, 0x200u, 0u}), pick({0x200u, 0x1000u, 0u}), pick({0x800u, 0x3000u, 0x8000u}));
        ExpectSameAnswers(list, file);
        // Stops at the first failing round, so one fault shows only that list's messages.
        if (HasFailure()) break;
    }
}

TEST(FirstCoveringRangeTest, FirstByIndexWhereRangesOverlap) {
    using R = FirstCoveringRange::Range;
    // Given out of index order; range 3 is empty, range 4 takes no part.
    FirstCoveringRange ranges({R{20, 40, 2, true}, R{10, 30, 1, true}, R{25, 35, 0, true}, R{50, 50, 3, true},
                               R{0, 100, 4, false}});
    // Ranges are half-open [begin, end) and the third field is the owner; the lowest covering
    // owner wins. 25 lies in [10,30) of owner 1 and [25,35) of owner 0, so 0. At 35 owner 0 has
    // ended and owner 1 ended at 30, leaving 2. [50,50) covers nothing, and the range marked false
    // is skipped although it spans 0 to 100.
    const std::pair<uint32_t, uint32_t> expected[] = {
        {0, FirstCoveringRange::kNone}, {9, FirstCoveringRange::kNone}, {10, 1}, {24, 1}, {25, 0}, {34, 0},
        {35, 2}, {39, 2}, {40, FirstCoveringRange::kNone}, {50, FirstCoveringRange::kNone},
        {0xFFFFFFFF, FirstCoveringRange::kNone}};
    for (auto [value, owner] : expected) EXPECT_EQ(ranges.Find(value), owner) << value;
    // A default-constructed lookup holds no ranges and finds nothing.
    EXPECT_EQ(FirstCoveringRange().Find(5), FirstCoveringRange::kNone);
}

}  // namespace
}  // namespace vantle

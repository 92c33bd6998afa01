// The tools' arithmetic: the address converter's Calculate, and the search for hits in the
// structure report.
//
// Calculate runs as the converter window runs it: the file opened by its path, then one
// conversion through the section list of the last report. The costliest file is the PE32 with
// the most sections a file header can declare, 65535: the translations walk the whole list.
// The search runs on the report of that same file (about 1.3 million lines, 82 MB).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>

#include "core/image/ImageFile.h"
#include "core/report/StructureReport.h"
#include "core/tools/AddressConvert.h"
#include "core/tools/HitSearch.h"
#include "support/PeBuilder.h"

namespace {

using namespace vantle;

constexpr uint32_t kMaxSections = 65535;

// A small 32-bit program: four sections, file data behind each.
const test::TempFile& TypicalImage() {
    static const test::TempFile file = [] {
        test::PeBuilder pe = test::PeBuilder::Pe32();
        pe.AddSection({".text", 0x0E00, 0x1000, 0x0E00, 0x400, 0x60000020}, std::string(0x10, '\x90'));
        pe.AddSection({".rdata", 0x0600, 0x2000, 0x0600, 0x1200, 0x40000040});
        pe.AddSection({".data", 0x0300, 0x3000, 0x0200, 0x1800, 0xC0000040});
        pe.AddSection({".rsrc", 0x0200, 0x4000, 0x0200, 0x1A00, 0x40000040});
        pe.Resize(0x1C00);
        return test::TempFile(pe.Bytes(), "typical.exe");
    }();
    return file;
}

// 65535 sections of 0x1000 bytes each in memory and in the file.
const test::TempFile& HugeImage() {
    static const test::TempFile file = [] {
        test::PeBuilder pe = test::PeBuilder::Pe32();
        const uint32_t headers = 0x400 + kMaxSections * 40;
        pe.Nt32(0x54, headers);
        const uint32_t firstRaw = (headers + 0x1FF) & ~0x1FFu;
        for (uint32_t i = 0; i < kMaxSections; ++i) {
            char name[9];
            std::snprintf(name, sizeof name, ".s%05u", i);
            pe.AddSection({name, 0x1000, 0x1000 + i * 0x1000, 0x200, firstRaw + i * 0x200, 0x60000020});
        }
        pe.Resize(firstRaw + kMaxSections * 0x200);
        return test::TempFile(pe.Bytes(), "huge.exe");
    }();
    return file;
}

SectionList SectionsOf(const std::string& path) {
    SectionList sections;
    std::optional<ImageFile> file = ImageFile::Open(path);
    CollectSectionList(file ? &*file : nullptr, sections);
    return sections;
}

void Calculate(benchmark::State& state, const test::TempFile& image, AddressKind kind, const char* input) {
    const SectionList sections = SectionsOf(image.Path());
    for (auto _ : state) {
        std::optional<ImageFile> file = ImageFile::Open(image.Path());
        AddressFields fields = vantle::Calculate(kind, input, file ? &*file : nullptr, sections);
        benchmark::DoNotOptimize(fields);
    }
    state.counters["sections"] = static_cast<double>(sections.GetSectionCount());
}

// RVA 0x1234 in the first section.
BENCHMARK_CAPTURE(Calculate, TypicalRva, TypicalImage(), AddressKind::Rva, "1234")->Unit(benchmark::kMicrosecond);
// The last section, found after walking all the others.
BENCHMARK_CAPTURE(Calculate, HugeRvaLastSection, HugeImage(), AddressKind::Rva, "FFFF100")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Calculate, HugeVaLastSection, HugeImage(), AddressKind::Va, "103FF100")
    ->Unit(benchmark::kMicrosecond);
// RAW also finds the highest raw offset over all sections first.
BENCHMARK_CAPTURE(Calculate, HugeRawLastSection, HugeImage(), AddressKind::Raw, "2280100")
    ->Unit(benchmark::kMicrosecond);
// Beyond every section: the longest walk.
BENCHMARK_CAPTURE(Calculate, HugeRvaNowhere, HugeImage(), AddressKind::Rva, "20000000")->Unit(benchmark::kMicrosecond);

const std::string& HugeReport() {
    static const std::string text = [] {
        SectionList sections;
        std::optional<ImageFile> file = ImageFile::Open(HugeImage().Path());
        return BuildStructureReport(file ? &*file : nullptr, sections);
    }();
    return text;
}

// The search itself, without the window: every hit of a text that occurs once per section
// ("VirtualSize", 65535 hits) and of one that occurs about a million times ("  [").
void FindHitsInHugeReport(benchmark::State& state, const char* pattern) {
    const std::string& text = HugeReport();
    size_t hits = 0;
    for (auto _ : state) {
        std::vector<Hit> found;
        hits = FindHits(text, LowerAscii(pattern), [&](const Hit& hit) {
            found.push_back(hit);
            return true;
        });
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK_CAPTURE(FindHitsInHugeReport, VirtualSize, "VirtualSize")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FindHitsInHugeReport, BlanksAndBracket, "  [")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The lists of the import viewer at the sizes that matter: one descriptor importing 100,000 and
// 1,000,000 functions by name, and 100,000 in a PE32 of 65535 sections; the export list of a DLL
// exporting 100,000 and 1,000,000 functions by name. Every iteration opens
// the image by its path, as a load does; the "rows text" benchmarks also make every row's text,
// which is what `vantle-cli imports FILE --descriptor 0` prints.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/image/AddressTranslator.h"
#include "core/report/StructureReport.h"
#include "core/viewers/ExportRows.h"
#include "core/viewers/ImportRows.h"
#include "core/viewers/SectionTableRows.h"
#include "support/ExportImage.h"
#include "support/ImportImage.h"
#include "support/PeBuilder.h"

namespace {

using namespace vantle;

const test::TempFile& Image(size_t count, unsigned emptySections) {
    static std::map<std::pair<size_t, unsigned>, std::unique_ptr<test::TempFile>> images;
    auto& file = images[{count, emptySections}];
    if (!file) file = std::make_unique<test::TempFile>(test::ManyImportsImage(count, emptySections), "imports.exe");
    return *file;
}

// Opens the image, collects its section list as the report does, lists descriptor 0's lookup
// table and, when `text`, makes the text of every row.
void ListImports(benchmark::State& state, size_t count, unsigned emptySections, bool text) {
    const std::string& path = Image(count, emptySections).Path();
    size_t rows = 0;
    size_t bytes = 0;
    size_t held = 0;
    for (auto _ : state) {
        ViewerFile file = ViewerFile::Open(path);
        SectionList sections;
        CollectSectionList(file.Image(), sections);
        // One translator for both lists, as the command-line tool makes it.
        const AddressTranslator translator(sections, *file.Image());
        ImportDescriptorListing descriptors = ListImportDescriptors(file, sections, &translator);
        // The command-line tool reads the names from the open file as it prints them.
        ThunkListing thunks = ListThunks(file, sections, descriptors.rows.Row(0), ThunkArray::OriginalFirstThunk,
                                         &translator, /*readNamesFromFile=*/text);
        rows = thunks.rows.RowCount();
        held = thunks.rows.HeldBytes();
        if (text) {
            std::string piece;
            bytes = 0;
            for (size_t r = 0; r < rows; ++r) {
                thunks.rows.AppendRowText(piece, r);
                piece += "\r\n";
                if (piece.size() >= 64 * 1024) {
                    bytes += piece.size();
                    benchmark::DoNotOptimize(piece.data());
                    piece.clear();
                }
            }
            bytes += piece.size();
        }
        benchmark::ClobberMemory();
    }
    if (rows != count) state.SkipWithError("wrong number of rows");
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["held_bytes_per_row"] = static_cast<double>(held) / static_cast<double>(rows);
    if (text) state.counters["text_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_Thunks100k(benchmark::State& state) { ListImports(state, 100000, 0, false); }
BENCHMARK(BM_Thunks100k)->Unit(benchmark::kMillisecond);

void BM_Thunks100kRowsText(benchmark::State& state) { ListImports(state, 100000, 0, true); }
BENCHMARK(BM_Thunks100kRowsText)->Unit(benchmark::kMillisecond);

void BM_Thunks1M(benchmark::State& state) { ListImports(state, 1000000, 0, false); }
BENCHMARK(BM_Thunks1M)->Unit(benchmark::kMillisecond);

void BM_Thunks1MRowsText(benchmark::State& state) { ListImports(state, 1000000, 0, true); }
BENCHMARK(BM_Thunks1MRowsText)->Unit(benchmark::kMillisecond);

void BM_Thunks100kIn65535SectionsRowsText(benchmark::State& state) { ListImports(state, 100000, 65534, true); }
BENCHMARK(BM_Thunks100kIn65535SectionsRowsText)->Unit(benchmark::kMillisecond);

// The cost grows with the rows: 10,000 to 1,000,000 named entries.
void BM_ThunksByCount(benchmark::State& state) {
    ListImports(state, static_cast<size_t>(state.range(0)), 0, true);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ThunksByCount)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// One translator over 65535 sections: made once, then an address per look-up.
void BM_TranslatorOver65535Sections(benchmark::State& state) {
    const std::string& path = Image(1, 65534).Path();
    auto file = ImageFile::Open(path);
    SectionList sections;
    CollectSectionList(&*file, sections);
    for (auto _ : state) {
        AddressTranslator translator(sections, *file);
        benchmark::DoNotOptimize(translator.RvaToRawOffset(0x1000 + 0x200 * 40000));
    }
    state.counters["sections"] = static_cast<double>(sections.GetSectionCount());
}
BENCHMARK(BM_TranslatorOver65535Sections)->Unit(benchmark::kMillisecond);

void BM_TranslateOneAddress(benchmark::State& state) {
    const std::string& path = Image(1, 65534).Path();
    auto file = ImageFile::Open(path);
    SectionList sections;
    CollectSectionList(&*file, sections);
    AddressTranslator translator(sections, *file);
    uint32_t rva = 0x1000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(translator.RvaToRawOffset(rva));
        rva = 0x1000 + (rva * 2654435761u) % (0x200 * 65535);
    }
}
BENCHMARK(BM_TranslateOneAddress);

// For comparison: the section list's own translation, which scans every section.
void BM_RvaToRawOneAddress(benchmark::State& state) {
    const std::string& path = Image(1, 65534).Path();
    auto file = ImageFile::Open(path);
    SectionList sections;
    CollectSectionList(&*file, sections);
    uint32_t rva = 0x1000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RvaToRaw(rva, sections, *file).value);
        rva = 0x1000 + (rva * 2654435761u) % (0x200 * 65535);
    }
}
BENCHMARK(BM_RvaToRawOneAddress)->Unit(benchmark::kMicrosecond);

// The export list as a load makes it, and as `vantle-cli exports` makes and prints it (the same
// rows, every row's text made).
void ListExportRows(benchmark::State& state, size_t count, bool text) {
    static std::map<size_t, std::unique_ptr<test::TempFile>> images;
    auto& image = images[count];
    if (!image) image = std::make_unique<test::TempFile>(test::ManyExportsImage(count), "exports.dll");
    size_t rows = 0;
    size_t held = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        ViewerFile file = ViewerFile::Open(image->Path());
        SectionList sections;
        CollectSectionList(file.Image(), sections);
        ExportListing listing = ListExports(file, sections);
        rows = listing.rows.RowCount();
        held = listing.rows.HeldBytes();
        if (text) {
            std::string piece;
            bytes = 0;
            for (size_t r = 0; r < rows; ++r) {
                listing.rows.AppendRowText(piece, r);
                piece += "\r\n";
                if (piece.size() >= 64 * 1024) {
                    bytes += piece.size();
                    benchmark::DoNotOptimize(piece.data());
                    piece.clear();
                }
            }
            bytes += piece.size();
        }
        benchmark::ClobberMemory();
    }
    if (rows != count) state.SkipWithError("wrong number of rows");
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["held_bytes_per_row"] = static_cast<double>(held) / static_cast<double>(rows);
    if (text) state.counters["text_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_Exports100k(benchmark::State& state) { ListExportRows(state, 100000, false); }
BENCHMARK(BM_Exports100k)->Unit(benchmark::kMillisecond);

void BM_Exports100kRowsText(benchmark::State& state) { ListExportRows(state, 100000, true); }
BENCHMARK(BM_Exports100kRowsText)->Unit(benchmark::kMillisecond);

void BM_Exports1M(benchmark::State& state) { ListExportRows(state, 1000000, false); }
BENCHMARK(BM_Exports1M)->Unit(benchmark::kMillisecond);

void BM_Exports1MRowsText(benchmark::State& state) { ListExportRows(state, 1000000, true); }
BENCHMARK(BM_Exports1MRowsText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

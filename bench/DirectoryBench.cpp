// The exception directory's list of 200,000 functions and the .NET viewer's list of 100,000
// types: each loaded from an image in memory and its whole table text made, as the command-line
// tool prints it; and the unwind information of one function.

#include <benchmark/benchmark.h>

#include "core/clr/ClrRows.h"
#include "core/exceptions/RuntimeFunctionRows.h"
#include "core/exceptions/UnwindInfo.h"
#include "core/image/AddressTranslator.h"
#include "core/report/StructureReport.h"
#include "support/ClrImage.h"
#include "support/ExceptionImage.h"

namespace {

using namespace vantle;

void BM_Exceptions200k(benchmark::State& state) {
    const ImageFile file = test::ManyFunctionsImage(200000).File();
    for (auto _ : state) {
        SectionList sections;
        CollectSectionList(&file, sections);
        RuntimeFunctionListing listing = ListRuntimeFunctions(ViewerFile::Over(file), sections);
        std::string text = listing.rows.TableText();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_Exceptions200k)->Unit(benchmark::kMillisecond);

void BM_UnwindOfOneFunction(benchmark::State& state) {
    const ImageFile file = test::ManyFunctionsImage(200000).File();
    SectionList sections;
    CollectSectionList(&file, sections);
    const AddressTranslator translator(sections, file);
    RuntimeFunctionListing listing = ListRuntimeFunctions(ViewerFile::Over(file), sections, &translator);
    for (auto _ : state) {
        std::string text = UnwindInfoText(file, translator, 0x8664, listing.rows, 123456);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_UnwindOfOneFunction)->Unit(benchmark::kMicrosecond);

void BM_ClrTypes100k(benchmark::State& state) {
    const ImageFile file = test::ManyTypesAssembly(100000).File();
    for (auto _ : state) {
        SectionList sections;
        CollectSectionList(&file, sections);
        ClrListing clr = ReadClr(ViewerFile::Over(file), sections);
        std::string text = clr.types.TableText();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_ClrTypes100k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The resource viewer's core on a DLL of 10,000 and one of 50,000 resources: the tree read and
// written as `vantle-cli resources` writes it, and the memory the tree holds; the version
// information parsed and written. The images are made with the test suites'
// resource builder.

#include <benchmark/benchmark.h>

#include <string_view>

#include "core/report/StructureReport.h"
#include "core/resources/ResourceNames.h"
#include "core/resources/ResourceTree.h"
#include "core/resources/VersionInfo.h"
#include "support/ResourceImage.h"

namespace {

using namespace vantle;

struct CountingSink : TextSink {
    size_t bytes = 0;
    void Write(std::string_view piece) override { bytes += piece.size(); }
};

void BM_ResourceTree(benchmark::State& state) {
    const auto count = static_cast<uint32_t>(state.range(0));
    const ImageFile file = ImageFile::FromBytes(test::ManyResourcesImage(count).Bytes());
    SectionList sections;
    CollectSectionList(&file, sections);
    size_t held = 0;
    for (auto _ : state) {
        const ResourceTree tree = ReadResourceTree(file, sections);
        CountingSink sink;
        WriteResourceTree(tree, file, sink);
        benchmark::DoNotOptimize(sink.bytes);
        held = tree.HeldBytes();
    }
    state.counters["held_bytes"] = static_cast<double>(held);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ResourceTree)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// As `vantle-cli version-info` reads it: the tree below RT_VERSION alone, on the sample and on a
// DLL of 10,000 resources.
void BM_VersionInfo(benchmark::State& state) {
    const ImageFile file = ImageFile::FromBytes(
        (state.range(0) == 0 ? test::SampleResourceImage() : test::ManyResourcesImage(static_cast<uint32_t>(state.range(0))))
            .Bytes());
    SectionList sections;
    CollectSectionList(&file, sections);
    for (auto _ : state) {
        const ResourceTree tree = ReadResourceTree(file, sections, kRtVersion);
        const uint32_t leaf = tree.FirstLeafOfType(kRtVersion);
        std::string text = VersionInfoText(ParseVersionInfo(ReadLeafData(tree.nodes[leaf], file, 0x10000)));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_VersionInfo)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

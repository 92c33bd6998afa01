// The structure report of images at both ends of the scale: a typical PE32+ DLL, a PE32 with the
// largest number of sections, and a file whose appended data are far larger than its image.
// Every iteration opens the file by its path and builds the whole report, as opening a file in
// the program does.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"
#include "BenchImages.h"
#include "core/report/StructureReport.h"

namespace {

using vantle::ImageFile;
using vantle::SectionList;
using vantle::bench::Consecutive;
using vantle::bench::Section;
using vantle::bench::WriteImage;

// A fresh temporary folder, removed at exit.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantle-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

const TempDir& Dir() {
    static TempDir dir;
    return dir;
}

void RunReport(benchmark::State& state, const std::string& path) {
    size_t bytes = 0;
    for (auto _ : state) {
        std::optional<ImageFile> file = ImageFile::Open(path);
        if (!file) {
            state.SkipWithError("cannot open the image");
            return;
        }
        SectionList sections;
        std::string text = vantle::BuildStructureReport(&*file, sections);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    state.counters["report_MB"] = static_cast<double>(bytes) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_TypicalDll64(benchmark::State& state) {
    static const std::string path = [] {
        uint64_t end = 0;
        std::vector<Section> sections = Consecutive(6, 0x4000, 0x400, &end);
        std::string p = Dir().File("typical.dll");
        WriteImage(p, true, sections, end);
        return p;
    }();
    RunReport(state, path);
}
BENCHMARK(BM_TypicalDll64)->Unit(benchmark::kMicrosecond);

// A PE32 with n sections in ascending order, 0x200 bytes of data each; the file is sparse.
void BM_ManySections32(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    std::string path = Dir().File("sections-" + std::to_string(count) + ".exe");
    if (!std::filesystem::exists(path)) vantle::bench::WriteManySections32(path, count);
    RunReport(state, path);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ManySections32)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(16384)
    ->Arg(65535)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A typical PE32 followed by 512 MiB of appended data that the report never reads (the file is
// sparse, so it costs no disk space).
void BM_Overlay512MiB(benchmark::State& state) {
    static const std::string path = [] {
        uint64_t end = 0;
        std::vector<Section> sections = Consecutive(4, 0x4000, 0x400, &end);
        std::string p = Dir().File("overlay.exe");
        WriteImage(p, false, sections, end + (uint64_t{512} << 20));
        return p;
    }();
    RunReport(state, path);
}
BENCHMARK(BM_Overlay512MiB)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Build every report in fresh memory, as the first report of a run is. Left alone, glibc
    // raises its mmap threshold after the first large free and keeps blocks of up to 32 MiB in
    // the heap between iterations, so the smaller reports would skip the page faults that the
    // largest one pays, and the figures would not compare.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

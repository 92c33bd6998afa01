// The command-line tool's report without the process around it: the report made piece by
// piece into the tool's output stream, converted there and written to /dev/null, in each
// encoding and line end. Beside it, the code page 936 conversions one by one.
//
// The end-to-end figures (process start, peak memory) come from hyperfine and /usr/bin/time on
// the images that vantle_make_bench_images writes; see the README.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "BenchImages.h"
#include "cli/CliOutput.h"
#include "core/image/Gbk.h"
#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"
#include "core/report/StructureReport.h"

namespace {

using vantle::ImageFile;
using vantle::SectionList;
using vantle::cli::OutputOptions;
using vantle::cli::TextOutput;

class Images {
public:
    Images() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantle-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        vantle::bench::WriteManySections32(ManySections(), 65535);
        vantle::bench::WriteTypicalDll(TypicalDll());
    }
    ~Images() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string ManySections() const { return dir_ + "/sections-65535.exe"; }
    std::string TypicalDll() const { return dir_ + "/typical-12k.dll"; }

private:
    std::string dir_;
};

const Images& TheImages() {
    static Images images;
    return images;
}

// Counts what passes to /dev/null.
void StreamReport(benchmark::State& state, const std::string& path) {
    OutputOptions options;
    options.gbk = state.range(0) != 0;
    options.crlf = state.range(1) != 0;
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (auto _ : state) {
        std::optional<ImageFile> file = ImageFile::Open(path);
        if (!file) {
            state.SkipWithError("cannot open the image");
            break;
        }
        SectionList sections;
        TextOutput out(options, devNull);
        vantle::WriteStructureReport(&*file, sections, out);
        out.Finish();
    }
    ::close(devNull);
}

void BM_StreamReport65535(benchmark::State& state) { StreamReport(state, TheImages().ManySections()); }
BENCHMARK(BM_StreamReport65535)
    ->ArgNames({"gbk", "crlf"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

void BM_StreamReportTypicalDll(benchmark::State& state) { StreamReport(state, TheImages().TypicalDll()); }
BENCHMARK(BM_StreamReportTypicalDll)->ArgNames({"gbk", "crlf"})->Args({0, 0})->Args({1, 1})->Unit(benchmark::kMicrosecond);

// A name of 130 Chinese characters (260 bytes, the longest name a reader takes) decoded.
void BM_GbkToUtf8Name(benchmark::State& state) {
    std::string gbk;
    for (int i = 0; i < 130; ++i) gbk += "\xCE\xC4";
    for (auto _ : state) benchmark::DoNotOptimize(vantle::GbkToUtf8(gbk));
    state.SetItemsProcessed(state.iterations() * 130);
}
BENCHMARK(BM_GbkToUtf8Name);

// The same name back to code page 936.
void BM_Utf8ToGbkName(benchmark::State& state) {
    std::string utf8;
    for (int i = 0; i < 130; ++i) utf8 += "文";
    for (auto _ : state) benchmark::DoNotOptimize(vantle::Utf8ToGbk(utf8));
    state.SetItemsProcessed(state.iterations() * 130);
}
BENCHMARK(BM_Utf8ToGbkName);

}  // namespace

BENCHMARK_MAIN();

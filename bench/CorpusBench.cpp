// The structure report and the file information page of every file of the minimized fuzz
// corpus, each opened by its path as the program opens a file. The corpus holds the inputs
// that reach the most code, malformed ones above all, so its slowest file is the figure that
// shows no input of its size makes the readers work harder than its size and counts demand.
//
// Reported: the number of files, the worst mean CPU time of one file (report and page
// together) with that file's name as the label, and the total per pass. The corpus folder is
// fuzz/min-corpus of the source tree, or the folder named by VANTLE_CORPUS.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"
#include "core/report/FileInfoPage.h"
#include "core/report/StructureReport.h"

namespace {

using vantle::ImageFile;
using vantle::SectionList;

std::string CorpusDir() {
    const char* dir = std::getenv("VANTLE_CORPUS");
    return dir && *dir ? dir : VANTLE_CORPUS_DIR;
}

// The corpus files under 1 MiB, in name order.
const std::vector<std::string>& CorpusFiles() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(CorpusDir(), ec))
            if (entry.is_regular_file() && entry.file_size() < (1u << 20)) found.push_back(entry.path().string());
        std::sort(found.begin(), found.end());
        return found;
    }();
    return files;
}

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// What opening the file in the program does: the report (filling the section list), then the
// file information page from that list.
size_t OpenAsTheProgramDoes(const std::string& path) {
    SectionList sections;
    std::string report;
    {
        std::optional<ImageFile> file = ImageFile::Open(path);
        report = vantle::BuildStructureReport(file ? &*file : nullptr, sections);
    }
    std::string page = vantle::FileInfoPageText(vantle::FileInfoMode::FileInfo, path, sections);
    benchmark::DoNotOptimize(report.data());
    benchmark::DoNotOptimize(page.data());
    return report.size() + page.size();
}

void BM_CorpusWorstFile(benchmark::State& state) {
    const std::vector<std::string>& files = CorpusFiles();
    if (files.empty()) {
        state.SkipWithError(("no corpus files in " + CorpusDir()).c_str());
        return;
    }
    std::vector<double> cpu(files.size(), 0.0);
    for (auto _ : state) {
        for (size_t i = 0; i < files.size(); ++i) {
            double start = CpuSeconds();
            OpenAsTheProgramDoes(files[i]);
            cpu[i] += CpuSeconds() - start;
        }
    }
    auto worst = std::max_element(cpu.begin(), cpu.end());
    double passes = static_cast<double>(state.iterations());
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["worst_file_cpu_us"] = *worst / passes * 1e6;
    state.SetLabel("worst: " + std::filesystem::path(files[static_cast<size_t>(worst - cpu.begin())]).filename().string());
}
BENCHMARK(BM_CorpusWorstFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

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
#include <cstdio>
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

void Put(std::vector<uint8_t>& b, size_t at, uint32_t v, int width) {
    for (int i = 0; i < width; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// The corpus inputs are small (the fuzzers cap them at 16 KiB). The costliest file under 1 MiB
// is one whose every byte after the headers is a section header in ascending order, all of
// them listed: NumberOfSections says 65535 and the file holds 26,000 of them, each with raw
// data that lie in the file so every region line is a real one.
void BM_FullSectionTableUnder1MiB(benchmark::State& state) {
    // Written once into the temporary folder and removed at exit.
    struct ScratchFile {
        std::string path;
        ~ScratchFile() { std::remove(path.c_str()); }
    };
    static const ScratchFile scratch{[] {
        const size_t size = (1u << 20) - 1;
        const uint32_t lfanew = 0x40, table = lfanew + 0x18 + 0xE0;
        std::vector<uint8_t> b(size, 0);
        b[0] = 'M';
        b[1] = 'Z';
        Put(b, 0x3C, lfanew, 4);
        b[lfanew] = 'P';
        b[lfanew + 1] = 'E';
        Put(b, lfanew + 0x04, 0x014C, 2);
        Put(b, lfanew + 0x06, 0xFFFF, 2);
        Put(b, lfanew + 0x14, 0xE0, 2);
        Put(b, lfanew + 0x18, 0x010B, 2);
        Put(b, lfanew + 0x28, 0x1010, 4);        // entry point in the first section
        Put(b, lfanew + 0x34, 0x00400000, 4);
        Put(b, lfanew + 0x38, 0x1000, 4);
        Put(b, lfanew + 0x3C, 0x200, 4);
        for (uint32_t i = 0, at = table; at + 40 <= size; ++i, at += 40) {
            std::string name = std::string("s").append(std::to_string(i));
            for (size_t k = 0; k < name.size() && k < 8; ++k) b[at + k] = static_cast<uint8_t>(name[k]);
            Put(b, at + 0x08, 0x10, 4);
            Put(b, at + 0x0C, 0x1000 * (i + 1), 4);
            Put(b, at + 0x10, 0x10, 4);
            Put(b, at + 0x14, at, 4);  // data inside the table itself: any offset in the file
            Put(b, at + 0x24, 0x60000020, 4);
        }
        std::string p = (std::filesystem::temp_directory_path() / "vantle-bench-full-table.exe").string();
        FILE* f = std::fopen(p.c_str(), "wb");
        if (f) {
            std::fwrite(b.data(), 1, b.size(), f);
            std::fclose(f);
        }
        return p;
    }()};
    size_t bytes = 0;
    for (auto _ : state) bytes = OpenAsTheProgramDoes(scratch.path);
    state.counters["text_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_FullSectionTableUnder1MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

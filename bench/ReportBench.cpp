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
#include "core/report/StructureReport.h"

namespace {

using vantle::ImageFile;
using vantle::SectionList;

struct Section {
    std::string name;
    uint32_t virtualSize, virtualAddress, sizeOfRawData, pointerToRawData, characteristics;
};

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    for (int i = 0; i < 2; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The headers of a PE32 or PE32+ image with e_lfanew 0x80 and its section table; the file is
// then extended (sparsely) to `fileSize` bytes.
void WriteImage(const std::string& path, bool is64, const std::vector<Section>& sections, uint64_t fileSize) {
    const uint32_t lfanew = 0x80;
    const uint32_t optionalSize = is64 ? 0xF0 : 0xE0;
    const uint32_t table = lfanew + 0x18 + optionalSize;
    std::vector<uint8_t> b(table + 40 * sections.size(), 0);
    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, 0x3C, lfanew);
    b[lfanew] = 'P';
    b[lfanew + 1] = 'E';
    Put16(b, lfanew + 0x04, is64 ? 0x8664 : 0x014C);
    Put16(b, lfanew + 0x06, static_cast<uint16_t>(sections.size()));
    Put16(b, lfanew + 0x14, static_cast<uint16_t>(optionalSize));
    Put16(b, lfanew + 0x16, is64 ? 0x2022 : 0x0102);
    Put16(b, lfanew + 0x18, is64 ? 0x020B : 0x010B);
    if (is64) Put32(b, lfanew + 0x34, 0x00000001);  // ImageBase 0x180000000
    else Put32(b, lfanew + 0x34, 0x00400000);
    Put32(b, lfanew + 0x38, 0x1000);  // SectionAlignment
    Put32(b, lfanew + 0x3C, 0x200);   // FileAlignment
    Put16(b, lfanew + 0x5C, is64 ? 3 : 2);
    Put32(b, lfanew + (is64 ? 0x84 : 0x74), 16);
    for (size_t i = 0; i < sections.size(); ++i) {
        const Section& s = sections[i];
        size_t at = table + 40 * i;
        for (size_t k = 0; k < 8 && k < s.name.size(); ++k) b[at + k] = static_cast<uint8_t>(s.name[k]);
        Put32(b, at + 0x08, s.virtualSize);
        Put32(b, at + 0x0C, s.virtualAddress);
        Put32(b, at + 0x10, s.sizeOfRawData);
        Put32(b, at + 0x14, s.pointerToRawData);
        Put32(b, at + 0x24, s.characteristics);
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    bool ok = ::write(fd, b.data(), b.size()) == static_cast<ssize_t>(b.size()) &&
              ::ftruncate(fd, static_cast<off_t>(fileSize)) == 0;
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot write " + path);
}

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

// Sections one after another in memory and in the file, `rawSize` bytes of file data each,
// the first at 0x400 or just after a larger table. Returns the end of the last one's data.
std::vector<Section> Consecutive(size_t count, uint32_t rawSize, uint32_t firstRaw, uint64_t* dataEnd) {
    static const char* const kNames[] = {".text", ".rdata", ".data", ".pdata", ".rsrc", ".reloc"};
    static const uint32_t kFlags[] = {0x60000020, 0x40000040, 0xC0000040, 0x40000040, 0x40000040, 0x42000040};
    std::vector<Section> sections;
    sections.reserve(count);
    uint32_t raw = firstRaw;
    for (size_t i = 0; i < count; ++i) {
        std::string name = count <= 6 ? kNames[i] : std::string("s").append(std::to_string(i));
        sections.push_back({name, rawSize - 0x10, static_cast<uint32_t>(0x1000 * (i + 1)), rawSize, raw,
                            kFlags[i % 6]});
        raw += rawSize;
    }
    *dataEnd = raw;
    return sections;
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
    if (!std::filesystem::exists(path)) {
        uint64_t end = 0;
        uint32_t tableEnd = 0x178 + 40 * static_cast<uint32_t>(count);
        std::vector<Section> sections = Consecutive(count, 0x200, (tableEnd + 0x1FF) & ~0x1FFu, &end);
        WriteImage(path, false, sections, end);
    }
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

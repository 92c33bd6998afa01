// Writes arbitrary bytes to a file and produces the file information page for its path, the
// way the desktop program does after opening a file: the structure report first (it fills the
// section list), then the page with the summary. This goes through the on-disk reader, whose
// report must equal the one read from the same bytes in memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <unistd.h>

#include "core/image/ImageFile.h"
#include "core/image/ImageReader.h"
#include "core/image/SectionList.h"
#include "core/image/TextFormat.h"
#include "core/report/FileInfoPage.h"
#include "core/report/StructureReport.h"

namespace {

const std::string& ScratchPath() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string p = std::string(dir && *dir ? dir : "/tmp") + "/vantle-fuzz-" + std::to_string(getpid()) + ".exe";
        return p;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantle;
    const std::string& path = ScratchPath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);

    SectionList sections;
    std::string report;
    {
        auto file = ImageFile::Open(path);
        if (!file) __builtin_trap();  // a regular file we just wrote always opens
        report = BuildStructureReport(&*file, sections);
    }
    // Reading through the file's read-ahead window gives what reading memory gives.
    ImageFile memory = ImageFile::FromBytes(std::span(data, size));
    SectionList memorySections;
    if (BuildStructureReport(&memory, memorySections) != report) __builtin_trap();
    FileInfoOutcome outcome{};
    std::string text = FileInfoPageText(FileInfoMode::FileInfo, path, sections, &outcome);
    // The page is always framed, whatever the file holds.
    static const std::string bottom = std::string("\r\n") + kBannerNoEol;
    if (text.compare(0, sizeof kBanner - 1, kBanner) != 0 || text.size() < bottom.size() ||
        text.compare(text.size() - bottom.size(), bottom.size(), bottom) != 0)
        __builtin_trap();
    // The file on disk and the same bytes in memory agree on what the file is.
    bool pe = IsPeFile(memory);
    if (outcome != (pe ? FileInfoOutcome::Pe : FileInfoOutcome::NotPe)) __builtin_trap();
    return 0;
}

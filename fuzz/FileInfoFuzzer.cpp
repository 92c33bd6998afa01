// Writes arbitrary bytes to a file and produces the file information page for its path, the
// way the desktop program does after opening a file: the structure report first (it fills the
// section list), then the page with the summary. This goes through the on-disk reader.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"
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
    {
        auto file = ImageFile::Open(path);
        BuildStructureReport(file ? &*file : nullptr, sections);
    }
    FileInfoOutcome outcome{};
    std::string text = FileInfoPageText(FileInfoMode::FileInfo, path, sections, &outcome);
    (void)text;
    return 0;
}

// Builds the whole structure report of arbitrary bytes, as the report page and the CLI do.
// The bytes are also translated through the section list the report fills, so the address
// arithmetic is exercised with whatever headers the input holds.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/image/ImageFile.h"
#include "core/image/ImageReader.h"
#include "core/image/SectionList.h"
#include "core/report/StructureReport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantle;
    ImageFile file = ImageFile::FromBytes(std::span(data, size));
    SectionList sections;
    std::string text = BuildStructureReport(&file, sections);
    if (!IsPeFile(file)) return 0;
    // The report of a PE file always ends with its closing rule.
    if (text.size() < 96 || text.compare(text.size() - 96, 96, std::string(96, '=')) != 0) __builtin_trap();
    uint32_t probes[] = {0, 1, GetEntryPointRva(file), 0x1000, 0x7FFFFFFF, 0xFFFFFFFF,
                         static_cast<uint32_t>(size), static_cast<uint32_t>(size / 2)};
    for (uint32_t p : probes) {
        (void)VaToRva(p, sections, file);
        (void)RvaToVa(p, sections, file);
        (void)RvaToRaw(p, sections, file);
        (void)RawToRva(p, sections, file);
    }
    return 0;
}

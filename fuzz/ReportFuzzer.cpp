// Builds the whole structure report of arbitrary bytes, as the report page and the CLI do, and
// then the file information summary from the section list the report filled (no path: the
// size is the image's own and the times are unknown). The bytes are also translated through
// that list, so the address arithmetic is exercised with whatever headers the input holds.
// Beyond the sanitizers, the target checks what every text must be whatever the input: a PE
// report ends with its closing lines, and a summary has its fifteen lines in order.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/image/DirectoryLocator.h"
#include "core/image/ImageFile.h"
#include "core/image/ImageReader.h"
#include "core/image/SectionList.h"
#include "core/image/TextFormat.h"
#include "core/report/FileSummary.h"
#include "core/report/SectionHeadersReport.h"
#include "core/report/StructureReport.h"

namespace {

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantle;
    ImageFile file = ImageFile::FromBytes(std::span(data, size));
    SectionList sections;
    std::string text = BuildStructureReport(&file, sections);
    if (!IsPeFile(file)) {
        if (!text.empty() || !sections.Empty()) __builtin_trap();
        return 0;
    }
    static const std::string closing = std::string("结束:整个文件的结构解析完毕!!\r\n") + kBannerNoEol;
    if (!EndsWith(text, closing) || text.compare(0, sizeof kBanner - 1, kBanner) != 0) __builtin_trap();

    // The listing is sized by ListableSectionCount: whenever that is below NumberOfSections,
    // the listing must have stopped at a header out of order before reaching it.
    if (ListableSectionCount(file) < GetNumberOfSections(file) &&
        (sections.SectionTableValid() || sections.GetSectionCount() > ListableSectionCount(file)))
        __builtin_trap();

    // The summary's fifteen lines, in order. A section name is shown as the file holds it, line
    // breaks included, so the lines are found by their labels rather than counted.
    static const char* const kSummaryLabels[] = {
        "是否PE文件    ：是", "\r\n文件大小      ：", "\r\n创建时间      ：", "\r\n修改时间      ：",
        "\r\n访问时间      ：", "\r\n运行平台      ：", "\r\nPE文件头地址  ：", "\r\n基地址        ：",
        "\r\n入口点EP(RVA) ：", "\r\n入口点OEP(RAW)：", "\r\n入口点EP所在节：", "\r\n入口点EP首字节：",
        "\r\n区段数目      ：", "\r\n链接器版本信息：", "\r\n子系统        ：",
    };
    std::string summary = FormatFileSummary(file, "", sections);
    if (summary.rfind(kSummaryLabels[0], 0) != 0 || EndsWith(summary, "\r\n")) __builtin_trap();
    size_t at = 0;
    for (const char* label : kSummaryLabels) {
        at = summary.find(label, at);
        if (at == std::string::npos) __builtin_trap();
        at += std::string_view(label).size();
    }

    uint32_t probes[] = {0, 1, GetEntryPointRva(file), 0x1000, 0x7FFFFFFF, 0xFFFFFFFF,
                         static_cast<uint32_t>(size), static_cast<uint32_t>(size / 2)};
    for (uint32_t p : probes) {
        (void)VaToRva(p, sections, file);
        (void)RvaToVa(p, sections, file);
        (void)RvaToRaw(p, sections, file);
        (void)RawToRva(p, sections, file);
    }
    DirectoryLocator locator;
    uint32_t n = 0;
    (void)locator.LocateImportTable(file, sections, n);
    (void)locator.LocateDebugDirectory(file, sections, n);
    (void)locator.LocateBoundImportTable(file, sections, n);
    return 0;
}

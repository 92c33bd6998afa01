#include "core/report/StructureReport.h"

#include "core/image/ImageReader.h"
#include "core/report/DosReport.h"
#include "core/report/NtHeadersReport.h"
#include "core/report/OptionalHeaderReport.h"
#include "core/report/OtherRegionsReport.h"
#include "core/report/SectionHeadersReport.h"

namespace vantle {

std::string BuildStructureReport(const ImageFile* file, SectionList& sections) {
    sections.SetSectionTableValid(true);
    sections.RemoveAllSections();
    std::string text;
    if (file == nullptr || !IsPeFile(*file)) return text;
    // One allocation for the whole text: with 65535 sections it runs to tens of megabytes, and
    // growing it piece by piece would copy it again and again.
    // The pieces before the section table take a few kilobytes.
    constexpr size_t kLeadingPiecesReserve = 64 * 1024;
    size_t sectionCount = ListableSectionCount(*file);
    text.reserve(kLeadingPiecesReserve + SectionHeadersReportSizeBound(sectionCount) +
                 OtherRegionsReportSizeBound(sectionCount));
    ReportDosRegions(*file, text);
    ReportDosHeader(*file, text);
    ReportDosStub(*file, text);
    ReportNtHeadersRegions(*file, text);
    ReportSignature(*file, text);
    ReportFileHeader(*file, text);
    ReportOptionalHeader(*file, text);
    ReportSectionTableRegion(*file, sections, text);
    ReportSectionHeaders(*file, sections, text);
    ReportOtherRegions(*file, sections, text);
    return text;
}

void WriteStructureReport(const ImageFile* file, SectionList& sections, TextSink& sink) {
    sections.SetSectionTableValid(true);
    sections.RemoveAllSections();
    if (file == nullptr || !IsPeFile(*file)) return;
    // One block and the longest piece that is appended whole after it (a section header's
    // block), so the buffer is allocated once; each part is passed on as soon as a block is full.
    std::string text;
    text.reserve(TextBuffer::kBlock + 8 * 1024);
    TextBuffer buffer{text, &sink};
    ReportDosRegions(*file, text);
    ReportDosHeader(*file, text);
    buffer.PassOnWhenFull();
    ReportDosStub(*file, text, sink);
    ReportNtHeadersRegions(*file, text);
    ReportSignature(*file, text);
    ReportFileHeader(*file, text);
    buffer.PassOnWhenFull();
    ReportOptionalHeader(*file, text);
    buffer.PassOnWhenFull();
    ReportSectionTableRegion(*file, sections, text);
    ReportSectionHeaders(*file, sections, text, sink);
    ReportOtherRegions(*file, sections, text, sink);
    buffer.PassOn();
}

void CollectSectionList(const ImageFile* file, SectionList& sections) {
    sections.SetSectionTableValid(true);
    sections.RemoveAllSections();
    if (file != nullptr && IsPeFile(*file)) CollectSectionHeaders(*file, sections);
}

}  // namespace vantle

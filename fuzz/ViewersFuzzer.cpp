// The list viewers over arbitrary bytes, as they load after the file was opened: the
// section list the report leaves, the section rows, the import descriptors and the thunks of
// the first descriptors in both arrays, the bound import descriptors and their forwarders, the
// exports, the delay import descriptors and their import name tables; every
// row's text and every table text is made. Beyond the sanitizers, the target checks that the
// texts keep their form whatever the input (status lines, one line per row, row texts that are
// their cells joined) and that the address translator answers exactly as the section list's
// own translations for the addresses the viewers translate and the edges of every section.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/image/AddressTranslator.h"
#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"
#include "core/image/TextFormat.h"
#include "core/report/StructureReport.h"
#include "core/viewers/BoundImportRows.h"
#include "core/viewers/DelayImportRows.h"
#include "core/viewers/ExportRows.h"
#include "core/viewers/ImportRows.h"
#include "core/viewers/SectionTableRows.h"

namespace {

using namespace vantle;

constexpr size_t kRowsChecked = 64;
constexpr size_t kDescriptorsOpened = 4;

size_t Lines(std::string_view text) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string_view::npos; at += 2) ++n;
    return n;
}

// The table text has one line per row; the first rows read as their cells joined.
void CheckTable(const RowTable& rows) {
    const std::string table = rows.TableText();
    if (Lines(table) < rows.RowCount() || (rows.RowCount() == 0) != table.empty()) __builtin_trap();
    for (size_t r = 0; r < rows.RowCount() && r < kRowsChecked; ++r) {
        std::string joined;
        for (size_t c = 0; c < rows.ColumnCount(); ++c) {
            if (c > 0) joined += "  ";
            joined += rows.Cell(r, c);
        }
        if (joined != rows.RowText(r)) __builtin_trap();
    }
}

void CheckTranslation(const AddressTranslator& translator, const SectionList& sections, const ImageFile& file,
                      uint32_t address) {
    Translation a = translator.RvaToRaw(address);
    Translation b = RvaToRaw(address, sections, file);
    if (a.value != b.value || a.label != b.label) __builtin_trap();
    a = translator.RawToRva(address);
    b = RawToRva(address, sections, file);
    if (a.value != b.value || a.label != b.label) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImageFile file = ImageFile::FromBytes(std::span(data, size));
    SectionList sections;
    CollectSectionList(&file, sections);
    const ViewerFile source = ViewerFile::Over(file);

    SectionListing sectionRows = ListSections(source, sections);
    if (sectionRows.rows.RowCount() != sections.GetSectionCount() || sectionRows.status.rfind("数目：", 0) != 0)
        __builtin_trap();
    CheckTable(sectionRows.rows);

    ImportDescriptorListing imports = ListImportDescriptors(source, sections);
    if (imports.status != Format("[导入表]数目：%zu", imports.rows.RowCount())) __builtin_trap();
    CheckTable(imports.rows);
    for (size_t d = 0; d < imports.rows.RowCount() && d < kDescriptorsOpened; ++d) {
        for (ThunkArray array : {ThunkArray::OriginalFirstThunk, ThunkArray::FirstThunk}) {
            ThunkListing thunks = ListThunks(source, sections, imports.rows.Row(d), array);
            const std::string counted = Format("  [Thunks]数目：%zu", thunks.rows.RowCount());
            if (thunks.statusSuffix != counted && thunks.rows.RowCount() != 0) __builtin_trap();
            CheckTable(thunks.rows);
            // The rows the command-line tool makes, reading everything from the file: alike.
            ThunkListing read = ListThunks(source, sections, imports.rows.Row(d), array, nullptr, true);
            if (read.statusSuffix != thunks.statusSuffix || read.rows.TableText() != thunks.rows.TableText())
                __builtin_trap();
        }
    }

    BoundImportListing bound = ListBoundImports(source, sections);
    if (bound.status != Format("[绑定导入表]数目：%zu", bound.rows.RowCount())) __builtin_trap();
    CheckTable(bound.rows);
    for (size_t d = 0; d < bound.rows.RowCount() && d < kDescriptorsOpened; ++d) {
        ForwarderListing forwarders = ListForwarders(source, sections, bound.rows, d);
        if (forwarders.rows.RowCount() > bound.rows.Row(d).last) __builtin_trap();
        CheckTable(forwarders.rows);
    }

    // Exports: the copied rows and the rows reading from the file alike, never more rows than
    // address entries and names the file can hold.
    ExportListing exports = ListExports(source, sections);
    if (exports.rows.RowCount() > size / 4 + size / 2 || exports.status.rfind("[导出表]数目：", 0) != 0)
        __builtin_trap();
    CheckTable(exports.rows);
    ExportListing exportsRead = ListExports(source, sections, nullptr, true);
    if (exportsRead.status != exports.status || exportsRead.rows.TableText() != exports.rows.TableText())
        __builtin_trap();
    if (ExportDirectoryText(exports).empty()) __builtin_trap();

    DelayDescriptorListing delay = ListDelayDescriptors(source, sections);
    if (delay.status != Format("[延迟导入表]数目：%zu", delay.rows.RowCount())) __builtin_trap();
    CheckTable(delay.rows);
    for (size_t d = 0; d < delay.rows.RowCount() && d < kDescriptorsOpened; ++d) {
        ThunkListing thunks = ListDelayThunks(source, sections, delay.rows.Row(d), delay.imageBase);
        CheckTable(thunks.rows);
        ThunkListing read = ListDelayThunks(source, sections, delay.rows.Row(d), delay.imageBase, nullptr, true);
        if (read.statusSuffix != thunks.statusSuffix || read.rows.TableText() != thunks.rows.TableText())
            __builtin_trap();
    }

    // The translator against the section list's translations.
    AddressTranslator translator(sections, file);
    for (uint32_t a : {0u, 1u, 0x1000u, 0x7FFFFFFFu, 0xFFFFFFFFu, static_cast<uint32_t>(size)}) {
        CheckTranslation(translator, sections, file, a);
    }
    for (size_t i = 0; i < sections.GetSectionCount() && i < kRowsChecked; ++i) {
        const SectionEntry& s = *sections.GetSection(static_cast<int64_t>(i));
        for (uint32_t base : {s.VirtualAddress(), s.VirtualAddress() + s.VirtualSize(), s.PointerToRawData(),
                              s.PointerToRawData() + s.SizeOfRawData()}) {
            CheckTranslation(translator, sections, file, base - 1);
            CheckTranslation(translator, sections, file, base);
            CheckTranslation(translator, sections, file, base + 1);
        }
    }
    for (size_t d = 0; d < imports.rows.RowCount() && d < kRowsChecked; ++d) {
        const ImportDescriptor& i = imports.rows.Row(d);
        for (uint32_t a : {i.originalFirstThunk, i.name, i.firstThunk}) CheckTranslation(translator, sections, file, a);
    }
    return 0;
}

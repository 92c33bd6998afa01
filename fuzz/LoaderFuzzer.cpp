// The views of the loader's structures over arbitrary bytes: the relocation blocks and every
// block's entries (for the window and for the command-line tool, which reads from the open
// file), the TLS directory and its callbacks, the load configuration and its tables, and the
// security features. Beyond the sanitizers, the target checks that the two ways of making the
// entries agree and that the row texts are their cells joined.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/image/AddressTranslator.h"
#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"
#include "core/loader/LoadConfig.h"
#include "core/loader/Mitigations.h"
#include "core/loader/RelocationRows.h"
#include "core/loader/TlsDirectory.h"
#include "core/report/StructureReport.h"

namespace {

using namespace vantle;

constexpr size_t kRowsChecked = 64;

void CheckRows(const RowTable& rows) {
    for (size_t r = 0; r < rows.RowCount() && r < kRowsChecked; ++r) {
        std::string joined;
        for (size_t c = 0; c < rows.ColumnCount(); ++c) {
            if (c > 0) joined += "  ";
            joined += rows.Cell(r, c);
        }
        if (joined != rows.RowText(r)) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ImageFile file = ImageFile::FromBytes(std::span<const uint8_t>(data, size));
    SectionList sections;
    CollectSectionList(&file, sections);
    const ViewerFile source = ViewerFile::Over(file);

    const RelocationListing kept = ListRelocations(source, sections);
    const AddressTranslator translator(sections, file);
    const RelocationListing read = ListRelocations(source, sections, &translator, true);
    if (kept.status != read.status) __builtin_trap();
    CheckRows(kept.blocks);
    const RelocationEntryRows keptAll = ListAllRelocationEntries(kept);
    const RelocationEntryRows readAll = ListAllRelocationEntries(read);
    if (keptAll.RowCount() != readAll.RowCount()) __builtin_trap();
    for (size_t r = 0; r < keptAll.RowCount() && r < kRowsChecked; ++r)
        if (keptAll.RowText(r) != readAll.RowText(r)) __builtin_trap();
    CheckRows(keptAll);
    for (size_t b = 0; b < kept.blocks.RowCount() && b < 4; ++b) CheckRows(ListRelocationEntries(kept, b));

    const TlsPage tls = TlsDirectoryViewer(source, sections);
    CheckRows(tls.callbacks);
    (void)TlsDirectoryText(tls);
    const LoadConfigPage config = LoadConfigViewer(source, sections);
    CheckRows(config.tables);
    (void)LoadConfigText(config);
    CheckRows(ListMitigations(source, sections));
    return 0;
}

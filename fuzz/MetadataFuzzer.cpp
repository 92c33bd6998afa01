// The .NET metadata reader over arbitrary bytes, twice: the bytes as the metadata itself (root,
// streams, heaps, tables), and as an image whose CLR header the viewer follows. Every field,
// every AssemblyRef and TypeDef row and the full names of the first types are made. Beyond the
// sanitizers, the target checks that the lists never hold more rows than the table stream has
// room for and that the texts are whole lines.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/clr/ClrRows.h"
#include "core/clr/Metadata.h"
#include "core/image/ImageFile.h"
#include "core/report/StructureReport.h"

namespace {

using namespace vantle;

constexpr size_t kRowsChecked = 64;

void CheckLists(const ClrListing& clr, size_t bytes) {
    if (!clr.text.empty() && !clr.text.ends_with("\r\n")) __builtin_trap();
    // A TypeDef row takes at least 14 bytes, an AssemblyRef row at least 20.
    if (clr.types.RowCount() > bytes / 14 || clr.references.RowCount() > bytes / 20) __builtin_trap();
    (void)clr.references.TableText();
    for (size_t r = 0; r < clr.types.RowCount() && r < kRowsChecked; ++r) (void)clr.types.RowText(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Metadata metadata(std::vector<uint8_t>(data, data + size));
    for (unsigned t = 0; t < kKnownTables; ++t) {
        const auto table = static_cast<MetaTable>(t);
        if (metadata.ReadableRows(table) > metadata.RowCount(t)) __builtin_trap();
        if (uint64_t{metadata.ReadableRows(table)} * metadata.RowSize(table) > size) __builtin_trap();
        for (uint32_t r = 1; r <= metadata.ReadableRows(table) && r <= kRowsChecked; ++r)
            for (unsigned c = 0; c < 9; ++c) (void)metadata.String(metadata.Cell(table, r, c));
    }

    const ImageFile file = ImageFile::FromBytes(std::span(data, size));
    SectionList sections;
    CollectSectionList(&file, sections);
    CheckLists(ReadClr(ViewerFile::Over(file), sections), size);
    return 0;
}

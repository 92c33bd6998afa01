// The exception directory viewer over arbitrary bytes: the function list of a load, every row's
// text, and the unwind information of the first rows. The input is also read as an image whose
// machine is forced to x64 and to ARM64 in turn (the first bytes at e_lfanew + 4 rewritten), so
// every input reaches both decoders. Beyond the sanitizers, the target checks that the texts keep
// their form: a status line that starts with the count of the rows, a table made of the rows'
// texts, row texts that are their cells joined, unwind texts made of whole lines, and chains
// that stop.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/exceptions/RuntimeFunctionRows.h"
#include "core/exceptions/UnwindInfo.h"
#include "core/image/AddressTranslator.h"
#include "core/image/ImageFile.h"
#include "core/image/ImageReader.h"
#include "core/image/TextFormat.h"
#include "core/report/StructureReport.h"

namespace {

using namespace vantle;

constexpr size_t kRowsOpened = 16;

size_t Count(std::string_view text, std::string_view what) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string_view::npos; at += what.size()) ++n;
    return n;
}

void Check(const ImageFile& file) {
    SectionList sections;
    CollectSectionList(&file, sections);
    const AddressTranslator translator(sections, file);
    RuntimeFunctionListing listing = ListRuntimeFunctions(ViewerFile::Over(file), sections, &translator);
    const RuntimeFunctionRows& rows = listing.rows;
    if (listing.status.rfind(Format("[函数]数目：%zu", rows.RowCount()), 0) != 0) __builtin_trap();
    // The table is its rows' texts line by line. (A row's text may itself hold "\r\n": section
    // names are the file's bytes.)
    std::string lines;
    for (size_t r = 0; r < rows.RowCount(); ++r) lines += rows.RowText(r) + "\r\n";
    if (rows.TableText() != lines) __builtin_trap();
    const uint16_t machine = GetMachine(file);
    for (size_t r = 0; r < rows.RowCount() && r < kRowsOpened; ++r) {
        std::string joined;
        for (size_t c = 0; c < rows.ColumnCount(); ++c) joined += (c ? "  " : "") + rows.Cell(r, c);
        if (joined != rows.RowText(r)) __builtin_trap();
        const std::string unwind = UnwindInfoText(file, translator, machine, rows, r);
        if (unwind.empty() || !unwind.ends_with("\r\n")) __builtin_trap();
        if (Count(unwind, "[链接 ") > kMaxChainLinks) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    Check(ImageFile::FromBytes(bytes));
    const ImageFile probe = ImageFile::FromBytes(bytes);
    const uint64_t machineAt = uint64_t{GetNtHeadersOffset(probe)} + 4;
    if (machineAt + 2 <= bytes.size()) {
        for (uint16_t machine : {uint16_t{0x8664}, uint16_t{0xAA64}}) {
            bytes[machineAt] = static_cast<uint8_t>(machine & 0xFF);
            bytes[machineAt + 1] = static_cast<uint8_t>(machine >> 8);
            Check(ImageFile::FromBytes(bytes));
        }
    }
    return 0;
}

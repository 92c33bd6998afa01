/*
 * Reads the load configuration directory as raw bytes, up to the known 32- or 64-bit layout, and
 * shows them as editor fields, a summary and the guard tables the fields point to. ReadRaw fills a
 * RawLoadConfig whose Size field decides which rows count as present. Both ReadLoadConfigSummary
 * and LoadConfigViewer start from that. The viewer then walks kTables in order, turns each table's
 * VA into a file offset and reads the entries in pieces. It builds GuardTableRows, one note per
 * table and a status line from them. LoadConfigText joins the field text, the status and the table
 * text, in that order.
 */
#include "core/loader/LoadConfig.h"

#include <algorithm>
#include <optional>

#include "core/image/AddressTranslator.h"
#include "core/image/ImageReader.h"
#include "core/image/TextFormat.h"
#include "core/loader/LayoutPage.h"
#include "core/loader/LoaderFields.h"
#include "core/loader/LoaderImage.h"

namespace vantle {

namespace {

constexpr ColumnSpec kTableColumns[] = {
    {"表", 80},
    {"RVA", 90},
    {"文件偏移", 90},
    {"标志", 60},
};

// Entries are read in pieces of at most this many bytes, rounded down to a whole number of
// entries.
constexpr size_t kPiece = 16 * 1024;

constexpr size_t kSecurityCookieRow = LoadConfigRow("SecurityCookie");
constexpr size_t kGuardFlagsRow = LoadConfigRow("GuardFlags");
// Rows are indexes into kLoadConfigFields. The assertion keeps these name lookups in range at
// compile time.
static_assert(kGuardFlagsRow < kLoadConfigFieldCount && kSecurityCookieRow < kLoadConfigFieldCount);

// A table named by a pair of fields: its VA and its count.
struct TableSpec {
    GuardTable table;
    size_t vaRow;
    size_t countRow;
    bool guardStride;  // entries of 4 bytes plus the extra bytes GuardFlags gives; else 4 bytes
};
// ReadLoadConfigSummary reads kTables[0] as the SEHandler pair, so SafeSeh must stay first.
constexpr TableSpec kTables[] = {
    {GuardTable::SafeSeh, LoadConfigRow("SEHandlerTable"), LoadConfigRow("SEHandlerCount"), false},
    {GuardTable::CfFunctions, LoadConfigRow("GuardCFFunctionTable"), LoadConfigRow("GuardCFFunctionCount"), true},
    {GuardTable::CfIatEntries, LoadConfigRow("GuardAddressTakenIatEntryTable"),
     LoadConfigRow("GuardAddressTakenIatEntryCount"), true},
    {GuardTable::CfLongJumps, LoadConfigRow("GuardLongJumpTargetTable"), LoadConfigRow("GuardLongJumpTargetCount"),
     true},
    {GuardTable::EhContinuations, LoadConfigRow("GuardEHContinuationTable"),
     LoadConfigRow("GuardEHContinuationCount"), true},
};

// The bytes from the start of the structure through the end of the field. For example, offset 0x40
// and width 8 give 0x48.
unsigned Covered(const LayoutField& f, bool is64) {
    const LayoutPlace& p = is64 ? f.place64 : f.place32;
    return unsigned{p.offset} + p.width;
}

// The structure as the file holds it, every known byte (zero past the file); the Size it gives.
struct RawLoadConfig {
    bool is64 = false;
    uint32_t size = 0;
    unsigned covered = 0;  // bytes of the known layout the Size covers (at least the Size field)
    uint8_t bytes[kLoadConfigSize64] = {};

    // A field counts only when it lies wholly within the covered bytes. Value gives 0 for the
    // rest, so a short structure never yields bytes past its Size.
    bool Has(size_t row) const { return Covered(kLoadConfigFields[row], is64) <= covered; }
    uint64_t Value(size_t row) const { return Has(row) ? LayoutValue(kLoadConfigFields[row], is64, bytes) : 0; }
};

RawLoadConfig ReadRaw(const ImageFile& file, uint32_t offset) {
    RawLoadConfig raw;
    raw.is64 = ReadLoaderLayout(file).is64;
    const unsigned known = raw.is64 ? kLoadConfigSize64 : kLoadConfigSize32;
    file.ReadAt(offset, raw.bytes, known);
    raw.size = static_cast<uint32_t>(LittleEndian(raw.bytes, 4));
    // For example, Size 0x40 with a larger known layout gives 0x40. Size 0 or 2 gives 4, so the
    // Size field itself always counts. A Size beyond the known layout is capped at it.
    raw.covered = std::max(4u, std::min<unsigned>(raw.size, known));
    return raw;
}

}  // namespace

std::string GuardFlagsText(uint32_t flags) {
    std::string text;
    auto add = [&](const std::string& part) {
        if (!text.empty()) text += " | ";
        text += part;
    };
    // The stride bits count as known, so they are not listed again as unknown hex bits.
    uint32_t known = kGuardStrideMask;
    for (const FlagName& f : kGuardFlags) {
        known |= f.bit;
        if (flags & f.bit) add(std::string(f.name));
    }
    if (const uint32_t stride = (flags & kGuardStrideMask) >> kGuardStrideShift) add(Format("STRIDE=%u", stride));
    // Each set bit that is neither named nor a stride bit is listed as its own hex value. The loop
    // ends when the bit shifts out past bit 31 and becomes 0.
    for (uint32_t bit = 1; bit != 0; bit <<= 1)
        if ((flags & bit) && !(known & bit)) add(Format("0x%08X", bit));
    // Flags of 0 give a fixed placeholder instead of an empty string.
    return text.empty() ? "(无)" : text;
}

const char* GuardTableName(GuardTable table) {
    switch (table) {
        case GuardTable::SafeSeh: return "SafeSEH";
        case GuardTable::CfFunctions: return "CFG";
        case GuardTable::CfIatEntries: return "CFG-IAT";
        case GuardTable::CfLongJumps: return "LongJump";
        case GuardTable::EhContinuations: return "EHCont";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

std::span<const ColumnSpec> GuardTableRows::Columns() const { return kTableColumns; }

void GuardTableRows::AppendCell(std::string& out, size_t row, size_t column) const {
    const Entry& e = rows_[row];
    switch (column) {
        case 0: out += GuardTableName(e.table); break;
        case 1: AppendHex(out, e.rva, 8); break;
        case 2:
            if (e.offset == kOutOfImage) out += kOutOfRangeText;
            else AppendHex(out, e.offset, 8);
            break;
        case 3:
            // Only strided tables carry a flag byte. Four-byte entries show '-'.
            if (e.hasFlags) AppendHex(out, e.flags, 2);
            else out += '-';
            break;
        default: break;
    }
}

LoadConfigSummary ReadLoadConfigSummary(const ImageFile& file, const AddressTranslator& translator) {
    LoadConfigSummary summary;
    const DirectorySpan directory = LocateDirectory(file, translator, kLoadConfigDirectory);
    summary.beyondCount = directory.beyondCount;
    // An absent directory returns present false, with only beyondCount filled in.
    if (!directory.Present()) return summary;
    const RawLoadConfig raw = ReadRaw(file, directory.offset);
    summary.present = true;
    summary.size = raw.size;
    summary.securityCookie = raw.Value(kSecurityCookieRow);
    summary.seHandlerTable = raw.Value(kTables[0].vaRow);
    summary.seHandlerCount = raw.Value(kTables[0].countRow);
    // A GuardFlags of zero and one the Size does not reach both read as 0 through Value.
    // guardFlagsCovered tells them apart.
    summary.guardFlagsCovered = raw.Has(kGuardFlagsRow);
    summary.guardFlags = static_cast<uint32_t>(raw.Value(kGuardFlagsRow));
    return summary;
}

LoadConfigPage LoadConfigViewer(const ViewerFile& source, const SectionList& sections,
                                const AddressTranslator* translator) {
    LoadConfigPage page;
    page.caption = kLoadConfigCaption;
    const ImageFile* file = source.Image();
    page.loaded = file != nullptr && IsPeFile(*file);
    // The default status, kept when there is no file or no directory.
    page.status = "[SafeSEH]数目：0  [CFG]数目：0";
    if (!page.loaded) {
        // Without a PE image the page still shows the layout: the 32-bit fields that fit in the
        // first 4 bytes, with no values.
        AppendLayoutFields(page, kLoadConfigFields, false, 4, nullptr);
        return page;
    }
    std::optional<AddressTranslator> own;
    // When no translator is passed, one is built here. The optional keeps it alive until the
    // function returns.
    if (translator == nullptr) translator = &own.emplace(sections, *file);
    const DirectorySpan directory = LocateDirectory(*file, *translator, kLoadConfigDirectory);
    page.directory = directory;
    if (!directory.Present()) {
        AppendLayoutFields(page, kLoadConfigFields, false, 4, nullptr);
        page.status += directory.AbsenceNotes("(*不存在加载配置)", "(*加载配置不在文件中)");
        page.notInFile = directory.Used();
        return page;
    }

    const RawLoadConfig raw = ReadRaw(*file, directory.offset);
    page.size = raw.size;
    page.present = true;
    page.offset = directory.offset;
    page.is64 = raw.is64;
    page.covered = raw.covered;
    std::copy(std::begin(raw.bytes), std::end(raw.bytes), page.bytes.begin());
    AppendLayoutFields(page, kLoadConfigFields, raw.is64, raw.covered, raw.bytes);
    const uint32_t guardFlags = static_cast<uint32_t>(raw.Value(kGuardFlagsRow));
    // The GuardFlags text field is added only when the Size covers that field.
    if (raw.Has(kGuardFlagsRow))
        page.fields.push_back({kGuardFlagsFieldId, "GuardFlags 标志:", GuardFlagsText(guardFlags), "", 0, 0, true});
    const unsigned known = raw.is64 ? kLoadConfigSize64 : kLoadConfigSize32;
    // A Size larger than the known layout is noted as trailing bytes. For example, a Size 8 bytes
    // past the layout gives unknownBytes 8.
    if (raw.size > known) {
        page.unknownBytes = raw.size - known;
        page.fields.push_back({kLoadConfigNoteFieldId, "其后:", Format("(*已知字段之后还有 %u 字节)", page.unknownBytes),
                               "", 0, 0, true});
    }

    // The tables, each bounded by the entries the file holds from its start.
    const uint64_t imageBase = ReadLoaderImageBase(*file);
    // The stride field adds extra bytes per entry. For example, a stride value of 1 gives 5-byte
    // entries: the RVA plus one flag byte.
    const unsigned guardStride = 4 + ((guardFlags & kGuardStrideMask) >> kGuardStrideShift);
    std::vector<GuardTableRows::Entry> rows;
    std::string status;
    std::vector<uint8_t> piece;
    for (const TableSpec& spec : kTables) {
        const uint64_t va = raw.Value(spec.vaRow);
        const uint64_t count = raw.Value(spec.countRow);
        // SafeSEH and CFG always get a note and a status part, even when empty. The other tables
        // appear only when both their VA and count are nonzero.
        const bool always = spec.table == GuardTable::SafeSeh || spec.table == GuardTable::CfFunctions;
        if ((va == 0 || count == 0) && !always) continue;
        if (!status.empty()) status += "  ";
        page.notes.push_back({spec.table, count, 0, false});
        if (va == 0 || count == 0) {
            status += Format("[%s]数目：0", GuardTableName(spec.table));
            continue;
        }
        const unsigned stride = spec.guardStride ? guardStride : 4;
        // The VA is made relative to the image base. A failed conversion is treated like an offset
        // that does not translate.
        const std::optional<uint32_t> rva = VaToRvaChecked(va, imageBase);
        const uint32_t offset = rva ? translator->RvaToRawOffset(*rva) : kOutOfImage;
        if (offset == kOutOfImage) {
            status += Format("[%s]数目：0  (*表地址无法转换)", GuardTableName(spec.table));
            page.notes.back().untranslatable = true;
            continue;
        }
        // Caps the count to the whole entries between the offset and the end of the file. For
        // example, 100 bytes left with stride 5 hold 20 entries.
        const uint64_t held = file->Size() > offset ? (file->Size() - offset) / stride : 0;
        const uint64_t n = std::min(count, held);
        const size_t before = rows.size();
        // The piece is a multiple of the stride so that no entry straddles two reads. For example,
        // stride 5 gives 16380 bytes.
        piece.resize(kPiece - kPiece % stride);
        for (uint64_t i = 0; i < n;) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(n - i, piece.size() / stride)) * stride;
            const size_t got = file->ReadAt(offset + i * stride, piece.data(), want);
            if (got < want) break;  // beyond what can be read
            for (size_t k = 0; k < want; k += stride, ++i) {
                GuardTableRows::Entry e;
                e.table = spec.table;
                e.rva = static_cast<uint32_t>(LittleEndian(&piece[k], 4));
                e.offset = translator->RvaToRawOffset(e.rva);
                e.hasFlags = stride > 4;
                // Only the first byte after the RVA is kept as the entry's flags.
                if (e.hasFlags) e.flags = piece[k + 4];
                rows.push_back(e);
            }
        }
        page.notes.back().listed = rows.size() - before;
        status += Format("[%s]数目：%zu", GuardTableName(spec.table), rows.size() - before);
        // Added when fewer rows were listed than the count field claims.
        if (rows.size() - before < count) status += Format("  (*表止于文件末尾,应有%llu项)", static_cast<unsigned long long>(count));
    }
    // The status built from the tables replaces the default set earlier.
    page.status = status + DirectoryNotes(directory);
    page.tables = GuardTableRows(std::move(rows));
    return page;
}

// The empty layout, using the 64-bit field places, plus the GuardFlags and trailing-bytes text
// fields with no values.
EditorPage LoadConfigLayout() {
    EditorPage page;
    page.caption = kLoadConfigCaption;
    AppendLayoutFields(page, kLoadConfigFields, true, kLoadConfigSize64, nullptr);
    page.fields.push_back({kGuardFlagsFieldId, "GuardFlags 标志:", "", "", 0, 0, true});
    page.fields.push_back({kLoadConfigNoteFieldId, "其后:", "", "", 0, 0, true});
    return page;
}

std::string LoadConfigText(const LoadConfigPage& page) {
    std::string text = EditorPageText(page);
    text += page.status;
    text += "\r\n";
    text += page.tables.TableText();
    return text;
}

}  // namespace vantle

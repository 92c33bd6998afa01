/*
 * Lists a PE image's exception directory function table as rows for a viewer. ListRuntimeFunctions
 * translates the directory's RVA to a file offset and takes the entry layout from the Machine
 * field. It bounds the entry count by the file, then flattens every entry into one vector of
 * words: the entry's own words, a function length for ARM, and the index of the section the
 * entry's first word falls in. RuntimeFunctionRows reads that vector with a fixed stride per row
 * and formats each cell for its layout's columns.
 */
#include "core/exceptions/RuntimeFunctionRows.h"

#include <algorithm>
#include <optional>

#include "core/image/AddressTranslator.h"
#include "core/image/ImageReader.h"
#include "core/image/LittleEndian.h"
#include "core/image/OptionalHeader.h"
#include "core/image/TextFormat.h"
#include "core/image/ValueFormat.h"

namespace vantle {

namespace {

// In every column set the section is the last column, and AppendCell relies on that position.
constexpr ColumnSpec kX64Columns[] = {
    {"BeginAddress", 90}, {"EndAddress", 90}, {"UnwindInfoAddress", 120}, {"函数大小", 80}, {"所在区段", 80},
};
constexpr ColumnSpec kArmColumns[] = {
    {"BeginAddress", 90}, {"UnwindData", 90}, {"形式", 100}, {"函数大小", 80}, {"所在区段", 80},
};
constexpr ColumnSpec kMipsColumns[] = {
    {"BeginAddress", 90},    {"EndAddress", 90},       {"ExceptionHandler", 110},
    {"HandlerData", 90},     {"PrologEndAddress", 110}, {"所在区段", 80},
};
constexpr ColumnSpec kOtherColumns[] = {{"+00", 90}, {"+04", 90}, {"所在区段", 80}};

constexpr uint16_t kMachineAmd64 = 0x8664;
constexpr uint16_t kMachineIa64 = 0x0200;
constexpr uint16_t kMachineArm64 = 0xAA64;
constexpr uint16_t kMachineArmNt = 0x01C4;

// Gives the entry size in 32-bit words: 3 for X64, 5 for MIPS, and 2 for ARM and the rest.
unsigned WordsOf(FunctionTableLayout layout) { return FunctionEntrySize(layout) / 4; }

// Words per row: the entry's, one more for the length (Arm), and the section index.
unsigned StrideOf(FunctionTableLayout layout) {
    // The resulting strides are X64 3+1 = 4, ARM 2+1+1 = 4, MIPS 5+1 = 6, and other 2+1 = 3.
    return WordsOf(layout) + (layout == FunctionTableLayout::Arm ? 1u : 0u) + 1u;
}

const char* ArmKindText(uint32_t unwindWord) {
    // Only the low two bits choose the kind; the rest of the word does not affect the text.
    switch (static_cast<ArmUnwindKind>(unwindWord & 3)) {
        case ArmUnwindKind::Record: return "展开记录";
        case ArmUnwindKind::Packed: return "打包";
        case ArmUnwindKind::PackedFragment: return "打包(片段)";
        case ArmUnwindKind::Reserved: break;
    }
    return "保留";
}

// The function length an ARM unwind word gives, read from its .xdata record when it has one:
// packed lengths sit in bits 2-12, a record's in bits 0-17 of its first word, both counted in
// instructions (4 bytes on ARM64, 2-byte units on ARM). 0 when there is none to read.
uint32_t ArmFunctionLength(uint32_t unwindWord, bool arm64, const ImageFile& file, const AddressTranslator& translator) {
    const uint32_t unit = arm64 ? 4 : 2;
    switch (static_cast<ArmUnwindKind>(unwindWord & 3)) {
        case ArmUnwindKind::Packed:
        // For example, on ARM64 a packed word with 0x10 in bits 2-12 gives 0x10 * 4 = 0x40 bytes.
        case ArmUnwindKind::PackedFragment: return ((unwindWord >> 2) & 0x7FF) * unit;
        case ArmUnwindKind::Record: {
            // For a record, the word is the record's RVA. An RVA that cannot be translated, or a
            // first word that runs past the file, gives 0, which the length column shows as '-'.
            const uint32_t at = translator.RvaToRawOffset(unwindWord);
            if (at == kOutOfImage || uint64_t{at} + 4 > file.Size()) return 0;
            return (file.Read32(at) & 0x3FFFF) * unit;
        }
        case ArmUnwindKind::Reserved: break;
    }
    return 0;
}

}  // namespace

FunctionTableLayout FunctionTableLayoutOf(uint16_t machine) {
    switch (machine) {
        case kMachineAmd64:
        case kMachineIa64: return FunctionTableLayout::X64;
        case kMachineArm64:
        case kMachineArmNt: return FunctionTableLayout::Arm;
        case 0x0162:  // R3000
        case 0x0166:  // R4000
        case 0x0168:  // R10000
        case 0x0169:  // WCE MIPS v2
        case 0x0266:  // MIPS16
        case 0x0366:  // MIPS with FPU
        case 0x0466:  // MIPS16 with FPU
            return FunctionTableLayout::Mips;
        default: return FunctionTableLayout::Other;
    }
}

unsigned FunctionEntrySize(FunctionTableLayout layout) {
    switch (layout) {
        case FunctionTableLayout::X64: return 12;
        case FunctionTableLayout::Mips: return 20;
        case FunctionTableLayout::Arm:
        case FunctionTableLayout::Other: break;
    }
    return 8;
}

RuntimeFunctionRows::RuntimeFunctionRows(FunctionTableLayout layout, uint32_t tableOffset, std::vector<uint32_t> values,
                                         std::vector<std::string> sectionNames)
    : layout_(layout),
      stride_(StrideOf(layout)),
      tableOffset_(tableOffset),
      values_(std::move(values)),
      sectionNames_(std::move(sectionNames)) {}

std::span<const ColumnSpec> RuntimeFunctionRows::Columns() const {
    switch (layout_) {
        case FunctionTableLayout::X64: return kX64Columns;
        case FunctionTableLayout::Arm: return kArmColumns;
        case FunctionTableLayout::Mips: return kMipsColumns;
        case FunctionTableLayout::Other: break;
    }
    return kOtherColumns;
}

uint32_t RuntimeFunctionRows::EntryOffset(size_t row) const {
    // Offsets are computed rather than stored: row 3 of an X64 table at 0x1000 sits at 0x1000 + 3
    // * 12 = 0x1024.
    return static_cast<uint32_t>(tableOffset_ + row * FunctionEntrySize(layout_));
}

std::string_view RuntimeFunctionRows::SectionName(size_t row) const {
    // The section index is the last word of each row's stride; an index past the name list gives
    // an empty name.
    const uint32_t section = values_[row * stride_ + stride_ - 1];
    return section < sectionNames_.size() ? std::string_view(sectionNames_[section]) : std::string_view();
}

void RuntimeFunctionRows::AppendSection(std::string& out, size_t row) const {
    const uint32_t section = values_[row * stride_ + stride_ - 1];
    // Unlike SectionName, an index with no name slot prints '-'.
    if (section < sectionNames_.size()) out += sectionNames_[section];
    else out += '-';
}

void RuntimeFunctionRows::AppendCell(std::string& out, size_t row, size_t column) const {
    const unsigned words = WordsOf(layout_);
    if (column == Columns().size() - 1) {
        AppendSection(out, row);
        return;
    }
    switch (layout_) {
        case FunctionTableLayout::X64:
            // In X64, columns 0 to 2 are the entry's words and column 3 is EndAddress -
            // BeginAddress.
            if (column < words) {
                AppendHex(out, Word(row, static_cast<unsigned>(column)), 8);
            } else if (Word(row, 1) >= Word(row, 0)) {
                AppendHex(out, Word(row, 1) - Word(row, 0), 8);
            } else {
                out += '-';  // the function would end before it begins
            }
            return;
        case FunctionTableLayout::Arm:
            // In ARM, columns 0 and 1 are the entry's words, column 2 is the kind from the unwind
            // word, and column 3 is the stored length (row word 2), or '-' when that is 0.
            if (column < words) {
                AppendHex(out, Word(row, static_cast<unsigned>(column)), 8);
            } else if (column == 2) {
                out += ArmKindText(Word(row, 1));
            } else if (const uint32_t length = Word(row, 2); length != 0) {
                AppendHex(out, length, 8);
            } else {
                out += '-';
            }
            return;
        case FunctionTableLayout::Mips:
        // MIPS and other layouts show only the entry's words, one per column.
        case FunctionTableLayout::Other: AppendHex(out, Word(row, static_cast<unsigned>(column)), 8); return;
    }
}

RuntimeFunctionListing ListRuntimeFunctions(const ViewerFile& source, const SectionList& sections,
                                            const AddressTranslator* translator) {
    RuntimeFunctionListing listing;
    listing.status = "[函数]数目：0";
    const ImageFile* file = source.Image();
    if (file == nullptr || !IsPeFile(*file)) return listing;
    const LoaderDirectory directory = ReadLoaderDirectory(*file, kExceptionDirectory);
    listing.directory = directory;
    const std::string notes = DirectoryNotes(directory);
    listing.status += notes;
    // An empty directory lists nothing but keeps its notes in the status.
    if (directory.virtualAddress == 0 || directory.size == 0) return listing;

    std::optional<AddressTranslator> own;
    // Without a caller's translator, one is built from the sections and lives in `own` until the
    // function returns.
    if (translator == nullptr) translator = &own.emplace(sections, *file);
    const uint32_t table = translator->RvaToRawOffset(directory.virtualAddress);
    if (table == kOutOfImage) {
        listing.status = "[函数]数目：0  (*目录地址无法转换)" + notes;
        listing.untranslatable = true;
        return listing;
    }
    const uint16_t machine = GetMachine(*file);
    const FunctionTableLayout layout = FunctionTableLayoutOf(machine);
    const unsigned entrySize = FunctionEntrySize(layout);
    const unsigned words = entrySize / 4;
    const unsigned stride = StrideOf(layout);

    // The entries the Size covers, as far as the file holds them: the file bounds the count
    // before anything is sized by it.
    const uint32_t listed = directory.size / entrySize;
    const uint64_t held = std::min<uint64_t>(file->Size(), ImageFile::kSeekLimit);
    // For example, a 0x2000-byte file with the table at 0x1F00 and 12-byte entries holds 0x100 /
    // 12 = 21 entries, whatever Size claims. A table at or past the end holds none.
    const uint64_t readable = held > table ? (held - table) / entrySize : 0;
    const auto count = static_cast<size_t>(std::min<uint64_t>(listed, readable));
    const std::vector<uint8_t> bytes = file->ReadZeroFilled(table, count * entrySize);

    std::vector<uint32_t> values;
    values.reserve(count * stride);
    // Holds one flag per section, set when some function begins in it, so only those names get
    // formatted.
    std::vector<uint32_t> used(sections.GetSectionCount(), 0);
    const bool arm64 = machine == kMachineArm64;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = &bytes[i * entrySize];
        for (unsigned w = 0; w < words; ++w) values.push_back(Le32(entry + 4 * w));
        const uint32_t begin = values[i * stride];
        // The ARM length sits between the entry's words and the section index, which is the extra
        // word StrideOf counts.
        if (layout == FunctionTableLayout::Arm) values.push_back(ArmFunctionLength(values[i * stride + 1], arm64, *file, *translator));
        const uint32_t section = translator->Place(begin).section;
        values.push_back(section);
        // The index is stored even when it is kNoSection, but only a real section is marked used.
        if (section != AddressTranslator::kNoSection) used[section] = 1;
    }
    // Names of the sections that functions lie in; the others stay empty.
    std::vector<std::string> names(sections.GetSectionCount());
    for (size_t s = 0; s < names.size(); ++s)
        if (used[s]) names[s] = FormatSectionName(sections.Records()[s].Name());

    listing.status = Format("[函数]数目：%zu", count);
    // The status and the flags both report a Size that is not a whole number of entries and a
    // table cut short by the end of the file.
    listing.sizeNotMultiple = directory.size % entrySize != 0;
    listing.truncated = count < listed;
    if (directory.size % entrySize != 0)
        AppendFormat(listing.status, "  (*目录大小 %08X 不是 %u 的整数倍)", directory.size, entrySize);
    if (count < listed) AppendFormat(listing.status, "  (*目录超出文件：%u 项中只有 %zu 项可读)", listed, count);
    listing.status += notes;
    // The table's file offset is kept so that EntryOffset can place each row.
    listing.rows = RuntimeFunctionRows(layout, table, std::move(values), std::move(names));
    return listing;
}

}  // namespace vantle

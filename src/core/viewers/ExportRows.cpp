/*
 * Reads an image's export directory into an editor page of its eleven fields plus the DLL name,
 * and a list of rows in ordinal order. ListExports finds the directory through the loader's data
 * directory entry, translates each table's RVA, trims every count to what the file holds, reads
 * the tables, captures the name pages into a FileSnapshot and builds the rows with
 * RowsInOrdinalOrder. ExportRows then formats each cell from its Entry, the Table and the
 * snapshot. Every name and forwarder piece is captured while the file is open, before the snapshot
 * is handed to the rows, since a cell can only read bytes the snapshot holds.
 */
#include "core/viewers/ExportRows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/image/AddressTranslator.h"
#include "core/image/ImageReader.h"
#include "core/image/LittleEndian.h"
#include "core/image/LoaderDirectory.h"
#include "core/image/OptionalHeader.h"
#include "core/image/TextFormat.h"
#include "core/image/ValueFormat.h"
#include "core/report/HeaderFields.h"
#include "core/report/HexText.h"
#include "core/viewers/NameBytes.h"

namespace vantle {

namespace {

// Captions and widths in the order of AppendCell's column numbers, 0 (ordinal) to 5 (forwarder).
constexpr ColumnSpec kExportColumns[] = {
    {"序号", 95}, {"RVA", 80}, {"文件偏移", 80}, {"名称序号", 70}, {"函数名", 260}, {"转发", 220},
};

// The size of IMAGE_EXPORT_DIRECTORY; the last static_assert ties it to the end of the field
// table.
constexpr size_t kDirectorySize = 40;

struct DirectoryField {
    const char* label;
    uint8_t offset;
    uint8_t width;
};

// IMAGE_EXPORT_DIRECTORY in file order; the field of row i has the id 1000 + i.
constexpr std::array<DirectoryField, 11> kDirectoryFields{{
    {"Characteristics:", 0x00, 4},
    {"TimeDateStamp:", 0x04, 4},
    {"MajorVersion:", 0x08, 2},
    {"MinorVersion:", 0x0A, 2},
    {"Name:", 0x0C, 4},
    {"Base:", 0x10, 4},
    {"NumberOfFunctions:", 0x14, 4},
    {"NumberOfNames:", 0x18, 4},
    {"AddressOfFunctions:", 0x1C, 4},
    {"AddressOfNames:", 0x20, 4},
    {"AddressOfNameOrdinals:", 0x24, 4},
}};
// The header's field ids must index the Name and TimeDateStamp rows here, so reordering the table
// fails to compile instead of labelling the wrong value.
static_assert(kDirectoryFields[kExportNameFieldId - kExportFirstFieldId].offset == 0x0C);
static_assert(kDirectoryFields[kExportTimeStampFieldId - kExportFirstFieldId].offset == 0x04);
static_assert(kDirectoryFields.back().offset + kDirectoryFields.back().width == kDirectorySize);

// "%04Xh %ud": at least four hexadecimal digits, then the decimal value.
void AppendOrdinal(std::string& out, uint32_t value) {
    // Values up to 0xFFFF keep the low four of HexDigits8's eight digits, so they are padded to
    // four: 0x12 gives "0012h 18d". Larger values go through %X unpadded: 0x12345 gives "12345h
    // 74565d".
    if (value <= 0xFFFF) {
        char digits[8];
        const uint64_t word = hextext::HexDigits8(value, true);
        std::memcpy(digits, &word, sizeof word);
        out.append(digits + 4, 4);
    } else {
        AppendFormat(out, "%X", value);
    }
    out += "h ";
    hextext::AppendDecimal(out, value);
    out += 'd';
}

// The entries [0, count) of a table of `width`-byte entries at `offset`, as far as the file holds
// them.
uint32_t HeldEntries(const ImageFile& file, uint32_t offset, uint32_t count, unsigned width) {
    // A table that cannot be translated, or that starts past the end of the file, holds nothing.
    // With a 0x1000-byte file, a table at 0xFF0 and width 4, room is 4, so a count of 10 becomes
    // 4.
    if (offset == kOutOfImage || offset >= file.Size()) return 0;
    const uint64_t room = (file.Size() - offset) / width;
    return room < count ? static_cast<uint32_t>(room) : count;
}

template <class T>
std::vector<T> ReadTable(const ImageFile& file, uint32_t offset, uint32_t count) {
    std::vector<uint8_t> bytes(size_t{count} * sizeof(T));
    // Bytes the read did not deliver count as zero; each entry is then assembled little-endian
    // from its sizeof(T) bytes.
    const size_t got = file.ReadAt(offset, bytes.data(), bytes.size());
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(got), bytes.end(), uint8_t{0});
    std::vector<T> values(count);
    for (size_t i = 0; i < count; ++i) values[i] = static_cast<T>(LittleEndian(&bytes[i * sizeof(T)], sizeof(T)));
    return values;
}

// The loader looks names up by binary search: whether they fail to ascend byte by byte. Each
// name is copied, since a run read from the file lasts only until the next read.
bool NamesUnsorted(const FileSnapshot& names, const std::vector<uint32_t>& nameOffsets) {
    // The two buffers alternate by the parity of n, so the previous name's copy survives while the
    // current one is read.
    char copies[2][kMaxExportName];
    size_t previousLength = 0;
    bool previousRead = false;
    for (uint32_t n = 0; n < nameOffsets.size(); ++n) {
        // A name that cannot be translated breaks the chain: the next name is not compared across
        // it.
        if (nameOffsets[n] == kOutOfImage) {
            previousRead = false;
            continue;
        }
        char* copy = copies[n & 1];
        const std::string_view name = ZeroEndedBytes(names, nameOffsets[n], kMaxExportName, copy);
        // ZeroEndedBytes may return a view into the snapshot rather than into `copy`; moving the
        // bytes into `copy` keeps them valid as the previous name on the next turn.
        if (name.data() != copy) std::memcpy(copy, name.data(), name.size());
        // The comparison is bytewise, and the first pair where the earlier name is greater ends
        // the scan.
        if (previousRead && std::string_view(copies[(n & 1) ^ 1], previousLength) > std::string_view(copy, name.size()))
            return true;
        previousLength = name.size();
        previousRead = true;
    }
    return false;
}

// The rows in ordinal order: the entries of the held address table, one row per name that points
// to an entry (in name table order), one for an entry without a name unless its RVA is 0; then the
// names whose ordinal lies beyond the held table, by ordinal.
std::vector<ExportRows::Entry> RowsInOrdinalOrder(const std::vector<uint32_t>& functions, const std::vector<uint16_t>& ordinals,
                                                  const std::vector<uint32_t>& nameOffsets,
                                                  const AddressTranslator& translator) {
    const auto heldFunctions = static_cast<uint32_t>(functions.size());
    const auto heldNames = static_cast<uint32_t>(ordinals.size());
    // The names of each entry in name table order: a count per entry, then the names placed.
    std::vector<uint32_t> firstName(size_t{heldFunctions} + 1, 0);
    std::vector<uint32_t> beyond;  // names whose entry the address table does not hold
    for (uint32_t n = 0; n < heldNames; ++n) {
        if (ordinals[n] < heldFunctions) ++firstName[ordinals[n] + 1];
        else beyond.push_back(n);
    }
    for (size_t i = 0; i < heldFunctions; ++i) firstName[i + 1] += firstName[i];
    std::vector<uint32_t> byEntry(heldNames - beyond.size());
    {
        // `next` starts at each entry's slice and advances as names are placed, so an entry's
        // names keep name table order.
        std::vector<uint32_t> next(firstName.begin(), firstName.end() - 1);
        for (uint32_t n = 0; n < heldNames; ++n)
            if (ordinals[n] < heldFunctions) byEntry[next[ordinals[n]]++] = n;
    }
    // Stable, so names sharing an ordinal beyond the table keep name table order.
    std::stable_sort(beyond.begin(), beyond.end(), [&](uint32_t x, uint32_t y) { return ordinals[x] < ordinals[y]; });

    std::vector<ExportRows::Entry> rows;
    // The row count is worked out with the same tests the loop below uses, so reserve allocates
    // once.
    size_t rowCount = byEntry.size() + beyond.size();
    for (uint32_t i = 0; i < heldFunctions; ++i)
        if (firstName[i] == firstName[i + 1] && functions[i] != 0) ++rowCount;
    rows.reserve(rowCount);
    for (uint32_t i = 0; i < heldFunctions; ++i) {
        ExportRows::Entry e;
        e.index = i;
        e.rva = functions[i];
        // An entry without names gets one row. An entry with names keeps its rows even when its
        // RVA is 0.
        if (firstName[i] == firstName[i + 1]) {
            // An entry of 0 is an ordinal nothing uses.
            if (e.rva == 0) continue;
            e.raw = translator.RvaToRawOffset(e.rva);
            rows.push_back(e);
            continue;
        }
        // Each name of this entry becomes its own row, sharing the entry's RVA and file offset.
        e.raw = translator.RvaToRawOffset(e.rva);
        for (uint32_t k = firstName[i]; k < firstName[i + 1]; ++k) {
            e.nameIndex = byEntry[k];
            e.nameOffset = nameOffsets[e.nameIndex];
            rows.push_back(e);
        }
    }
    // These rows have rva 0 and raw kOutOfImage. Their index is the ordinal itself, at least
    // heldFunctions, so Held is false and the RVA and offset columns show '-'.
    for (uint32_t n : beyond) {
        ExportRows::Entry e;
        e.index = ordinals[n];
        e.raw = kOutOfImage;
        e.nameIndex = n;
        e.nameOffset = nameOffsets[n];
        rows.push_back(e);
    }
    return rows;
}

}  // namespace

std::span<const ColumnSpec> ExportRows::Columns() const { return kExportColumns; }

bool ExportRows::Forwarded(const Entry& e) const {
    // forwarderEnd is 64-bit, so VirtualAddress + Size cannot wrap below forwarderBegin.
    return Held(e) && e.rva >= table_.forwarderBegin && e.rva < table_.forwarderEnd;
}

std::string_view ExportRows::NameBytes(size_t row, char* copy) const {
    const Entry& e = rows_[row];
    if (e.nameIndex == kNoName || e.nameOffset == kOutOfImage) return {};
    return ZeroEndedBytes(names_, e.nameOffset, kMaxExportName, copy);
}

std::string_view ExportRows::ForwarderBytes(size_t row, char* copy) const {
    const Entry& e = rows_[row];
    // Only an entry inside the held table that points into the directory has forwarder text, and
    // its offset must have been translated.
    if (e.index >= table_.functionCount || !Forwarded(e) || e.raw == kOutOfImage) return {};
    return ZeroEndedBytes(names_, e.raw, kMaxForwarder, copy);
}

void ExportRows::AppendCell(std::string& out, size_t row, size_t column) const {
    const Entry& e = rows_[row];
    switch (column) {
        // The shown ordinal is Base plus the address table position. For a name beyond the held
        // table, it is Base plus that name's ordinal table value.
        case 0: AppendOrdinal(out, table_.base + e.index); break;
        case 1:
            if (Held(e)) AppendHex(out, e.rva, 8);
            else out += '-';
            break;
        case 2:
            if (Held(e) && e.raw != kOutOfImage) AppendHex(out, e.raw, 8);
            else out += '-';
            break;
        case 3:
            if (e.nameIndex == kNoName) out += '-';
            else hextext::AppendDecimal(out, e.nameIndex);
            break;
        case 4:
            if (e.nameIndex == kNoName) {
                out += '-';
            } else if (e.nameOffset == kOutOfImage) {
                out += "(*读文件失败)";
            } else {
                char copy[kMaxExportName];
                AppendNameText(out, NameBytes(row, copy));
            }
            break;
        case 5:
            // An ordinal at or past NumberOfFunctions is flagged. One below the count but beyond
            // the held table leaves the cell empty, since Forwarded needs a held entry.
            if (e.index >= table_.functionCount) {
                out += "(*序号越界)";
            } else if (Forwarded(e)) {
                if (e.raw == kOutOfImage) {
                    out += "(*读文件失败)";
                } else {
                    char copy[kMaxForwarder];
                    AppendNameText(out, ForwarderBytes(row, copy));
                }
            }
            break;
        default: break;
    }
}

ExportListing ListExports(const ViewerFile& source, const SectionList& sections, const AddressTranslator* translator,
                          bool readNamesFromFile) {
    ExportListing listing;
    listing.directory.caption = kExportDirectoryCaption;
    // All eleven fields and the DLL name field are added before any check, so the page has the
    // same layout when there is no file or no directory.
    for (size_t i = 0; i < kDirectoryFields.size(); ++i) {
        EditorField field;
        field.id = kExportFirstFieldId + static_cast<int>(i);
        field.leftLabel = kDirectoryFields[i].label;
        field.rightLabel = Format("(%02Xh)", kDirectoryFields[i].width);
        // The limit is the field's width in hexadecimal digits, two per byte.
        field.limit = 2 * kDirectoryFields[i].width;
        field.readOnly = true;
        listing.directory.fields.push_back(std::move(field));
    }
    EditorField dllName;
    dllName.id = kExportDllNameFieldId;
    dllName.readOnly = true;
    listing.directory.fields.push_back(std::move(dllName));
    listing.status = "[导出表]数目：0  [名称]数目：0";

    const ImageFile* file = source.Image();
    // A missing or non-PE file gives the page with empty fields and the zero-count status.
    if (file == nullptr || !IsPeFile(*file)) return listing;
    listing.directory.loaded = true;
    // Found by its address alone, as the loader finds it: a Size of 0 leaves no room for
    // forwarders, nothing more.
    const LoaderDirectory entry = ReadLoaderDirectory(*file, kExportDirectory);
    listing.entry = entry;
    const std::string notes = DirectoryNotes(entry);
    listing.status += notes;
    if (!entry.Used()) return listing;

    std::optional<AddressTranslator> own;
    // `own` keeps a translator made here alive for the rest of the call.
    if (translator == nullptr) translator = &own.emplace(sections, *file);
    const uint32_t offset = translator->RvaToRawOffset(entry.virtualAddress);
    if (offset == kOutOfImage) return listing;
    // The directory itself; what lies past the end of the file reads as zero.
    std::array<uint8_t, kDirectorySize> bytes{};
    // Only the 40 bytes of the structure are read, whatever Size says.
    file->ReadAt(offset, bytes.data(), bytes.size());
    listing.directoryOffset = offset;
    std::array<uint32_t, kDirectoryFields.size()>& value = listing.values;
    for (size_t i = 0; i < kDirectoryFields.size(); ++i) {
        value[i] = static_cast<uint32_t>(LittleEndian(&bytes[kDirectoryFields[i].offset], kDirectoryFields[i].width));
        listing.directory.fields[i].text = FieldText(kDirectoryFields[i].width, value[i]);
    }
    // value[4] is the Name field, an RVA; the DLL name is read from its translated offset.
    listing.directory.fields.back().text = ReadNameAt(*file, translator->RvaToRawOffset(value[4]));

    ExportRows::Table table;
    table.base = value[5];
    table.functionCount = value[6];
    const uint32_t nameCount = value[7];
    // Forwarder strings lie in [VirtualAddress, VirtualAddress + Size); a Size of 0 leaves this
    // range empty.
    table.forwarderBegin = entry.virtualAddress;
    table.forwarderEnd = uint64_t{entry.virtualAddress} + entry.size;

    // Each count is believed only as far as the file holds its table.
    const uint32_t functionsAt = translator->RvaToRawOffset(value[8]);
    table.heldFunctions = HeldEntries(*file, functionsAt, table.functionCount, 4);
    const uint32_t namesAt = translator->RvaToRawOffset(value[9]);
    const uint32_t ordinalsAt = translator->RvaToRawOffset(value[10]);
    // A name needs both its name RVA and its ordinal, so the shorter of the two held tables limits
    // the names.
    const uint32_t heldNames =
        std::min(HeldEntries(*file, namesAt, nameCount, 4), HeldEntries(*file, ordinalsAt, nameCount, 2));
    // The comparison is against the counts the directory claims, not the held ones.
    listing.truncated = table.heldFunctions < table.functionCount || heldNames < nameCount;
    listing.nameCount = heldNames;

    const std::vector<uint32_t> functions = ReadTable<uint32_t>(*file, functionsAt, table.heldFunctions);
    const std::vector<uint32_t> nameRvas = ReadTable<uint32_t>(*file, namesAt, heldNames);
    const std::vector<uint16_t> ordinals = ReadTable<uint16_t>(*file, ordinalsAt, heldNames);

    // With readNamesFromFile the snapshot reads through the open file, and Capture does nothing.
    FileSnapshot names = readNamesFromFile ? FileSnapshot::ReadingFrom(*file) : FileSnapshot(*file);
    std::vector<uint32_t> nameOffsets(heldNames);
    for (uint32_t n = 0; n < heldNames; ++n) {
        nameOffsets[n] = translator->RvaToRawOffset(nameRvas[n]);
        // Up to kMaxExportName bytes from each name's offset are captured now, while the file is
        // open.
        names.Capture(*file, nameOffsets[n], kMaxExportName);
    }
    listing.unsorted = NamesUnsorted(names, nameOffsets);
    // The rows come first because forwarder captures need each row's translated offset; the
    // forwarder test repeats Forwarded, since no ExportRows exists yet.
    std::vector<ExportRows::Entry> rows = RowsInOrdinalOrder(functions, ordinals, nameOffsets, *translator);
    // The forwarder texts of the entries that point inside the directory.
    for (const ExportRows::Entry& e : rows)
        if (e.index < table.heldFunctions && e.rva >= table.forwarderBegin && e.rva < table.forwarderEnd)
            names.Capture(*file, e.raw, kMaxForwarder);

    // The status is rebuilt with the final counts: N counts rows, not NumberOfFunctions, and M
    // counts the held names.
    listing.status = Format("[导出表]数目：%zu  [名称]数目：%u", rows.size(), heldNames);
    if (listing.truncated) listing.status += "  (*表被截断)";
    if (listing.unsorted) listing.status += "  (*名称表未排序)";
    listing.status += notes;
    listing.rows = ExportRows(table, std::move(rows), std::move(names));
    return listing;
}

std::string ExportDirectoryText(const ExportListing& listing) {
    std::string text;
    std::string dllName;
    // The DLL name field has no line of its own; its text goes behind the Name line, and only when
    // it is not empty.
    if (const EditorField* field = FindField(listing.directory, kExportDllNameFieldId)) dllName = field->text;
    for (const EditorField& field : listing.directory.fields) {
        if (field.id == kExportDllNameFieldId) continue;
        text += FieldLine(field.leftLabel, field.text, field.rightLabel);
        if (field.id == kExportNameFieldId && !dllName.empty()) {
            text += ' ';
            text += dllName;
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace vantle

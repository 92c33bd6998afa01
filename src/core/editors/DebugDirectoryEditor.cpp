#include "core/editors/DebugDirectoryEditor.h"

#include <vector>

#include "core/image/DirectoryLocator.h"
#include "core/image/Gbk.h"
#include "core/image/ImageReader.h"
#include "core/image/TextFormat.h"
#include "core/report/HeaderFields.h"

namespace vantle {

namespace {

constexpr int kFirstFieldId = 1000;
// Bytes read at a time by the backward scan.
constexpr size_t kScanBlock = 4096;
constexpr size_t kTypeRow = 4;
constexpr size_t kSizeOfDataRow = 5;
constexpr size_t kPointerToRawDataRow = 7;
static_assert(kDebugDirectoryFields[kTypeRow].name == "Type");
static_assert(kDebugDirectoryFields[kSizeOfDataRow].name == "SizeOfData");
static_assert(kDebugDirectoryFields[kPointerToRawDataRow].name == "PointerToRawData");

uint32_t EntryField(const uint8_t* entry, FieldPlace place) {
    uint32_t value = 0;
    for (unsigned i = place.width; i-- > 0;) value = value << 8 | entry[place.offset + i];
    return value;
}

// The file offset of the entry to show: the first CodeView entry among those the file holds,
// else the first entry. The directory is read in one piece, at most kMaxDebugEntries entries.
uint64_t ChooseEntry(const ImageFile& file, uint32_t directory, uint32_t count) {
    if (count > kMaxDebugEntries) count = kMaxDebugEntries;
    std::vector<uint8_t> entries(size_t{count} * kDebugDirectoryEntrySize);
    size_t held = file.ReadAt(directory, entries.data(), entries.size()) / kDebugDirectoryEntrySize;
    for (size_t i = 0; i < held; ++i) {
        if (EntryField(&entries[i * kDebugDirectoryEntrySize], kDebugDirectoryFields[kTypeRow].place) ==
            kDebugTypeCodeView)
            return uint64_t{directory} + i * kDebugDirectoryEntrySize;
    }
    return directory;
}

}  // namespace

namespace {

// The run collected (last byte first), beginning at `offset`, when it names a program database.
PdbPath PathIfPdb(const std::string& reversed, uint32_t offset) {
    std::string bytes(reversed.rbegin(), reversed.rend());
    if (bytes.find(".pdb") == std::string::npos) return {};
    return {std::move(bytes), offset};
}

}  // namespace

PdbPath ReadPdbPath(const ImageFile& file, uint32_t start) {
    std::string reversed;  // the bytes collected, last byte first
    uint8_t block[kScanBlock];
    uint64_t end = uint64_t{start} + 1;  // one past the next byte to read
    for (;;) {
        uint64_t blockStart = end > kScanBlock ? end - kScanBlock : 0;
        size_t want = static_cast<size_t>(end - blockStart);
        // A short read leaves the bytes nearest `end` missing: the scan stops where it stands.
        if (file.ReadAt(blockStart, block, want) < want) {
            if (reversed.empty()) return {};
            break;
        }
        for (size_t i = want; i-- > 0;) {
            if (block[i] == 0) return PathIfPdb(reversed, static_cast<uint32_t>(blockStart + i + 1));
            reversed.push_back(static_cast<char>(block[i]));
            if (reversed.size() > kMaxPdbPathLength) return {};
        }
        if (blockStart == 0) break;  // passed the start of the file
        end = blockStart;
    }
    // A run that begins the file is a path only by the same test as any other.
    return PathIfPdb(reversed, 0);
}

DebugDirectoryPage DebugDirectoryEditor(const ImageFile* file, const SectionList& sections) {
    DebugDirectoryPage page;
    page.caption = kDebugDirectoryCaption;
    page.hint = kDebugInfoAbsent;
    page.loaded = file != nullptr && IsPeFile(*file);
    for (size_t i = 0; i < kDebugDirectoryFields.size(); ++i) {
        EditorField field;
        field.id = kFirstFieldId + static_cast<int>(i);
        field.leftLabel = kDebugDirectoryFields[i].editorLabel;
        field.limit = static_cast<int>(2 * kDebugDirectoryFields[i].place.width);
        page.fields.push_back(std::move(field));
    }
    page.fields.push_back({kPdbOffsetFieldId, ".pdb地址(RAW):", "", "", 0, 0, true});
    page.fields.push_back({kPdbPathFieldId, ".pdb文件(URL):", "", "", 0, 0, true});
    if (!page.loaded) return page;

    const ShownDebugEntry shown = ReadShownDebugEntry(*file, sections);
    if (!shown.present) return page;
    for (size_t i = 0; i < kDebugDirectoryFields.size(); ++i)
        page.fields[i].text = FieldText(kDebugDirectoryFields[i].place.width, shown.Field(i));
    EditorField& offsetField = page.fields[kDebugDirectoryFields.size()];
    EditorField& pathField = page.fields[kDebugDirectoryFields.size() + 1];
    if (shown.pdb.offset != 0) offsetField.text = Format("%08X", shown.pdb.offset);
    pathField.text = GbkToUtf8(shown.pdb.bytes);
    page.hint = kDebugInfoPresent;
    return page;
}

uint32_t ShownDebugEntry::Field(size_t row) const { return EntryField(bytes, kDebugDirectoryFields[row].place); }

ShownDebugEntry ReadShownDebugEntry(const ImageFile& file, const SectionList& sections) {
    ShownDebugEntry shown;
    uint32_t size = 0;
    uint32_t directory = DirectoryLocator().LocateDebugDirectory(file, sections, size);
    if (directory == 0 || directory == kOutOfImage || size < kDebugDirectoryEntrySize) return shown;
    shown.present = true;
    shown.offset = ChooseEntry(file, directory, size / kDebugDirectoryEntrySize);
    file.ReadAt(shown.offset, shown.bytes, sizeof shown.bytes);
    // The scan starts on the second-to-last byte of the data, the last character of a path
    // that ends the data with its terminating zero. Positions wrap around at 2^32.
    shown.pdb = ReadPdbPath(file, shown.Field(kPointerToRawDataRow) + shown.Field(kSizeOfDataRow) - 2u);
    return shown;
}

std::string DebugDirectoryEditorText(const DebugDirectoryPage& page) {
    return EditorPageText(page) + page.hint + "\r\n";
}

}  // namespace vantle

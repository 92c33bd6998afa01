/*
 * Builds the TLS viewer's page from one load. It finds the TLS directory through the data
 * directory and the translator, reads the whole IMAGE_TLS_DIRECTORY32 or 64 at that offset into
 * the page's fields, and adds the alignment its Characteristics names. It then follows the
 * callbacks VA and reads the callback array piece by piece up to its zero entry. Each callback's
 * texts are made at the load and stored in TlsCallbackRows, which only hands them back.
 * TlsDirectoryText turns the finished page into command-line text.
 */
#include "core/loader/TlsDirectory.h"

#include <optional>

#include "core/image/AddressTranslator.h"
#include "core/image/ImageReader.h"
#include "core/image/LoaderDirectory.h"
#include "core/image/TextFormat.h"
#include "core/loader/LayoutPage.h"
#include "core/loader/LoaderImage.h"

namespace vantle {

namespace {

constexpr ColumnSpec kCallbackColumns[] = {
    {"VA", 140},
    {"RVA", 90},
    {"文件偏移", 90},
    {"所在区段", 160},
};

// 16 KiB divides by both 4 and 8, so no entry is split between two reads.
constexpr size_t kArrayPiece = 16 * 1024;  // a multiple of both entry widths

}  // namespace

// AlignmentBytes gives the byte count for the bits. A field of 0 means none was given, and any
// other field with no byte count is shown as 未知(15).
std::string AlignmentText(uint32_t characteristics) {
    if (const std::optional<uint32_t> bytes = AlignmentBytes(characteristics))
        return Format("IMAGE_SCN_ALIGN_%uBYTES", *bytes);
    return AlignmentField(characteristics) == 0 ? "(未指定)" : "未知(15)";
}

std::span<const ColumnSpec> TlsCallbackRows::Columns() const { return kCallbackColumns; }

void TlsCallbackRows::AppendCell(std::string& out, size_t row, size_t column) const {
    const Callback& c = rows_[row];
    switch (column) {
        // A VA takes 16 digits in a 64-bit image and 8 in a 32-bit one.
        case 0: AppendHex(out, c.va, is64_ ? 16 : 8); break;
        case 1: out += c.rva; break;
        case 2: out += c.offset; break;
        case 3: out += c.section; break;
        default: break;
    }
}

TlsPage TlsDirectoryViewer(const ViewerFile& source, const SectionList& sections,
                           const AddressTranslator* translator) {
    TlsPage page;
    page.caption = kTlsCaption;
    page.status = "[TLS回调]数目：0";
    const ImageFile* file = source.Image();
    page.loaded = file != nullptr && IsPeFile(*file);
    const LoaderLayout layout = page.loaded ? ReadLoaderLayout(*file) : LoaderLayout{};
    const bool is64 = layout.is64;
    const unsigned size = is64 ? kTlsDirectorySize64 : kTlsDirectorySize32;
    auto addAlignment = [&](std::string text) {
        page.fields.push_back({kTlsAlignmentFieldId, "对齐:", std::move(text), "", 0, 0, true});
    };
    // Without a PE image, the fields still appear, empty, in the 32-bit layout, so the page keeps
    // its shape.
    if (!page.loaded) {
        AppendLayoutFields(page, kTlsDirectoryFields, false, kTlsDirectorySize32, nullptr);
        addAlignment("");
        return page;
    }

    std::optional<AddressTranslator> own;
    // A translator is made only when none is given. The optional keeps it alive until the function
    // returns.
    if (translator == nullptr) translator = &own.emplace(sections, *file);
    const DirectorySpan directory = LocateDirectory(*file, *translator, kTlsDirectory);
    page.directory = directory;
    if (!directory.Present()) {
        AppendLayoutFields(page, kTlsDirectoryFields, is64, size, nullptr);
        addAlignment("");
        page.status += directory.AbsenceNotes("(*不存在TLS表)", "(*TLS表不在文件中)");
        // An entry that is used but does not lie in the file is flagged, while a plain absence is
        // not.
        if (directory.Used()) page.anomaly = "directory_not_in_file";
        return page;
    }
    // The directory's Size plays no part: the loader reads the whole structure from its address.
    const std::string notes = DirectoryNotes(directory);
    page.status += notes;

    // The whole structure whatever the directory's Size says, as the loader reads it; bytes past
    // the end of the file read as zero.
    page.present = true;
    page.offset = directory.offset;
    page.is64 = is64;
    uint8_t* bytes = page.bytes.data();
    file->ReadAt(directory.offset, bytes, size);
    AppendLayoutFields(page, kTlsDirectoryFields, is64, size, bytes);
    addAlignment(AlignmentText(static_cast<uint32_t>(LayoutValue(kTlsDirectoryFields[kTlsCharacteristicsRow], is64, bytes))));

    const uint64_t array = LayoutValue(kTlsDirectoryFields[kTlsCallBacksRow], is64, bytes);
    // A callbacks field of 0 means no array, and the status keeps its count of 0.
    if (array == 0) return page;
    const uint64_t imageBase = ReadLoaderImageBase(*file, layout);
    // A VA below the image base, or one that does not land in the file, replaces the whole status
    // with the untranslatable note.
    const std::optional<uint32_t> arrayRva = VaToRvaChecked(array, imageBase);
    const uint32_t base = arrayRva ? translator->RvaToRawOffset(*arrayRva) : kOutOfImage;
    if (base == kOutOfImage) {
        page.status = "[TLS回调]数目：0  (*回调表地址无法转换)" + notes;
        page.anomaly = "callbacks_untranslatable";
        return page;
    }

    // Up to the zero entry; the end of the file or kMaxTlsCallbacks entries end it early.
    const unsigned width = is64 ? 8 : 4;
    std::vector<TlsCallbackRows::Callback> rows;
    std::vector<uint8_t> piece(kArrayPiece);
    std::string ended;
    for (uint64_t at = base; ended.empty();) {
        const size_t got = file->ReadAt(at, piece.data(), piece.size());
        size_t k = 0;
        // `k + width <= got` ignores a partial entry at the end of a short read; 3 bytes left in a
        // 32-bit image, for example, are not read as an entry.
        for (; k + width <= got; k += width) {
            const uint64_t va = LittleEndian(&piece[k], width);
            if (va == 0) break;
            // The limit is checked before a row is added. So exactly kMaxTlsCallbacks rows are
            // kept, and the note appears only when another nonzero entry follows them.
            if (rows.size() == kMaxTlsCallbacks) {
                ended = Format("  (*回调表超过%zu项,其后未列出)", kMaxTlsCallbacks);
                page.anomaly = "rows_not_listed";
                break;
            }
            TlsCallbackRows::Callback c;
            c.va = va;
            const std::optional<uint32_t> rva = VaToRvaChecked(va, imageBase);
            if (rva) {
                const Translation t = translator->RvaToRaw(*rva);
                c.rva = Format("%08X", *rva);
                c.offset = t.value == kOutOfImage ? kOutOfRangeText : Format("%08X", t.value);
                c.section = t.label;
                c.rvaValue = *rva;
                c.offsetValue = t.value;
            } else {
                c.rva = kBelowImageBaseText;
                c.offset = kOutOfRangeText;
                c.section = kOutOfRangeText;
            }
            rows.push_back(std::move(c));
        }
        // The inner loop stopped with a whole entry still unread, which happens only at the zero
        // entry or at the limit.
        if (k + width <= got) break;  // the zero entry, or the limit
        // A short read means the file ended before any zero entry. This includes a file ending
        // exactly at a piece's end, since the next read returns 0 bytes.
        if (got < piece.size()) {
            ended = "  (*回调表无结束项,止于文件末尾)";
            page.anomaly = "table_truncated";
            break;
        }
        // A full read is a whole piece, a multiple of the width, so the next read starts on an
        // entry.
        at += got;
    }
    page.status = Format("[TLS回调]数目：%zu", rows.size()) + ended + notes;
    page.callbacks = TlsCallbackRows(std::move(rows), is64);
    return page;
}

std::string TlsDirectoryText(const TlsPage& page) {
    std::string text = EditorPageText(page);
    text += page.status;
    text += "\r\n";
    text += page.callbacks.TableText();
    return text;
}

}  // namespace vantle

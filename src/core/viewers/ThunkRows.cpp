#include "core/viewers/ThunkRows.h"

#include <algorithm>
#include <cstring>

#include "core/image/AddressTranslator.h"
#include "core/image/ImageReader.h"
#include "core/image/LittleEndian.h"
#include "core/image/TextFormat.h"
#include "core/report/HexText.h"
#include "core/viewers/NameBytes.h"

namespace vantle {

namespace {

constexpr ColumnSpec kThunkColumns[] = {
    {"Thunk RVA", 90}, {"Thunk Offset", 90}, {"Thunk Value", 120}, {"Hint", 90}, {"API Name", 240},
};

// A hint/name entry is read as one block of 260 bytes: the hint, then at most 258 name bytes.
constexpr size_t kHintNameBlock = 260;
constexpr size_t kMaxFunctionName = ThunkRows::kMaxName;
static_assert(kHintNameBlock == kMaxFunctionName + 2);
// The thunk array is read in pieces of this size (a multiple of both entry widths).
constexpr size_t kArrayPiece = 16 * 1024;
// A hint/name RVA below this is plausible; an import address table the loader has bound holds
// virtual addresses above it.
constexpr uint32_t kNameRvaLimit = 0x10000000;

// An entry of the array: what its value is, and for a hint/name RVA where the entry lies. The
// ordinal flag is a bit of the value itself; the bias is taken off only for the name's address.
ThunkRows::Entry EntryOf(uint64_t v, bool is64, uint64_t nameBias, const AddressTranslator& translator) {
    ThunkRows::Entry e;
    e.value = v;
    if (is64 ? (v >> 63) != 0 : (v >> 31) != 0) {
        e.kind = ThunkRows::Kind::Ordinal;
        return e;
    }
    uint64_t rva = v - nameBias;
    if (!is64) rva &= 0xFFFFFFFF;
    const auto low = static_cast<uint32_t>(rva);
    if ((rva >> 32) != 0 || low >= kNameRvaLimit) {
        e.kind = ThunkRows::Kind::NotNameRva;
    } else {
        const uint32_t offset = translator.RvaToRawOffset(low);
        if (offset == kOutOfImage) {
            e.kind = ThunkRows::Kind::NameUnreadable;
        } else {
            e.kind = ThunkRows::Kind::Name;
            e.block = offset;
        }
    }
    return e;
}

uint32_t HintAt(const FileSnapshot& names, uint32_t block) {
    const int lo = names.ByteAt(block);
    const int hi = names.ByteAt(uint64_t{block} + 1);
    return static_cast<uint32_t>((lo < 0 ? 0 : lo) | (hi < 0 ? 0 : hi) << 8);
}

}  // namespace

std::span<const ColumnSpec> ThunkRows::Columns() const { return kThunkColumns; }

ThunkRows::ThunkRows(uint32_t arrayRva, uint32_t base, unsigned width, size_t count, const ImageFile& file,
                     std::shared_ptr<const AddressTranslator> translator, uint64_t nameBias)
    : arrayRva_(arrayRva),
      base_(base),
      width_(width),
      count_(count),
      names_(FileSnapshot::ReadingFrom(file)),
      file_(&file),
      translator_(std::move(translator)),
      nameBias_(nameBias) {}

ThunkRows::Entry ThunkRows::Row(size_t row) const { return translator_ ? ReadEntry(row) : entries_[row]; }

ThunkRows::Entry ThunkRows::ReadEntry(size_t row) const {
    const uint64_t at = base_ + uint64_t{row} * width_;
    if (arrayPiece_.empty() || at < arrayPieceStart_ || at - arrayPieceStart_ >= arrayPiece_.size()) {
        // The piece from this entry on; entries never straddle pieces, whose size is a multiple of
        // the entry width. Past the end of the file the array reads as zero.
        arrayPiece_.resize(kArrayPiece);
        arrayPieceStart_ = at;
        const size_t got = file_->ReadAt(at, arrayPiece_.data(), kArrayPiece);
        std::fill(arrayPiece_.begin() + static_cast<std::ptrdiff_t>(got), arrayPiece_.end(), uint8_t{0});
    }
    return EntryOf(LittleEndian(&arrayPiece_[at - arrayPieceStart_], width_), width_ == 8, nameBias_, *translator_);
}

ThunkRows::HintName ThunkRows::ReadHintName(const Entry& e, char (&copy)[kMaxName]) const {
    HintName out;
    // The hint and the name from one run of the hint/name entry when there is one.
    if (const uint8_t* entry = names_.Run(e.block, kHintNameBlock)) {
        out.hint = static_cast<uint16_t>(entry[0] | entry[1] << 8);
        const char* raw = reinterpret_cast<const char*>(entry + 2);
        const void* zero = std::memchr(raw, 0, kMaxFunctionName);
        out.name = {raw, zero ? static_cast<size_t>(static_cast<const char*>(zero) - raw) : kMaxFunctionName};
    } else {
        out.hint = static_cast<uint16_t>(HintAt(names_, e.block));
        out.name = ZeroEndedBytes(names_, uint64_t{e.block} + 2, kMaxFunctionName, copy);
    }
    return out;
}

void ThunkRows::AppendHint(std::string& out, const Entry& e) const {
    if (e.kind != Kind::Name) {
        out += '-';
        return;
    }
    AppendHex(out, HintAt(names_, e.block), 4);
}

void ThunkRows::AppendApiName(std::string& out, const Entry& e) const {
    switch (e.kind) {
        case Kind::Ordinal: {
            const auto ordinal = static_cast<uint32_t>(e.value & 0xFFFF);
            out += "函数序号:";
            AppendHex(out, ordinal, 4);
            out += "h ";
            AppendDecimal(out, ordinal);
            out += 'd';
            return;
        }
        case Kind::NotNameRva:
            out += "函数序号:";
            AppendHex(out, static_cast<uint32_t>(e.value), 8);
            return;
        case Kind::Name: {
            char copy[kMaxFunctionName];
            AppendNameText(out, ZeroEndedBytes(names_, uint64_t{e.block} + 2, kMaxFunctionName, copy));
            return;
        }
        case Kind::NameUnreadable: out += "(*读文件失败)"; return;
    }
}

void ThunkRows::AppendCell(std::string& out, size_t row, size_t column) const {
    const Entry e = Row(row);
    const uint64_t step = uint64_t{row} * width_;
    switch (column) {
        case 0: AppendHex(out, static_cast<uint32_t>(arrayRva_ + step), 8); break;
        case 1: AppendHex(out, static_cast<uint32_t>(base_ + step), 8); break;
        case 2: AppendHex(out, e.value, width_ == 4 ? 8 : 16); break;
        case 3: AppendHint(out, e); break;
        case 4: AppendApiName(out, e); break;
        default: break;
    }
}

void ThunkRows::AppendRowText(std::string& out, size_t row) const {
    const Entry e = Row(row);
    const uint64_t step = uint64_t{row} * width_;
    // "RVA  Offset  Value  Hint  " put together on the stack, then the name, in one append when
    // it needs no decoding.
    char text[8 + 2 + 8 + 2 + 16 + 2 + 4 + 2 + kMaxFunctionName];
    char* at = text;
    auto hex8 = [&](uint32_t value) {
        const uint64_t digits = hextext::HexDigits8(value, true);
        std::memcpy(at, &digits, 8);
        at += 8;
    };
    auto gap = [&] {
        std::memcpy(at, "  ", 2);
        at += 2;
    };
    hex8(static_cast<uint32_t>(arrayRva_ + step));
    gap();
    hex8(static_cast<uint32_t>(base_ + step));
    gap();
    if (width_ != 4) hex8(static_cast<uint32_t>(e.value >> 32));
    hex8(static_cast<uint32_t>(e.value));
    gap();
    if (e.kind != Kind::Name) {
        out.append(text, static_cast<size_t>(at - text));
        out += '-';
        out += "  ";
        AppendApiName(out, e);
        return;
    }
    char copy[kMaxFunctionName];
    const auto [hint, name] = ReadHintName(e, copy);
    const uint64_t digits = hextext::HexDigits8(hint, true);
    std::memcpy(at, reinterpret_cast<const char*>(&digits) + 4, 4);
    std::memcpy(at + 4, "  ", 2);
    at += 6;
    if (IsPlainName(name)) {
        std::memcpy(at, name.data(), name.size());
        out.append(text, static_cast<size_t>(at - text) + name.size());
    } else {
        out.append(text, static_cast<size_t>(at - text));
        AppendNameText(out, name);
    }
}

ThunkListing UnreadableThunks() {
    ThunkListing listing;
    listing.statusSuffix = "  (*读文件失败)";
    listing.anomaly = "read_failed";
    return listing;
}

ThunkListing ListThunkArray(const ImageFile& file, const SectionList& sections, uint32_t arrayRva, uint64_t nameBias,
                            bool is64, const AddressTranslator* translator, bool readNamesFromFile) {
    ThunkListing listing;
    // Rows that read from the file keep the translator: the caller's, or one made here.
    std::shared_ptr<const AddressTranslator> shared;
    if (translator == nullptr) {
        shared = std::make_shared<const AddressTranslator>(sections, file);
        translator = shared.get();
    } else if (readNamesFromFile) {
        shared = std::shared_ptr<const AddressTranslator>(std::shared_ptr<const AddressTranslator>(), translator);
    }
    const uint32_t base = translator->RvaToRawOffset(arrayRva);
    if (base == kOutOfImage) {
        // Nothing is read in place of an array that lies outside the file.
        listing.statusSuffix = "  [Thunks]数目：0";
        listing.anomaly = "thunk_array_untranslatable";
        return listing;
    }
    const unsigned width = is64 ? 8 : 4;

    // The array is read in pieces of its own, so the hint/name entries read between them do not
    // push it out of the file's read-ahead window. It ends at its first zero entry; past the end
    // of the file entries read as zero. A first pass counts the entries, so the rows are held in
    // one allocation of their exact size.
    std::vector<uint8_t> piece(kArrayPiece);
    auto forEachValue = [&](auto&& take) {
        for (uint64_t at = base;; at += kArrayPiece) {
            size_t got = file.ReadAt(at, piece.data(), kArrayPiece);
            std::fill(piece.begin() + static_cast<std::ptrdiff_t>(got), piece.end(), uint8_t{0});
            for (size_t k = 0; k + width <= kArrayPiece; k += width) {
                const uint64_t v = LittleEndian(&piece[k], width);
                if (v == 0) return;
                take(v);
            }
        }
    };
    size_t count = 0;
    forEachValue([&](uint64_t) { ++count; });
    listing.statusSuffix = Format("  [Thunks]数目：%zu", count);
    if (readNamesFromFile) {
        listing.rows = ThunkRows(arrayRva, base, width, count, file, std::move(shared), nameBias);
        return listing;
    }

    FileSnapshot names(file);
    std::vector<ThunkRows::Entry> entries;
    entries.reserve(count);
    forEachValue([&](uint64_t v) {
        const ThunkRows::Entry e = EntryOf(v, is64, nameBias, *translator);
        if (e.kind == ThunkRows::Kind::Name) names.Capture(file, e.block, kHintNameBlock);
        entries.push_back(e);
    });
    listing.rows = ThunkRows(arrayRva, base, width, std::move(entries), std::move(names));
    return listing;
}

}  // namespace vantle

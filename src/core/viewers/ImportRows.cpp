#include "core/viewers/ImportRows.h"

#include <array>
#include <cstring>
#include <optional>

#include "core/image/AddressTranslator.h"
#include "core/image/DirectoryLocator.h"
#include "core/image/Gbk.h"
#include "core/image/ImageReader.h"
#include "core/image/TextFormat.h"
#include "core/image/ValueFormat.h"
#include "core/report/HexText.h"

namespace vantle {

namespace {

constexpr ColumnSpec kDescriptorColumns[] = {
    {"DLL Name", 105},       {"Original First Thunk", 135}, {"Time/Date Stamp", 105},
    {"Forwarder Chain", 105}, {"Name(RVA)", 90},            {"First Thunk", 90},
};

constexpr ColumnSpec kThunkColumns[] = {
    {"Thunk RVA", 90}, {"Thunk Offset", 90}, {"Thunk Value", 120}, {"Hint", 90}, {"API Name", 240},
};

// A name is read with ReadNameAt: at most 260 bytes from its offset.
constexpr size_t kNameSpan = 260;
// A hint/name entry is read as one block of 260 bytes: the hint, then at most 258 name bytes.
constexpr size_t kHintNameBlock = 260;
constexpr size_t kMaxFunctionName = kHintNameBlock - 2;
// The thunk array is read in pieces of this size (a multiple of both entry widths).
constexpr size_t kArrayPiece = 16 * 1024;
// A hint/name RVA below this is plausible; an import address table the loader has bound holds
// virtual addresses above it.
constexpr uint32_t kNameRvaLimit = 0x10000000;

uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint64_t Le(const uint8_t* p, unsigned width) {
    uint64_t v = 0;
    for (unsigned i = width; i-- > 0;) v = (v << 8) | p[i];
    return v;
}

// An entry of the array: what its value is, and for a hint/name RVA where the entry lies.
ThunkRows::Entry EntryOf(uint64_t v, bool is64, const AddressTranslator& translator) {
    const auto low = static_cast<uint32_t>(v);
    ThunkRows::Entry e;
    e.value = v;
    if (is64 ? (v >> 63) != 0 : (v >> 31) != 0) {
        e.kind = ThunkRows::Kind::Ordinal;
    } else if ((v >> 32) != 0 || low >= kNameRvaLimit) {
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

// Most names are printable ASCII, which needs no decoding.
bool IsPlain(std::string_view name) {
    for (char c : name)
        if (c < 0x20 || c >= 0x7F) return false;
    return true;
}

void AppendName(std::string& out, std::string_view name) {
    if (IsPlain(name)) out.append(name);
    else AppendGbkAsUtf8(out, name);
}

}  // namespace

std::span<const ColumnSpec> ImportDescriptorRows::Columns() const { return kDescriptorColumns; }

void ImportDescriptorRows::AppendCell(std::string& out, size_t row, size_t column) const {
    const ImportDescriptor& d = rows_[row];
    switch (column) {
        case 0: out += ReadNameFrom(names_, d.nameOffset); break;
        case 1: AppendHex(out, d.originalFirstThunk, 8); break;
        case 2: AppendHex(out, d.timeDateStamp, 8); break;
        case 3: AppendHex(out, d.forwarderChain, 8); break;
        case 4: AppendHex(out, d.name, 8); break;
        case 5: AppendHex(out, d.firstThunk, 8); break;
        default: break;
    }
}

RawName ImportDescriptorRows::Name(size_t row) const { return ReadRawNameFrom(names_, rows_[row].nameOffset); }

ImportDescriptorListing ListImportDescriptors(const ViewerFile& source, const SectionList& sections,
                                              const AddressTranslator* translator) {
    ImportDescriptorListing listing;
    listing.status = "[导入表]数目：0";
    const ImageFile* file = source.Image();
    if (file == nullptr || !IsPeFile(*file)) return listing;
    uint32_t count = 0;
    const uint32_t table = DirectoryLocator().LocateImportTable(*file, sections, count);
    if (table == 0 || count == 0) return listing;

    std::optional<AddressTranslator> own;
    if (translator == nullptr) translator = &own.emplace(sections, *file);
    FileSnapshot names(*file);
    std::vector<ImportDescriptor> rows;
    // One descriptor at a time: the count comes from the directory's Size and may be far more
    // than the file holds; past the end of the file a descriptor reads as zero and ends the list.
    for (uint32_t i = 0; i < count; ++i) {
        std::array<uint8_t, DirectoryLocator::kImportDescriptorSize> bytes{};
        file->ReadAt(uint64_t{table} + uint64_t{i} * DirectoryLocator::kImportDescriptorSize, bytes.data(), bytes.size());
        ImportDescriptor d;
        d.originalFirstThunk = Le32(&bytes[0]);
        d.timeDateStamp = Le32(&bytes[4]);
        d.forwarderChain = Le32(&bytes[8]);
        d.name = Le32(&bytes[12]);
        d.firstThunk = Le32(&bytes[16]);
        if (d.name == 0) break;
        d.nameOffset = translator->RvaToRawOffset(d.name);
        names.Capture(*file, d.nameOffset, kNameSpan);
        if (d.originalFirstThunk == 0) listing.firstThunkChecked = true;
        rows.push_back(d);
    }
    listing.status = Format("[导入表]数目：%zu", rows.size());
    listing.rows = ImportDescriptorRows(std::move(rows), std::move(names));
    return listing;
}

std::span<const ColumnSpec> ThunkRows::Columns() const { return kThunkColumns; }

ThunkRows::ThunkRows(uint32_t arrayRva, uint32_t base, unsigned width, size_t count, const ImageFile& file,
                     std::shared_ptr<const AddressTranslator> translator)
    : arrayRva_(arrayRva),
      base_(base),
      width_(width),
      count_(count),
      names_(FileSnapshot::ReadingFrom(file)),
      file_(&file),
      translator_(std::move(translator)) {}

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
    return EntryOf(Le(&arrayPiece_[at - arrayPieceStart_], width_), width_ == 8, *translator_);
}

void ThunkRows::AppendHint(std::string& out, const Entry& e) const {
    if (e.kind != Kind::Name) {
        out += '-';
        return;
    }
    int lo = names_.ByteAt(e.block);
    int hi = names_.ByteAt(uint64_t{e.block} + 1);
    AppendHex(out, static_cast<uint32_t>((lo < 0 ? 0 : lo) | (hi < 0 ? 0 : hi) << 8), 4);
}

// The name bytes of a hint/name entry as the API Name column shows them: up to the first zero
// byte, at most 258 bytes; bytes past the end of the file read as zero. `copy` holds them when
// they cannot be had as one run.
std::string_view ThunkRows::NameBytes(const Entry& e, char* copy) const {
    const uint64_t start = uint64_t{e.block} + 2;
    const char* raw = reinterpret_cast<const char*>(names_.Run(start, kMaxFunctionName));
    size_t length = 0;
    if (raw != nullptr) {
        const void* zero = std::memchr(raw, 0, kMaxFunctionName);
        length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - raw) : kMaxFunctionName;
        return {raw, length};
    }
    for (; length < kMaxFunctionName; ++length) {
        int b = names_.ByteAt(start + length);
        if (b <= 0) break;
        copy[length] = static_cast<char>(b);
    }
    return {copy, length};
}

ThunkRows::HintName ThunkRows::ReadHintName(const Entry& e) const {
    HintName out;
    const int lo = names_.ByteAt(e.block);
    const int hi = names_.ByteAt(uint64_t{e.block} + 1);
    out.hint = static_cast<uint16_t>((lo < 0 ? 0 : lo) | (hi < 0 ? 0 : hi) << 8);
    char copy[kMaxFunctionName];
    out.name = std::string(NameBytes(e, copy));
    return out;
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
            AppendName(out, NameBytes(e, copy));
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
    // The hint and the name from one run of the hint/name entry when there is one.
    char copy[kMaxFunctionName];
    uint32_t hint = 0;
    std::string_view name;
    if (const uint8_t* entry = names_.Run(e.block, kHintNameBlock)) {
        hint = uint32_t{entry[0]} | uint32_t{entry[1]} << 8;
        const char* raw = reinterpret_cast<const char*>(entry + 2);
        const void* zero = std::memchr(raw, 0, kMaxFunctionName);
        name = {raw, zero ? static_cast<size_t>(static_cast<const char*>(zero) - raw) : kMaxFunctionName};
    } else {
        const int lo = names_.ByteAt(e.block);
        const int hi = names_.ByteAt(uint64_t{e.block} + 1);
        hint = static_cast<uint32_t>((lo < 0 ? 0 : lo) | (hi < 0 ? 0 : hi) << 8);
        name = NameBytes(e, copy);
    }
    const uint64_t digits = hextext::HexDigits8(hint, true);
    std::memcpy(at, reinterpret_cast<const char*>(&digits) + 4, 4);
    std::memcpy(at + 4, "  ", 2);
    at += 6;
    if (IsPlain(name)) {
        std::memcpy(at, name.data(), name.size());
        out.append(text, static_cast<size_t>(at - text) + name.size());
    } else {
        out.append(text, static_cast<size_t>(at - text));
        AppendGbkAsUtf8(out, name);
    }
}

ThunkListing ListThunks(const ViewerFile& source, const SectionList& sections, const ImportDescriptor& descriptor,
                        ThunkArray array, const AddressTranslator* translator, bool readNamesFromFile) {
    ThunkListing listing;
    if (source.State() == FileState::CannotOpen) {
        listing.statusSuffix = "  (*读文件失败)";
        listing.anomaly = "read_failed";
        return listing;
    }
    const ImageFile* file = source.Image();
    if (file == nullptr || !IsPeFile(*file)) return listing;
    uint32_t arrayRva = 0;
    if (array == ThunkArray::OriginalFirstThunk) {
        arrayRva = descriptor.originalFirstThunk;
        if (arrayRva == 0) {
            listing.statusSuffix = "  (*不存在[Original First Thunk]索引)";
            listing.anomaly = "no_original_first_thunk";
            return listing;
        }
    } else {
        arrayRva = descriptor.firstThunk;
        if (arrayRva == 0) {
            listing.statusSuffix = "  (*不存在[First Thunk]索引)";
            listing.anomaly = "no_first_thunk";
            return listing;
        }
    }

    // Rows that read from the file keep the translator: the caller's, or one made here.
    std::shared_ptr<const AddressTranslator> shared;
    if (translator == nullptr) {
        shared = std::make_shared<const AddressTranslator>(sections, *file);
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
    const bool is64 = GetImageBitness(*file) == 64;
    const unsigned width = is64 ? 8 : 4;

    // The array is read in pieces of its own, so the hint/name entries read between them do not
    // push it out of the file's read-ahead window. It ends at its first zero entry; past the end
    // of the file entries read as zero. A first pass counts the entries, so the rows are held in
    // one allocation of their exact size.
    std::vector<uint8_t> piece(kArrayPiece);
    auto forEachValue = [&](auto&& take) {
        for (uint64_t at = base;; at += kArrayPiece) {
            size_t got = file->ReadAt(at, piece.data(), kArrayPiece);
            std::fill(piece.begin() + static_cast<std::ptrdiff_t>(got), piece.end(), uint8_t{0});
            for (size_t k = 0; k + width <= kArrayPiece; k += width) {
                const uint64_t v = Le(&piece[k], width);
                if (v == 0) return;
                take(v);
            }
        }
    };
    size_t count = 0;
    forEachValue([&](uint64_t) { ++count; });
    listing.statusSuffix = Format("  [Thunks]数目：%zu", count);
    if (readNamesFromFile) {
        listing.rows = ThunkRows(arrayRva, base, width, count, *file, std::move(shared));
        return listing;
    }

    FileSnapshot names(*file);
    std::vector<ThunkRows::Entry> entries;
    entries.reserve(count);
    forEachValue([&](uint64_t v) {
        const ThunkRows::Entry e = EntryOf(v, is64, *translator);
        if (e.kind == ThunkRows::Kind::Name) names.Capture(*file, e.block, kHintNameBlock);
        entries.push_back(e);
    });
    listing.rows = ThunkRows(arrayRva, base, width, std::move(entries), std::move(names));
    return listing;
}

}  // namespace vantle

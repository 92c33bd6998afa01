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

void ThunkRows::AppendHint(std::string& out, const Entry& e) const {
    if (e.kind != Kind::Name) {
        out += '-';
        return;
    }
    int lo = names_.ByteAt(e.block);
    int hi = names_.ByteAt(uint64_t{e.block} + 1);
    AppendHex(out, static_cast<uint32_t>((lo < 0 ? 0 : lo) | (hi < 0 ? 0 : hi) << 8), 4);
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
            // The name runs up to its first zero byte, at most 258 bytes; bytes past the end of
            // the file read as zero.
            const uint64_t start = uint64_t{e.block} + 2;
            char copy[kMaxFunctionName];
            const char* raw = reinterpret_cast<const char*>(names_.Run(start, kMaxFunctionName));
            size_t length = 0;
            if (raw != nullptr) {
                const void* zero = std::memchr(raw, 0, kMaxFunctionName);
                length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - raw) : kMaxFunctionName;
            } else {
                for (; length < kMaxFunctionName; ++length) {
                    int b = names_.ByteAt(start + length);
                    if (b <= 0) break;
                    copy[length] = static_cast<char>(b);
                }
                raw = copy;
            }
            // Most names are printable ASCII, which needs no decoding.
            bool plain = true;
            for (size_t i = 0; i < length && plain; ++i) plain = raw[i] >= 0x20 && raw[i] < 0x7F;
            if (plain) out.append(raw, length);
            else AppendGbkAsUtf8(out, std::string_view(raw, length));
            return;
        }
        case Kind::NameUnreadable: out += "(*读文件失败)"; return;
    }
}

void ThunkRows::AppendCell(std::string& out, size_t row, size_t column) const {
    const Entry& e = entries_[row];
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
    const Entry& e = entries_[row];
    const uint64_t step = uint64_t{row} * width_;
    // The three numbers and their separators in one piece: "RVA  Offset  Value  ".
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char head[8 + 2 + 8 + 2 + 16 + 2];
    size_t at = 0;
    auto hex = [&](uint64_t value, int digits) {
        for (int i = digits - 1; i >= 0; --i) head[at + static_cast<size_t>(i)] = kDigits[(value >> (4 * (digits - 1 - i))) & 0xF];
        at += static_cast<size_t>(digits);
        head[at++] = ' ';
        head[at++] = ' ';
    };
    hex(static_cast<uint32_t>(arrayRva_ + step), 8);
    hex(static_cast<uint32_t>(base_ + step), 8);
    hex(e.value, width_ == 4 ? 8 : 16);
    out.append(head, at);
    AppendHint(out, e);
    out += "  ";
    AppendApiName(out, e);
}

ThunkListing ListThunks(const ViewerFile& source, const SectionList& sections, const ImportDescriptor& descriptor,
                        ThunkArray array, const AddressTranslator* translator, bool readNamesFromFile) {
    ThunkListing listing;
    if (source.State() == FileState::CannotOpen) {
        listing.statusSuffix = "  (*读文件失败)";
        return listing;
    }
    const ImageFile* file = source.Image();
    if (file == nullptr || !IsPeFile(*file)) return listing;
    uint32_t arrayRva = 0;
    if (array == ThunkArray::OriginalFirstThunk) {
        arrayRva = descriptor.originalFirstThunk;
        if (arrayRva == 0) {
            listing.statusSuffix = "  (*不存在[Original First Thunk]索引)";
            return listing;
        }
    } else {
        arrayRva = descriptor.firstThunk;
        if (arrayRva == 0) {
            listing.statusSuffix = "  (*不存在[First Thunk]索引)";
            return listing;
        }
    }

    std::optional<AddressTranslator> own;
    if (translator == nullptr) translator = &own.emplace(sections, *file);
    const uint32_t base = translator->RvaToRawOffset(arrayRva);
    if (base == kOutOfImage) {
        // Nothing is read in place of an array that lies outside the file.
        listing.statusSuffix = "  [Thunks]数目：0";
        return listing;
    }
    const bool is64 = GetImageBitness(*file) == 64;
    const unsigned width = is64 ? 8 : 4;

    // The array is read in blocks of its own, so the hint/name entries read between them do not
    // push it out of the file's read-ahead window. It ends at its first zero entry; past the end
    // of the file entries read as zero. A first pass counts the entries, so the rows are held in
    // one allocation of their exact size.
    constexpr size_t kBlock = 64 * 1024;
    std::vector<uint8_t> block(kBlock);
    auto forEachValue = [&](auto&& take) {
        for (uint64_t at = base;; at += kBlock) {
            size_t got = file->ReadAt(at, block.data(), kBlock);
            std::fill(block.begin() + static_cast<std::ptrdiff_t>(got), block.end(), uint8_t{0});
            for (size_t k = 0; k + width <= kBlock; k += width) {
                const uint64_t v = Le(&block[k], width);
                if (v == 0) return;
                take(v);
            }
        }
    };
    size_t count = 0;
    forEachValue([&](uint64_t) { ++count; });

    FileSnapshot names = readNamesFromFile ? FileSnapshot::ReadingFrom(*file) : FileSnapshot(*file);
    std::vector<ThunkRows::Entry> entries;
    entries.reserve(count);
    forEachValue([&](uint64_t v) {
        const auto low = static_cast<uint32_t>(v);
        ThunkRows::Entry e;
        e.value = v;
        if (is64 ? (v >> 63) != 0 : (v >> 31) != 0) {
            e.kind = ThunkRows::Kind::Ordinal;
        } else if ((v >> 32) != 0 || low >= kNameRvaLimit) {
            e.kind = ThunkRows::Kind::NotNameRva;
        } else {
            const uint32_t offset = translator->RvaToRawOffset(low);
            if (offset == kOutOfImage) {
                e.kind = ThunkRows::Kind::NameUnreadable;
            } else {
                e.kind = ThunkRows::Kind::Name;
                e.block = offset;
                names.Capture(*file, offset, kHintNameBlock);
            }
        }
        entries.push_back(e);
    });
    listing.statusSuffix = Format("  [Thunks]数目：%zu", entries.size());
    listing.rows = ThunkRows(arrayRva, base, width, std::move(entries), std::move(names));
    return listing;
}

}  // namespace vantle

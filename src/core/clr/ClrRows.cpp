/*
 * Builds the .NET header view: it finds the COM descriptor directory, reads the CLR header as far
 * as its section holds it, copies the metadata it points to into a shared Metadata object, and
 * writes the header fields, metadata root, table counts and assembly/module identity as "\r\n"
 * lines. AssemblyRefRows and TypeDefRows keep that same Metadata alive through shared_ptr and
 * render one cell at a time, with 1-based table rows, so a large table is never formatted as a
 * whole. Every name from the file passes through AppendName and CutAt, which escape bytes that are
 * not valid UTF-8 or are control characters, and bound each name's length.
 */
#include "core/clr/ClrRows.h"

#include <algorithm>
#include <optional>

#include <openssl/evp.h>

#include "core/image/AddressTranslator.h"
#include "core/image/ImageReader.h"
#include "core/image/LittleEndian.h"
#include "core/image/OptionalHeader.h"
#include "core/image/TextFormat.h"

namespace vantle {

namespace {

// Column captions and widths of the AssemblyRef list; AssemblyRefRows::AppendCell fills the
// columns in this order (0 to 3).
constexpr ColumnSpec kReferenceColumns[] = {
    {"Name", 200}, {"Version", 110}, {"Culture", 80}, {"PublicKeyToken", 140},
};
// Column captions and widths of the TypeDef list: token, flags, namespace, name and full name, in
// AppendCell's column order.
constexpr ColumnSpec kTypeColumns[] = {
    {"Token", 80}, {"Flags", 80}, {"Namespace", 180}, {"Name", 180}, {"完整名称", 300},
};

// A name longer than this is cut (after it "…"): names come from the file, and a list of 100,000
// types must not turn one long name into gigabytes of text. Nesting deeper than kMaxNesting
// levels is shown from the innermost levels only, and a full name is cut at kMaxFullName bytes.
constexpr size_t kMaxName = 1024;
constexpr unsigned kMaxNesting = 16;
constexpr size_t kMaxFullName = 4096;

// `text` cut to at most `limit` bytes at a character boundary, with "…" when it was cut.
void CutAt(std::string& text, size_t from, size_t limit) {
    // Only the part appended after `from` is measured, so earlier text in `out` is not counted
    // against the limit.
    if (text.size() - from <= limit) return;
    // Moves back over UTF-8 continuation bytes (10xxxxxx) so the cut never splits a character.
    // With limit 1024 and a 3-byte character covering bytes 1023 to 1025, the text is cut at 1023.
    size_t end = from + limit;
    while (end > from && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    text += "…";
}

// Metadata names are UTF-8. Bytes that are not, and control characters, are shown as "\xNN" so a
// name cannot drive a terminal or break a line of the lists.
void AppendName(std::string& out, std::string_view name) {
    const auto* p = reinterpret_cast<const uint8_t*>(name.data());
    const size_t n = name.size();
    // Each step copies a run of printable ASCII, one valid UTF-8 sequence, or a single byte
    // written as "\xNN".
    for (size_t i = 0; i < n;) {
        // Printable ASCII, nearly every name, goes in as one run.
        size_t run = i;
        while (run < n && p[run] >= 0x20 && p[run] < 0x7F) ++run;
        if (run != i) {
            out.append(name.data() + i, run - i);
            i = run;
            continue;
        }
        // The lead byte decides the sequence length: C2–DF two bytes, E0–EF three, F0–F4 four.
        // 0x7F, other control bytes, stray continuation bytes and C0, C1 and F5–FF give length 0
        // and are escaped.
        const uint8_t c = p[i];
        size_t length = 0;
        if (c >= 0x20 && c < 0x7F) length = 1;
        else if (c >= 0xC2 && c <= 0xDF) length = 2;
        else if (c >= 0xE0 && c <= 0xEF) length = 3;
        else if (c >= 0xF0 && c <= 0xF4) length = 4;
        // A sequence cut off at the end of the name, or one whose following bytes are not
        // 10xxxxxx, is invalid; only its lead byte is escaped, and the loop then goes on with the
        // next byte.
        bool valid = length != 0 && i + length <= n;
        for (size_t k = 1; valid && k < length; ++k) valid = (p[i + k] & 0xC0) == 0x80;
        if (valid && length == 3) {
            // Rejects overlong three-byte forms (below U+0800) and UTF-16 surrogates
            // (U+D800–U+DFFF); for example ED A0 80 decodes to U+D800 and is escaped.
            const uint32_t cp = (c & 0x0Fu) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu);
            valid = cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF);
        } else if (valid && length == 4) {
            // Rejects overlong four-byte forms and values above U+10FFFF; for example F4 90 80 80
            // decodes to 0x110000 and is escaped.
            const uint32_t cp = (c & 0x07u) << 18 | (p[i + 1] & 0x3Fu) << 12 | (p[i + 2] & 0x3Fu) << 6 | (p[i + 3] & 0x3Fu);
            valid = cp >= 0x10000 && cp <= 0x10FFFF;
        }
        if (valid && length == 2 && c == 0xC2 && p[i + 1] < 0xA0) valid = false;  // C1 controls
        if (!valid) {
            AppendFormat(out, "\\x%02X", c);
            ++i;
            continue;
        }
        out.append(name.data() + i, length);
        i += length;
    }
}

// A #Strings entry, or a note that its index lies beyond the heap.
void AppendString(std::string& out, const Metadata& m, uint32_t index) {
    bool ok = false;
    // `ok` reports whether the index falls inside the #Strings heap; when it does not, a note with
    // the index is written in place of the name.
    const std::string_view s = m.String(index, &ok);
    if (!ok) {
        AppendFormat(out, "(*索引 %08X 超出 #Strings)", index);
        return;
    }
    const size_t from = out.size();
    // Only a few bytes past kMaxName are converted: that bounds the work for a very long name
    // while still making its output longer than the limit, so CutAt cuts it and adds the mark.
    AppendName(out, s.substr(0, kMaxName + 4));
    CutAt(out, from, kMaxName);
}

// An empty blob prints "null"; otherwise each byte prints as two uppercase hex digits, in blob
// order.
void AppendToken(std::string& out, std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        out += "null";
        return;
    }
    for (uint8_t b : bytes) AppendFormat(out, "%02X", b);
}

// The token of a PublicKeyOrToken blob: the blob itself when it is a token, else the key's token.
void AppendKeyOrToken(std::string& out, const Metadata& m, uint32_t blob, bool isKey) {
    bool ok = false;
    const std::span<const uint8_t> bytes = m.Blob(blob, &ok);
    if (!ok) {
        AppendFormat(out, "(*索引 %08X 超出 #Blob)", blob);
        return;
    }
    // A full public key is reduced to its 8-byte token; a blob that already holds a token, and an
    // empty blob, are printed as they are.
    if (isKey && !bytes.empty()) {
        const std::array<uint8_t, 8> token = PublicKeyToken(bytes);
        AppendToken(out, token);
    } else {
        AppendToken(out, bytes);
    }
}

// Prints the four consecutive cells starting at `first` as a dotted version
// (major.minor.build.revision).
void AppendVersion(std::string& out, const Metadata& m, MetaTable table, uint32_t row, unsigned first) {
    AppendFormat(out, "%u.%u.%u.%u", m.Cell(table, row, first), m.Cell(table, row, first + 1), m.Cell(table, row, first + 2),
                 m.Cell(table, row, first + 3));
}

void AppendCulture(std::string& out, const Metadata& m, uint32_t index) {
    bool ok = false;
    const std::string_view s = m.String(index, &ok);
    // An empty culture string prints "neutral"; an index outside the heap falls through to
    // AppendString's note.
    if (ok && s.empty()) out += "neutral";
    else AppendString(out, m, index);
}

void AppendGuid(std::string& out, const uint8_t* g) {
    if (g == nullptr) {
        out += "(*无)";
        return;
    }
    // The first four bytes form a little-endian 32-bit value and the next two pairs form
    // little-endian 16-bit values, while the last eight bytes print in order; bytes 10 00 00 00 …
    // give "{00000010-…".
    const uint32_t d1 = uint32_t{g[0]} | uint32_t{g[1]} << 8 | uint32_t{g[2]} << 16 | uint32_t{g[3]} << 24;
    AppendFormat(out, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", d1, g[4] | g[5] << 8, g[6] | g[7] << 8, g[8],
                 g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
}


}  // namespace

const char* CorFieldName(const CorField& field, uint32_t flags) {
    // The entry point field takes the name "EntryPointRVA" only when the flags carry
    // kCorNativeEntryPoint; otherwise it keeps its table label.
    return field.offset == kCorEntryPointOffset && (flags & kCorNativeEntryPoint) ? "EntryPointRVA" : field.label;
}

namespace {

// The flags by name in brackets ("(ILONLY STRONGNAMESIGNED)"), bits without a name as one hex
// number after them; empty for no flags.
std::string CorFlagNames(uint32_t flags) {
    std::string out;
    const char* sep = "(";
    uint32_t rest = flags;
    // Named bits come out in kCorFlags order; `rest` collects the bits no entry names.
    for (const CorFlag& f : kCorFlags) {
        if (!(flags & f.bit)) continue;
        out += sep;
        out += f.name;
        sep = " ";
        rest &= ~f.bit;
    }
    // Unnamed bits follow as one 8-digit hex number. If no bit is named, `sep` is still "(", so
    // flags 0x00010000 with no name for that bit give "(00010000)".
    if (rest != 0) AppendFormat(out, "%s%08X", sep, rest);
    if (flags != 0) out += ')';
    return out;
}

EditorField CorValueField(int id, std::string label, uint32_t value, int digits) {
    EditorField field;
    field.id = id;
    field.leftLabel = std::move(label);
    // The value is zero-padded to `digits`, which is also the edit limit: value 0x48 with 8 digits
    // gives "00000048".
    field.text = Format("%0*X", digits, value);
    field.limit = digits;
    field.readOnly = true;
    return field;
}

// The header's fields (`h`: its 72 bytes) and their lines.
std::vector<EditorField> CorHeaderFields(const std::vector<uint8_t>& h, std::string& out) {
    std::vector<EditorField> fields;
    int id = kClrFirstFieldId;
    const uint32_t flags = Le32(&h[kCorFlagsOffset]);
    for (const CorField& f : kCorFields) {
        std::string label = CorFieldName(f, flags);
        label += ':';
        const uint8_t* p = &h[f.offset];
        switch (f.kind) {
            case CorFieldKind::Word: fields.push_back(CorValueField(id++, label, Le16(p), 4)); break;
            case CorFieldKind::Dword: fields.push_back(CorValueField(id++, label, Le32(p), 8)); break;
            // A directory gives two fields, its RVA and then its size; the size field has no label
            // of its own.
            case CorFieldKind::Directory:
                fields.push_back(CorValueField(id++, label, Le32(p), 8));
                fields.push_back(CorValueField(id++, "", Le32(p + 4), 8));
                break;
        }
        // The flag names go in the Flags field's right label, which also ends its text line.
        if (f.offset == kCorFlagsOffset) fields.back().rightLabel = CorFlagNames(flags);
        if (f.kind == CorFieldKind::Directory) {
            // A directory's text line shows the RVA (the field before last) and the size together.
            out += FieldLine(label, fields[fields.size() - 2].text + " " + fields.back().text, "");
        } else {
            out += FieldLine(label, fields.back().text, fields.back().rightLabel);
        }
        out += "\r\n";
    }
    return fields;
}

void AppendRoot(std::string& out, const Metadata& m) {
    out += "[ 元数据根 ]\r\n";
    AppendFormat(out, "Signature: %08X\r\nMajorVersion: %04X\r\nMinorVersion: %04X\r\nLength: %08X\r\nVersion: ",
                 m.Signature(), m.MajorVersion(), m.MinorVersion(), m.VersionLength());
    AppendName(out, m.Version());
    AppendFormat(out, "\r\nFlags: %04X\r\nStreams: %04X\r\n", m.Flags(), m.StreamCount());
    // Lists each stream header the Metadata parsed, with its name escaped like any other name from
    // the file.
    for (const MetadataStream& s : m.Streams()) {
        out += "  ";
        AppendName(out, s.name);
        AppendFormat(out, "  Offset %08X  Size %08X\r\n", s.offset, s.size);
    }
}

void AppendTables(std::string& out, const Metadata& m) {
    out += "[ 元数据表 ]\r\n";
    AppendFormat(out, "MajorVersion: %02X\r\nMinorVersion: %02X\r\nHeapSizes: %02X\r\nValid: %016llX\r\nSorted: %016llX\r\n",
                 m.TablesMajor(), m.TablesMinor(), m.HeapSizes(), static_cast<unsigned long long>(m.Valid()),
                 static_cast<unsigned long long>(m.Sorted()));
    // A table is listed only when its bit is set in Valid; a slot with no known name shows "?".
    for (unsigned t = 0; t < kTableSlots; ++t) {
        if (!((m.Valid() >> t) & 1)) continue;
        const char* name = MetaTableName(t);
        AppendFormat(out, "  %s (%02X): %u\r\n", name ? name : "?", t, m.RowCount(t));
    }
}

void AppendIdentity(std::string& out, const ClrIdentity& identity) {
    if (identity.hasAssembly) {
        out += "[ 程序集 ]\r\nName: " + identity.name + "\r\nVersion: " + identity.version + "\r\nCulture: " +
               identity.culture + "\r\nPublicKeyToken: " + identity.publicKeyToken;
        AppendFormat(out, "\r\nHashAlgId: %08X\r\nFlags: %08X\r\n", identity.hashAlgId, identity.flags);
    }
    if (identity.hasModule) out += "[ 模块 ]\r\nName: " + identity.moduleName + "\r\nMvid: " + identity.mvid + "\r\n";
}

}  // namespace

// Only the first row (row 1) of the Assembly and Module tables is read, and only when those tables
// have readable rows. The hasAssembly and hasModule flags tell AppendIdentity which blocks to
// print.
ClrIdentity ReadClrIdentity(const Metadata& m) {
    ClrIdentity identity;
    if (m.ReadableRows(MetaTable::Assembly) != 0) {
        const MetaTable a = MetaTable::Assembly;
        identity.hasAssembly = true;
        // Assembly cells used here: 0 hash algorithm, 1–4 version, 5 flags, 6 public key, 7 name,
        // 8 culture.
        AppendString(identity.name, m, m.Cell(a, 1, 7));
        AppendVersion(identity.version, m, a, 1, 1);
        AppendCulture(identity.culture, m, m.Cell(a, 1, 8));
        AppendKeyOrToken(identity.publicKeyToken, m, m.Cell(a, 1, 6), true);
        identity.hashAlgId = m.Cell(a, 1, 0);
        identity.flags = m.Cell(a, 1, 5);
    }
    if (m.ReadableRows(MetaTable::Module) != 0) {
        identity.hasModule = true;
        AppendString(identity.moduleName, m, m.Cell(MetaTable::Module, 1, 1));
        // The Module row's GUID index is resolved through Guid(); a null result prints "(*无)".
        AppendGuid(identity.mvid, m.Guid(m.Cell(MetaTable::Module, 1, 2)));
    }
    return identity;
}

// SHA-1 of the key; the token is the digest's last eight bytes in reverse order, so token[0] =
// digest[19] and token[7] = digest[12] for a 20-byte digest.
std::array<uint8_t, 8> PublicKeyToken(std::span<const uint8_t> publicKey) {
    std::array<uint8_t, 8> token{};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // If the digest fails or is shorter than eight bytes, the token is left as all zero bytes.
    if (EVP_Digest(publicKey.data(), publicKey.size(), digest, &length, EVP_sha1(), nullptr) != 1 || length < 8) return token;
    for (size_t i = 0; i < 8; ++i) token[i] = digest[length - 1 - i];
    return token;
}

// The shared_ptr keeps the Metadata alive for as long as this list exists; the row count is fixed
// when the list is built.
AssemblyRefRows::AssemblyRefRows(std::shared_ptr<const Metadata> metadata)
    : metadata_(std::move(metadata)), count_(metadata_->ReadableRows(MetaTable::AssemblyRef)) {}

std::span<const ColumnSpec> AssemblyRefRows::Columns() const { return kReferenceColumns; }

void AssemblyRefRows::AppendCell(std::string& out, size_t row, size_t column) const {
    const Metadata& m = *metadata_;
    // List rows count from 0 and table rows from 1, so list row 0 is AssemblyRef row 1.
    const auto r = static_cast<uint32_t>(row + 1);
    const MetaTable t = MetaTable::AssemblyRef;
    switch (column) {
        case 0: AppendString(out, m, m.Cell(t, r, 6)); break;
        case 1: AppendVersion(out, m, t, r, 0); break;
        case 2: AppendCulture(out, m, m.Cell(t, r, 7)); break;
        // Bit 0 of the flags cell (cell 4) decides whether the blob in cell 5 is a full key, which
        // is then hashed, or already a token.
        case 3: AppendKeyOrToken(out, m, m.Cell(t, r, 5), (m.Cell(t, r, 4) & 1) != 0); break;
        default: break;
    }
}

// enclosing_ maps a TypeDef row (1-based, so its size is count_ + 1) to the row that encloses it,
// with 0 for none. It stays empty when there are no nested types.
TypeDefRows::TypeDefRows(std::shared_ptr<const Metadata> metadata)
    : metadata_(std::move(metadata)), count_(metadata_->ReadableRows(MetaTable::TypeDef)) {
    const uint32_t nested = metadata_->ReadableRows(MetaTable::NestedClass);
    if (nested == 0 || count_ == 0) return;
    enclosing_.assign(count_ + 1, 0);
    for (uint32_t r = 1; r <= nested; ++r) {
        const uint32_t inner = metadata_->Cell(MetaTable::NestedClass, r, 0);
        const uint32_t outer = metadata_->Cell(MetaTable::NestedClass, r, 1);
        // NestedClass rows whose inner type is 0 or beyond the TypeDef count, or whose outer type
        // is beyond that count, are skipped. If two rows name the same inner type, the later one
        // wins.
        if (inner != 0 && inner <= count_ && outer <= count_) enclosing_[inner] = outer;
    }
}

std::span<const ColumnSpec> TypeDefRows::Columns() const { return kTypeColumns; }

// Writes the enclosing types first, each followed by '/', so an inner type in namespace "N" with
// outer "Outer" reads "N.Outer/Inner".
void TypeDefRows::AppendFullName(std::string& out, uint32_t type, unsigned depth) const {
    const Metadata& m = *metadata_;
    const uint32_t outer = enclosing_.empty() ? 0 : enclosing_[type];
    if (outer != 0) {
        // The depth cap also ends the recursion when the nesting links form a cycle, for example a
        // type listed as its own outer type. Past 16 levels a marker replaces the outer levels.
        if (depth >= kMaxNesting) {
            out += "(*嵌套过深)/";
        } else {
            AppendFullName(out, outer, depth + 1);
            out += '/';
        }
    }
    bool ok = false;
    const uint32_t ns = m.Cell(MetaTable::TypeDef, type, 2);
    // The namespace and its '.' are written when the namespace is non-empty, or when its index is
    // outside the heap, so that the error note still appears.
    if (!m.String(ns, &ok).empty() || !ok) {
        AppendString(out, m, ns);
        out += '.';
    }
    AppendString(out, m, m.Cell(MetaTable::TypeDef, type, 1));
}

// The full name is column 4, so it gets the same kMaxFullName cut as in the list.
std::string TypeDefRows::FullName(size_t row) const {
    std::string out;
    AppendCell(out, row, 4);
    return out;
}

void TypeDefRows::AppendCell(std::string& out, size_t row, size_t column) const {
    const Metadata& m = *metadata_;
    const auto r = static_cast<uint32_t>(row + 1);
    switch (column) {
        // The token is the TypeDef table number 0x02 in the top byte plus the 1-based row, so list
        // row 0 gives 02000001.
        case 0: AppendHex(out, 0x02000000u | r, 8); break;
        case 1: AppendHex(out, m.Cell(MetaTable::TypeDef, r, 0), 8); break;
        case 2: AppendString(out, m, m.Cell(MetaTable::TypeDef, r, 2)); break;
        case 3: AppendString(out, m, m.Cell(MetaTable::TypeDef, r, 1)); break;
        case 4: {
            const size_t from = out.size();
            AppendFullName(out, r, 0);
            CutAt(out, from, kMaxFullName);
            break;
        }
        default: break;
    }
}

// Runs the header layout on an all-zero buffer to get the field ids, labels and limits without a
// file, then clears the values. With zero flags the entry point field keeps its ordinary label.
std::vector<EditorField> ClrHeaderFieldLayout() {
    std::string lines;
    std::vector<EditorField> fields = CorHeaderFields(std::vector<uint8_t>(kCorHeaderSize, 0), lines);
    for (EditorField& field : fields) field.text.clear();
    return fields;
}

// Every return below leaves a listing that can be shown: the status lines start at count 0 and are
// updated only once the tables are read.
ClrListing ReadClr(const ViewerFile& source, const SectionList& sections, const AddressTranslator* translator) {
    ClrListing listing;
    listing.referencesStatus = "[AssemblyRef]数目：0";
    listing.typesStatus = "[TypeDef]数目：0";
    const ImageFile* file = source.Image();
    // No image, or a file that is not PE, leaves `present` false with no absence text.
    if (file == nullptr || !IsPeFile(*file)) return listing;
    const LoaderDirectory directory = ReadLoaderDirectory(*file, kComDescriptorDirectory);
    listing.directory = directory;
    if (directory.virtualAddress == 0 || directory.size == 0) {
        listing.absence = kNotDotNetAssembly + DirectoryNotes(directory);
        return listing;
    }
    listing.present = true;
    std::optional<AddressTranslator> own;
    // A translator passed in by the caller is reused; otherwise one is built from `sections` and
    // is dropped when this function returns.
    if (translator == nullptr) translator = &own.emplace(sections, *file);

    std::string& out = listing.text;
    out += kClrHeaderCaption;
    out += "\r\n";
    // Set here first so that an early return after a failed translation still marks where the
    // details start.
    listing.detailsFrom = out.size();
    const AddressTranslator::Placement place = translator->Place(directory.virtualAddress);
    if (place.offset == kOutOfImage) {
        AppendFormat(out, "(*CLR 头地址 %08X 无法转换)\r\n", directory.virtualAddress);
        return listing;
    }
    // The header as far as its section holds it; missing bytes read as zero and are flagged.
    const uint64_t held = std::min<uint64_t>(kCorHeaderSize, std::max<uint64_t>(place.rawEnd, place.offset) - place.offset);
    std::vector<uint8_t> h = file->ReadZeroFilled(place.offset, static_cast<size_t>(held));
    // The missing bytes are zero, so CorHeaderFields can always read the full header size.
    h.resize(kCorHeaderSize, 0);
    listing.headerOffset = place.offset;
    listing.headerHeld = static_cast<uint32_t>(held);
    std::copy(h.begin(), h.end(), listing.headerBytes.begin());
    listing.header = CorHeaderFields(h, out);
    // Moved past the field lines, so the details start at the notes that follow them.
    listing.detailsFrom = out.size();
    if (directory.layoutMismatch) out += LayoutMismatchText(directory.machine, directory.magic) + "\r\n";
    if (held < kCorHeaderSize) AppendFormat(out, "(*CLR 头只有 %u 字节可读)\r\n", static_cast<unsigned>(held));

    // The metadata directory's RVA and size are at header offsets 8 and 12.
    const uint32_t metaRva = Le32(&h[8]);
    const uint32_t metaSize = Le32(&h[12]);
    const AddressTranslator::Placement meta = translator->Place(metaRva);
    if (metaRva == 0 || metaSize == 0) {
        out += "(*没有元数据)\r\n";
        return listing;
    }
    if (meta.offset == kOutOfImage) {
        AppendFormat(out, "(*元数据地址 %08X 无法转换)\r\n", metaRva);
        return listing;
    }
    // The metadata is cut to what its section's raw data holds, in the same way as the header;
    // metadataSize keeps the declared size, while metadataHeld records what was read.
    const uint64_t metaHeld = std::min<uint64_t>(metaSize, std::max<uint64_t>(meta.rawEnd, meta.offset) - meta.offset);
    auto metadata = std::make_shared<const Metadata>(file->ReadZeroFilled(meta.offset, static_cast<size_t>(metaHeld)));
    listing.metadata = metadata;
    listing.metadataOffset = meta.offset;
    listing.metadataSize = metaSize;
    listing.metadataHeld = static_cast<uint32_t>(metaHeld);
    if (metaHeld < metaSize) AppendFormat(out, "(*元数据 %08X 字节中只有 %08X 字节可读)\r\n", metaSize, static_cast<uint32_t>(metaHeld));
    const Metadata& m = *metadata;
    if (m.HasRoot()) AppendRoot(out, m);
    if (m.HasTables()) AppendTables(out, m);
    AppendIdentity(out, ReadClrIdentity(m));
    // Parse problems recorded by Metadata follow the identity, one per line.
    for (const std::string& problem : m.Problems()) out += problem + "\r\n";

    // Both lists share the same Metadata object with the listing.
    listing.references = AssemblyRefRows(metadata);
    listing.referencesStatus = Format("[AssemblyRef]数目：%zu", listing.references.RowCount());
    listing.types = TypeDefRows(metadata);
    listing.typesStatus = Format("[TypeDef]数目：%zu", listing.types.RowCount());
    return listing;
}

}  // namespace vantle

/*
 * Parses .NET metadata held in memory. The constructor reads the root (signature, version string,
 * stream headers) and keeps the first #~ or #-, #Strings, #Blob and #GUID streams. When a root was
 * read, it then lays out the table stream: the static schema and coded-index tables, the heap-size
 * flags and the row counts decide each column's width, each table's start and how many rows the
 * stream holds. Cell, String, Blob and Guid check every index against those limits and give empty
 * values rather than read past the bytes. Each mismatch is added to the problem list as a text,
 * and reading carries on.
 */
#include "core/clr/Metadata.h"

#include <algorithm>
#include <cstring>

#include "core/image/LittleEndian.h"
#include "core/image/TextFormat.h"

namespace vantle {

namespace {

// A column of a table: a fixed number of bytes, a heap index, an index into one table, or a
// coded index over several tables.
enum class Kind : uint8_t { Fixed2, Fixed4, String, Guid, Blob, Table, Coded };

// The order here must match kCoded's entries: Cx stores this value and ReadTables uses it to index
// codedWidth, and kCodedKinds is the count.
enum Coded : uint8_t {
    TypeDefOrRef, HasConstant, HasCustomAttribute, HasFieldMarshal, HasDeclSecurity, MemberRefParent,
    HasSemantics, MethodDefOrRef, MemberForwarded, Implementation, CustomAttributeType, ResolutionScope,
    TypeOrMethodDef, kCodedKinds
};

struct Column {
    Kind kind;
    uint8_t arg = 0;  // the table (Table) or the coded index (Coded)
};

using T = MetaTable;
constexpr Column F2{Kind::Fixed2}, F4{Kind::Fixed4}, S{Kind::String}, G{Kind::Guid}, B{Kind::Blob};
constexpr Column Ix(T t) { return {Kind::Table, static_cast<uint8_t>(t)}; }
constexpr Column Cx(Coded c) { return {Kind::Coded, c}; }

// Nine slots fit the widest tables, Assembly and AssemblyRef; count says how many of them are
// used.
struct TableSchema {
    const char* name;
    std::array<Column, 9> columns;
    uint8_t count;
};

// The count comes from the same argument list as the columns, so it always matches. For example,
// SCHEMA("TypeRef", Cx(ResolutionScope), S, S) gets a count of 3.
#define SCHEMA(name, ...)                                                          \
    TableSchema {                                                                  \
        name, {__VA_ARGS__}, static_cast<uint8_t>(std::initializer_list<Column>{__VA_ARGS__}.size()) \
    }

// Entries are in table-number order, because kSchema[t] is looked up by the table's number both in
// MetaTableName and in ReadTables.
const TableSchema kSchema[kKnownTables] = {
    SCHEMA("Module", F2, S, G, G, G),
    SCHEMA("TypeRef", Cx(ResolutionScope), S, S),
    SCHEMA("TypeDef", F4, S, S, Cx(TypeDefOrRef), Ix(T::Field), Ix(T::MethodDef)),
    SCHEMA("FieldPtr", Ix(T::Field)),
    SCHEMA("Field", F2, S, B),
    SCHEMA("MethodPtr", Ix(T::MethodDef)),
    SCHEMA("MethodDef", F4, F2, F2, S, B, Ix(T::Param)),
    SCHEMA("ParamPtr", Ix(T::Param)),
    SCHEMA("Param", F2, F2, S),
    SCHEMA("InterfaceImpl", Ix(T::TypeDef), Cx(TypeDefOrRef)),
    SCHEMA("MemberRef", Cx(MemberRefParent), S, B),
    SCHEMA("Constant", F2, Cx(HasConstant), B),
    SCHEMA("CustomAttribute", Cx(HasCustomAttribute), Cx(CustomAttributeType), B),
    SCHEMA("FieldMarshal", Cx(HasFieldMarshal), B),
    SCHEMA("DeclSecurity", F2, Cx(HasDeclSecurity), B),
    SCHEMA("ClassLayout", F2, F4, Ix(T::TypeDef)),
    SCHEMA("FieldLayout", F4, Ix(T::Field)),
    SCHEMA("StandAloneSig", B),
    SCHEMA("EventMap", Ix(T::TypeDef), Ix(T::Event)),
    SCHEMA("EventPtr", Ix(T::Event)),
    SCHEMA("Event", F2, S, Cx(TypeDefOrRef)),
    SCHEMA("PropertyMap", Ix(T::TypeDef), Ix(T::Property)),
    SCHEMA("PropertyPtr", Ix(T::Property)),
    SCHEMA("Property", F2, S, B),
    SCHEMA("MethodSemantics", F2, Ix(T::MethodDef), Cx(HasSemantics)),
    SCHEMA("MethodImpl", Ix(T::TypeDef), Cx(MethodDefOrRef), Cx(MethodDefOrRef)),
    SCHEMA("ModuleRef", S),
    SCHEMA("TypeSpec", B),
    SCHEMA("ImplMap", F2, Cx(MemberForwarded), S, Ix(T::ModuleRef)),
    SCHEMA("FieldRVA", F4, Ix(T::Field)),
    SCHEMA("EncLog", F4, F4),
    SCHEMA("EncMap", F4),
    SCHEMA("Assembly", F4, F2, F2, F2, F2, F4, B, S, S),
    SCHEMA("AssemblyProcessor", F4),
    SCHEMA("AssemblyOS", F4, F4, F4),
    SCHEMA("AssemblyRef", F2, F2, F2, F2, F4, B, S, S, B),
    SCHEMA("AssemblyRefProcessor", F4, Ix(T::AssemblyRef)),
    SCHEMA("AssemblyRefOS", F4, F4, F4, Ix(T::AssemblyRef)),
    SCHEMA("File", F4, S, B),
    SCHEMA("ExportedType", F4, F4, S, S, Cx(Implementation)),
    SCHEMA("ManifestResource", F4, F4, S, Cx(Implementation)),
    SCHEMA("NestedClass", Ix(T::TypeDef), Ix(T::TypeDef)),
    SCHEMA("GenericParam", F2, F2, Cx(TypeOrMethodDef), S),
    SCHEMA("MethodSpec", Cx(MethodDefOrRef), B),
    SCHEMA("GenericParamConstraint", Ix(T::GenericParam), Cx(TypeDefOrRef)),
};

#undef SCHEMA

// The tag bits of each coded index and the tables it may point into. A tag the format leaves
// unused (CustomAttributeType's 0, 1 and 4) points into no table and takes no part in the size.
struct CodedSchema {
    uint8_t tagBits;
    std::initializer_list<T> tables;
};

// Entries follow the Coded enum. For example, TypeDefOrRef has 2 tag bits, so its index is 4 bytes
// once TypeDef, TypeRef or TypeSpec has 2^14 = 16384 rows or more.
const CodedSchema kCoded[kCodedKinds] = {
    {2, {T::TypeDef, T::TypeRef, T::TypeSpec}},
    {2, {T::Field, T::Param, T::Property}},
    {5, {T::MethodDef, T::Field, T::TypeRef, T::TypeDef, T::Param, T::InterfaceImpl, T::MemberRef, T::Module,
         T::DeclSecurity, T::Property, T::Event, T::StandAloneSig, T::ModuleRef, T::TypeSpec, T::Assembly,
         T::AssemblyRef, T::File, T::ExportedType, T::ManifestResource, T::GenericParam,
         T::GenericParamConstraint, T::MethodSpec}},
    {1, {T::Field, T::Param}},
    {2, {T::TypeDef, T::MethodDef, T::Assembly}},
    {3, {T::TypeDef, T::TypeRef, T::ModuleRef, T::MethodDef, T::TypeSpec}},
    {1, {T::Event, T::Property}},
    {1, {T::MethodDef, T::MemberRef}},
    {1, {T::Field, T::MethodDef}},
    {2, {T::File, T::AssemblyRef, T::ExportedType}},
    {3, {T::MethodDef, T::MemberRef}},
    {2, {T::Module, T::ModuleRef, T::AssemblyRef, T::TypeRef}},
    {1, {T::TypeDef, T::MethodDef}},
};


constexpr uint32_t kRootSignature = 0x424A5342;  // "BSJB"
// Scanning a stream name stops after this many bytes, even with no zero found.
constexpr uint32_t kMaxStreamName = 32;

}  // namespace

// Table numbers that can be set in Valid but lie past the schema (0x2D to 0x3F) get nullptr.
const char* MetaTableName(unsigned number) { return number < kKnownTables ? kSchema[number].name : nullptr; }

Metadata::Metadata(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
    ReadRoot();
    if (hasRoot_) ReadTables();
}

void Metadata::ReadRoot() {
    const size_t n = bytes_.size();
    // The first 16 bytes hold the signature, the two versions, four bytes this code skips, and the
    // version length at 12.
    if (n < 16) {
        Problem("(*元数据根不完整)");
        return;
    }
    const uint8_t* b = bytes_.data();
    signature_ = Le32(b);
    major_ = Le16(b + 4);
    minor_ = Le16(b + 6);
    versionLength_ = Le32(b + 12);
    // A root counts as read even with a wrong signature: the mismatch is reported and the streams
    // are still read.
    hasRoot_ = true;
    if (signature_ != kRootSignature) Problem(Format("(*元数据签名 %08X 不是 424A5342)", signature_));
    // The version string, padded to a multiple of four; the flags and stream count after it.
    if (uint64_t{versionLength_} + 16 + 4 > n) {
        Problem(Format("(*版本字符串长度 %u 超出元数据)", versionLength_));
        // Only the bytes after the fixed part are shown. For example, a length of 12 with n = 30
        // fails the check (12 + 20 > 30), and the version is taken from the 14 bytes that remain.
        // No streams are read, so tablesFound_ stays false.
        const size_t shown = n - 16;
        version_.assign(reinterpret_cast<const char*>(b + 16), strnlen(reinterpret_cast<const char*>(b + 16), shown));
        return;
    }
    version_.assign(reinterpret_cast<const char*>(b + 16), strnlen(reinterpret_cast<const char*>(b + 16), versionLength_));
    // The step to the flags is versionLength_ exactly as stored.
    size_t at = 16 + size_t{versionLength_};
    flags_ = Le16(b + at);
    streamCount_ = Le16(b + at + 2);
    at += 4;
    for (uint16_t i = 0; i < streamCount_; ++i) {
        if (at + 8 > n) {
            Problem(Format("(*流数目 %u 超出元数据，只读出 %u 个)", streamCount_, i));
            break;
        }
        MetadataStream s;
        s.offset = Le32(b + at);
        s.size = Le32(b + at + 4);
        at += 8;
        size_t length = 0;
        while (at + length < n && length < kMaxStreamName && b[at + length] != 0) ++length;
        // A name with no zero before the end of the metadata ends the stream list.
        if (at + length >= n) {
            Problem(Format("(*流数目 %u 超出元数据，只读出 %u 个)", streamCount_, i));
            break;
        }
        s.name.assign(reinterpret_cast<const char*>(b + at), length);
        // For example, "#~" takes (2 + 4) & ~3 = 4 bytes, and "#Strings" takes 12.
        at += (length + 4) & ~size_t{3};  // the name, its zero, padded to four
        // For example, offset 0x6C, size 0x100 and n = 0x100 give held = 0x94. A stream starting
        // at or past the end holds 0 bytes.
        s.held = s.offset >= n ? 0 : static_cast<uint32_t>(std::min<uint64_t>(s.size, n - s.offset));
        if (s.held < s.size) Problem(Format("(*流 %s 超出元数据)", s.name.c_str()));
        streams_.push_back(std::move(s));
    }
    // Streams that share bytes, found among neighbours by offset.
    std::vector<const MetadataStream*> byOffset;
    for (const MetadataStream& s : streams_) byOffset.push_back(&s);
    // Sorting by start makes one sweep enough: reach is the furthest end seen so far, and a
    // non-empty stream that starts before it overlaps the stream that got there. The stable sort
    // keeps header order for equal offsets.
    std::stable_sort(byOffset.begin(), byOffset.end(),
                     [](const MetadataStream* a, const MetadataStream* c) { return a->offset < c->offset; });
    uint64_t reach = 0;
    const MetadataStream* reacher = nullptr;
    for (const MetadataStream* s : byOffset) {
        if (reacher != nullptr && s->size != 0 && s->offset < reach)
            Problem(Format("(*流 %s 与流 %s 重叠)", s->name.c_str(), reacher->name.c_str()));
        if (uint64_t{s->offset} + s->size > reach) {
            reach = uint64_t{s->offset} + s->size;
            reacher = s;
        }
    }
    // The first stream of each name is the one read.
    auto take = [&](Piece& piece, const MetadataStream& s, bool& found) {
        if (found) {
            Problem(Format("(*流 %s 重复出现，使用第一个)", s.name.c_str()));
            return;
        }
        found = true;
        // Only the bytes held are kept, so every later heap or table read is bounded by what the
        // metadata really holds.
        piece = {s.offset, s.held};
    };
    bool haveStrings = false, haveBlob = false, haveGuid = false;
    for (const MetadataStream& s : streams_) {
        if (s.name == "#~" || s.name == "#-") take(tables_, s, tablesFound_);
        else if (s.name == "#Strings") take(strings_, s, haveStrings);
        else if (s.name == "#Blob") take(blob_, s, haveBlob);
        else if (s.name == "#GUID") take(guid_, s, haveGuid);
    }
}

void Metadata::ReadTables() {
    // Without a table stream, rows_, readable_ and the layout all stay zero, so every Cell reads
    // 0.
    if (!tablesFound_) return;
    const uint8_t* b = bytes_.data() + tables_.offset;
    const uint32_t n = tables_.size;
    // The 24-byte header holds four skipped bytes, the two versions, the heap-size flags, one
    // skipped byte, then Valid and Sorted at 8 and 16.
    if (n < 24) {
        Problem("(*表流 #~ 的头部不完整)");
        return;
    }
    tablesMajor_ = b[4];
    tablesMinor_ = b[5];
    heapSizes_ = b[6];
    valid_ = Le64(b + 8);
    sorted_ = Le64(b + 16);
    uint32_t at = 24;
    // Row counts come in the order of Valid's set bits. Counts for unknown tables are read too, so
    // that the next count is found at the right place, but those tables get no layout.
    for (unsigned t = 0; t < kTableSlots; ++t) {
        if (!((valid_ >> t) & 1)) continue;
        if (at + 4 > n) {
            Problem("(*表流 #~ 的行数超出流)");
            return;
        }
        rows_[t] = Le32(b + at);
        at += 4;
        if (t >= kKnownTables) Problem(Format("(*未知的表 %02X：%u 行)", t, rows_[t]));
    }
    // An edit-and-continue table stream has four more bytes after the row counts.
    if (heapSizes_ & 0x40) at += 4;

    // Index widths: a heap index is 4 bytes when its flag is set; a table index when the table
    // has 2^16 rows or more; a coded index when any of its tables has 2^(16 - tag bits) rows or more.
    const uint8_t stringWidth = (heapSizes_ & 0x01) ? 4 : 2;
    const uint8_t guidWidth = (heapSizes_ & 0x02) ? 4 : 2;
    const uint8_t blobWidth = (heapSizes_ & 0x04) ? 4 : 2;
    std::array<uint8_t, kCodedKinds> codedWidth{};
    for (unsigned c = 0; c < kCodedKinds; ++c) {
        uint32_t most = 0;
        for (T t : kCoded[c].tables) most = std::max(most, rows_[static_cast<unsigned>(t)]);
        // For example, HasCustomAttribute has 5 tag bits, so it widens to 4 bytes at 2^11 = 2048
        // rows in any of its tables.
        codedWidth[c] = most >= (uint32_t{1} << (16 - kCoded[c].tagBits)) ? 4 : 2;
    }
    uint64_t cursor = at;
    // Tables lie one after another in number order, each taking rows × row size bytes. A table
    // absent from Valid has 0 rows and takes no bytes.
    for (unsigned t = 0; t < kKnownTables; ++t) {
        const TableSchema& schema = kSchema[t];
        uint8_t offset = 0;
        for (unsigned c = 0; c < schema.count; ++c) {
            const Column col = schema.columns[c];
            uint8_t w = 2;
            switch (col.kind) {
                case Kind::Fixed2: w = 2; break;
                case Kind::Fixed4: w = 4; break;
                case Kind::String: w = stringWidth; break;
                case Kind::Guid: w = guidWidth; break;
                case Kind::Blob: w = blobWidth; break;
                case Kind::Table: w = rows_[col.arg] >= 0x10000 ? 4 : 2; break;
                case Kind::Coded: w = codedWidth[col.arg]; break;
            }
            width_[t][c] = w;
            at_[t][c] = offset;
            offset = static_cast<uint8_t>(offset + w);
        }
        rowSize_[t] = offset;
        tableStart_[t] = uint64_t{tables_.offset} + cursor;
        // Only the rows the stream holds are read; the sizes are worked out in 64 bits, so a row
        // count of 2^32 - 1 only makes a large number, never an allocation.
        const uint64_t need = uint64_t{rows_[t]} * offset;
        const uint64_t room = cursor < n ? n - cursor : 0;
        // Every schema has at least one column of 2 or more bytes, so offset is never zero. For
        // example, a row size of 14 with 10 rows and 100 bytes of room gives 7 readable rows.
        readable_[t] = static_cast<uint32_t>(std::min<uint64_t>(rows_[t], room / offset));
        if (readable_[t] < rows_[t])
            Problem(Format("(*表 %s 的 %u 行超出表流，只有 %u 行可读)", schema.name, rows_[t], readable_[t]));
        // The cursor moves on by the full declared size even past the stream, so the tables after
        // a short one get no room and 0 readable rows.
        cursor += need;
    }
}

uint32_t Metadata::Cell(MetaTable table, uint32_t row, unsigned column) const {
    const auto t = static_cast<unsigned>(table);
    // Rows count from 1. A row that is 0 or not held reads as 0, which cannot be told apart from a
    // stored zero.
    if (row == 0 || row > readable_[t] || column >= kSchema[t].count) return 0;
    // tableStart_ already includes the table stream's offset, so p is measured from the start of
    // the metadata.
    const uint8_t* p = bytes_.data() + tableStart_[t] + uint64_t{row - 1} * rowSize_[t] + at_[t][column];
    return width_[t][column] == 4 ? Le32(p) : Le16(p);
}

std::string_view Metadata::String(uint32_t index, bool* ok) const {
    if (index >= strings_.size) {
        if (ok) *ok = index == 0;  // an empty #Strings heap still gives the empty name
        return {};
    }
    if (ok) *ok = true;
    const char* start = reinterpret_cast<const char*>(bytes_.data() + strings_.offset + index);
    // The length is bounded by the heap's end, so a string with no zero ends there rather than
    // running into the next stream.
    return {start, strnlen(start, strings_.size - index)};
}

std::span<const uint8_t> Metadata::Blob(uint32_t index, bool* ok) const {
    if (ok) *ok = false;
    if (index >= blob_.size) return {};
    const uint8_t* p = bytes_.data() + blob_.offset + index;
    const uint32_t room = blob_.size - index;
    uint32_t length = 0;
    uint32_t head = 0;
    // The first byte picks the length form: 0xxxxxxx is one byte, 10xxxxxx is two and 110xxxxx is
    // four. For example, 0x81 0x02 gives (0x01 << 8) | 0x02 = 258 with a 2-byte head.
    if ((p[0] & 0x80) == 0) {
        length = p[0] & 0x7Fu;
        head = 1;
    } else if ((p[0] & 0xC0) == 0x80 && room >= 2) {
        length = (p[0] & 0x3Fu) << 8 | p[1];
        head = 2;
    } else if ((p[0] & 0xE0) == 0xC0 && room >= 4) {
        length = (p[0] & 0x1Fu) << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
        head = 4;
    } else {
        // Other lead bytes, or a head longer than the bytes left, give an empty span with ok
        // false.
        return {};
    }
    if (uint64_t{head} + length > room) return {};
    if (ok) *ok = true;
    return {p + head, length};
}

const uint8_t* Metadata::Guid(uint32_t index) const {
    // GUIDs count from 1 and take 16 bytes each, so index 2 needs a heap of at least 32 bytes.
    if (index == 0 || uint64_t{index} * 16 > guid_.size) return nullptr;
    return bytes_.data() + guid_.offset + uint64_t{index - 1} * 16;
}

}  // namespace vantle

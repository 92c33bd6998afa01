#pragma once
// The metadata of a .NET assembly: the metadata root with its streams, the heaps (#Strings,
// #GUID, #Blob) and the tables of the #~ stream, laid out by their schema with the index sizes
// the row counts and the heap size flags decide.
//
// The metadata is read once into memory (never more than the file holds) and every later read is
// checked against it: a stream is clipped to the metadata, a heap index beyond its heap reads as
// nothing, and a table's rows are only read as far as the table stream holds them. What does not
// fit is said in Problems(), one text each, so the viewer can show what it can and flag the rest.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantle {

// The metadata tables by number.
enum class MetaTable : uint8_t {
    Module = 0x00, TypeRef = 0x01, TypeDef = 0x02, FieldPtr = 0x03, Field = 0x04, MethodPtr = 0x05,
    MethodDef = 0x06, ParamPtr = 0x07, Param = 0x08, InterfaceImpl = 0x09, MemberRef = 0x0A,
    Constant = 0x0B, CustomAttribute = 0x0C, FieldMarshal = 0x0D, DeclSecurity = 0x0E,
    ClassLayout = 0x0F, FieldLayout = 0x10, StandAloneSig = 0x11, EventMap = 0x12, EventPtr = 0x13,
    Event = 0x14, PropertyMap = 0x15, PropertyPtr = 0x16, Property = 0x17, MethodSemantics = 0x18,
    MethodImpl = 0x19, ModuleRef = 0x1A, TypeSpec = 0x1B, ImplMap = 0x1C, FieldRva = 0x1D,
    EncLog = 0x1E, EncMap = 0x1F, Assembly = 0x20, AssemblyProcessor = 0x21, AssemblyOs = 0x22,
    AssemblyRef = 0x23, AssemblyRefProcessor = 0x24, AssemblyRefOs = 0x25, File = 0x26,
    ExportedType = 0x27, ManifestResource = 0x28, NestedClass = 0x29, GenericParam = 0x2A,
    MethodSpec = 0x2B, GenericParamConstraint = 0x2C,
};
inline constexpr unsigned kKnownTables = 0x2D;
inline constexpr unsigned kTableSlots = 64;

// The name of table `number` ("TypeDef"), or nullptr for a number the schema does not know.
const char* MetaTableName(unsigned number);

struct MetadataStream {
    std::string name;
    uint32_t offset = 0;  // from the metadata root
    uint32_t size = 0;    // as the header gives it
    uint32_t held = 0;    // the bytes of it the metadata holds
};

class Metadata {
public:
    // Reads `size` bytes of metadata from `bytes` (the metadata as the file holds it, possibly
    // fewer bytes than its Size).
    explicit Metadata(std::vector<uint8_t> bytes);
    Metadata() = default;

    bool HasRoot() const { return hasRoot_; }
    uint32_t Signature() const { return signature_; }
    uint16_t MajorVersion() const { return major_; }
    uint16_t MinorVersion() const { return minor_; }
    uint32_t VersionLength() const { return versionLength_; }
    const std::string& Version() const { return version_; }  // the bytes up to the first zero
    uint16_t Flags() const { return flags_; }
    uint16_t StreamCount() const { return streamCount_; }  // as the root gives it
    const std::vector<MetadataStream>& Streams() const { return streams_; }
    const std::vector<std::string>& Problems() const { return problems_; }

    // The table stream.
    bool HasTables() const { return tables_.size != 0 || tablesFound_; }
    uint8_t HeapSizes() const { return heapSizes_; }
    uint64_t Valid() const { return valid_; }
    uint64_t Sorted() const { return sorted_; }
    uint8_t TablesMajor() const { return tablesMajor_; }
    uint8_t TablesMinor() const { return tablesMinor_; }
    // Rows of a table as the stream's header gives them.
    uint32_t RowCount(unsigned table) const { return table < kTableSlots ? rows_[table] : 0; }
    uint32_t RowCount(MetaTable table) const { return RowCount(static_cast<unsigned>(table)); }
    // Rows of a table that the stream holds in full (at most RowCount).
    uint32_t ReadableRows(MetaTable table) const { return readable_[static_cast<unsigned>(table)]; }
    // Bytes per row of a known table, and the width of each of its columns.
    uint32_t RowSize(MetaTable table) const { return rowSize_[static_cast<unsigned>(table)]; }

    // Column `column` of row `row` (from 1) of a table; 0 for a row the stream does not hold.
    uint32_t Cell(MetaTable table, uint32_t row, unsigned column) const;

    // A #Strings entry: the bytes from `index` to the first zero (or the end of the heap).
    // `ok` is false when the index lies beyond the heap.
    std::string_view String(uint32_t index, bool* ok = nullptr) const;
    // A #Blob entry without its length; `ok` is false when the index or the length runs past the heap.
    std::span<const uint8_t> Blob(uint32_t index, bool* ok = nullptr) const;
    // A #GUID entry (from 1); nullptr for 0 or an index beyond the heap.
    const uint8_t* Guid(uint32_t index) const;
    // Heap sizes held, for the texts.
    uint32_t StringHeapSize() const { return strings_.size; }
    uint32_t BlobHeapSize() const { return blob_.size; }
    uint32_t GuidHeapSize() const { return guid_.size; }

private:
    struct Piece {
        uint32_t offset = 0;
        uint32_t size = 0;
    };
    void ReadRoot();
    void ReadTables();
    void Problem(std::string text) { problems_.push_back(std::move(text)); }

    std::vector<uint8_t> bytes_;
    std::vector<std::string> problems_;
    bool hasRoot_ = false;
    uint32_t signature_ = 0;
    uint16_t major_ = 0;
    uint16_t minor_ = 0;
    uint32_t versionLength_ = 0;
    std::string version_;
    uint16_t flags_ = 0;
    uint16_t streamCount_ = 0;
    std::vector<MetadataStream> streams_;
    Piece strings_, blob_, guid_, tables_;
    bool tablesFound_ = false;

    uint8_t tablesMajor_ = 0;
    uint8_t tablesMinor_ = 0;
    uint8_t heapSizes_ = 0;
    uint64_t valid_ = 0;
    uint64_t sorted_ = 0;
    std::array<uint32_t, kTableSlots> rows_{};
    std::array<uint32_t, kKnownTables> readable_{};
    std::array<uint32_t, kKnownTables> rowSize_{};
    std::array<uint64_t, kKnownTables> tableStart_{};  // from the start of the metadata
    // Per table, each column's width (1, 2 or 4... only 2 and 4 occur) and offset in the row.
    std::array<std::array<uint8_t, 9>, kKnownTables> width_{};
    std::array<std::array<uint8_t, 9>, kKnownTables> at_{};
};

}  // namespace vantle

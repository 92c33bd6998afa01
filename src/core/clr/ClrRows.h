#pragma once
// The .NET header viewer: the CLR header (IMAGE_COR20_HEADER), the metadata root and its streams,
// the row counts of the metadata tables, the assembly's identity and module, and the lists of
// AssemblyRef and TypeDef rows.
//
// The lists hold the metadata read once from the file and make a row's texts from its table
// when they are asked for: an assembly with 100,000 types costs its metadata and, when it has
// nested types, one number per type.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/clr/Metadata.h"
#include "core/editors/EditorPage.h"
#include "core/image/LoaderDirectory.h"
#include "core/image/OptionalHeader.h"
#include "core/image/SectionList.h"
#include "core/viewers/RowTable.h"
#include "core/viewers/ViewerFile.h"

namespace vantle {

class AddressTranslator;

inline constexpr char kNotDotNetAssembly[] = "不是 .NET 程序集";
inline constexpr char kClrHeaderCaption[] = "[ .NET CLR Header (COM 描述符) ]";
// The ids of the header's fields in the viewer, in the header's order; a directory has two
// (its RVA, then its size without a label of its own).
inline constexpr int kClrFirstFieldId = 1610;

// Name, Version, Culture, PublicKeyToken.
class AssemblyRefRows : public RowTable {
public:
    AssemblyRefRows() = default;
    explicit AssemblyRefRows(std::shared_ptr<const Metadata> metadata);

    size_t RowCount() const override { return count_; }
    std::span<const ColumnSpec> Columns() const override;
    void AppendCell(std::string& out, size_t row, size_t column) const override;

private:
    std::shared_ptr<const Metadata> metadata_;
    size_t count_ = 0;
};

// Token, Flags, Namespace, Name, and the full name (an enclosing type's full name, '/', the
// nested type's name).
class TypeDefRows : public RowTable {
public:
    TypeDefRows() = default;
    explicit TypeDefRows(std::shared_ptr<const Metadata> metadata);

    size_t RowCount() const override { return count_; }
    std::span<const ColumnSpec> Columns() const override;
    void AppendCell(std::string& out, size_t row, size_t column) const override;

    // The type's full name as the last column shows it.
    std::string FullName(size_t row) const;
    size_t HeldBytes() const { return enclosing_.capacity() * sizeof(uint32_t); }

private:
    void AppendFullName(std::string& out, uint32_t type, unsigned depth) const;

    std::shared_ptr<const Metadata> metadata_;
    size_t count_ = 0;
    std::vector<uint32_t> enclosing_;  // by TypeDef row (from 1): the enclosing row, 0 for none
};

// The assembly's identity and the module, as the viewer shows them (texts made as its lines
// make them).
struct ClrIdentity {
    bool hasAssembly = false;
    std::string name;
    std::string version;
    std::string culture;
    std::string publicKeyToken;
    uint32_t hashAlgId = 0;
    uint32_t flags = 0;
    bool hasModule = false;
    std::string moduleName;
    std::string mvid;
};
ClrIdentity ReadClrIdentity(const Metadata& m);

inline constexpr uint32_t kCorHeaderSize = 72;

// IMAGE_COR20_HEADER's fields in order: a value of 2 or 4 bytes, or a directory (RVA and size).
enum class CorFieldKind : uint8_t { Word, Dword, Directory };
struct CorField {
    uint32_t offset;
    const char* label;
    CorFieldKind kind;
};
inline constexpr CorField kCorFields[] = {
    {0, "cb", CorFieldKind::Dword},
    {4, "MajorRuntimeVersion", CorFieldKind::Word},
    {6, "MinorRuntimeVersion", CorFieldKind::Word},
    {8, "MetaData", CorFieldKind::Directory},
    {16, "Flags", CorFieldKind::Dword},
    {20, "EntryPointToken", CorFieldKind::Dword},
    {24, "Resources", CorFieldKind::Directory},
    {32, "StrongNameSignature", CorFieldKind::Directory},
    {40, "CodeManagerTable", CorFieldKind::Directory},
    {48, "VTableFixups", CorFieldKind::Directory},
    {56, "ExportAddressTableJumps", CorFieldKind::Directory},
    {64, "ManagedNativeHeader", CorFieldKind::Directory},
};
inline constexpr uint32_t kCorFlagsOffset = 16;
inline constexpr uint32_t kCorEntryPointOffset = 20;
static_assert(kCorFields[4].offset == kCorFlagsOffset && kCorFields[5].offset == kCorEntryPointOffset);

// The flags of Flags, in the order the viewer names them: the bit, its name there, the constant.
struct CorFlag {
    uint32_t bit;
    const char* name;
    const char* constant;
};
inline constexpr CorFlag kCorFlags[] = {
    {0x1, "ILONLY", "COMIMAGE_FLAGS_ILONLY"},
    {0x2, "32BITREQUIRED", "COMIMAGE_FLAGS_32BITREQUIRED"},
    {0x20000, "32BITPREFERRED", "COMIMAGE_FLAGS_32BITPREFERRED"},
    {0x4, "IL_LIBRARY", "COMIMAGE_FLAGS_IL_LIBRARY"},
    {0x8, "STRONGNAMESIGNED", "COMIMAGE_FLAGS_STRONGNAMESIGNED"},
    {0x10, "NATIVE_ENTRYPOINT", "COMIMAGE_FLAGS_NATIVE_ENTRYPOINT"},
    {0x10000, "TRACKDEBUGDATA", "COMIMAGE_FLAGS_TRACKDEBUGDATA"},
};
// With this flag the entry point field holds an RVA (EntryPointRVA), else a token.
inline constexpr uint32_t kCorNativeEntryPoint = 0x10;

// The field's name: "EntryPointRVA" for the entry point of a native entry point, else its label.
const char* CorFieldName(const CorField& field, uint32_t flags);

struct ClrListing {
    bool present = false;  // the image has a COM descriptor directory
    // The data directory entry as the loader reads it (beyond the count, layout), and what the
    // view says of a PE image without the directory: kNotDotNetAssembly and its DirectoryNotes.
    LoaderDirectory directory;
    std::string absence;
    // The CLR header as read: its file offset (kOutOfImage when its RVA cannot be translated),
    // the bytes of it its section holds, and the header (zero past those).
    uint32_t headerOffset = 0xFFFFFFFF;
    uint32_t headerHeld = 0;
    std::array<uint8_t, kCorHeaderSize> headerBytes{};
    // The metadata, when the header names some that lies in the file: its file offset, its Size
    // and the bytes of it the file holds.
    std::shared_ptr<const Metadata> metadata;
    uint32_t metadataOffset = 0;
    uint32_t metadataSize = 0;
    uint32_t metadataHeld = 0;
    // The header's fields, the metadata root, its streams, the table row counts, the assembly and
    // the module, each line ended by "\r\n"; what cannot be read is said on lines starting "(*".
    std::string text;
    // The header's fields, read-only, as the viewer shows them (empty when the header cannot be
    // found); their lines are the first of `text`, after the caption.
    std::vector<EditorField> header;
    // Where in `text` the lines after the header's fields begin.
    size_t detailsFrom = 0;
    AssemblyRefRows references;
    std::string referencesStatus;  // "[AssemblyRef]数目：N"
    TypeDefRows types;
    std::string typesStatus;  // "[TypeDef]数目：N"
};

// The view after a load. No file or not a PE image: nothing present. An image without a COM
// descriptor directory: nothing present (the window and the command say kNotDotNetAssembly).
ClrListing ReadClr(const ViewerFile& file, const SectionList& sections, const AddressTranslator* translator = nullptr);

// The header's fields before any file was read: labels and limits, no texts.
std::vector<EditorField> ClrHeaderFieldLayout();

// A public key's token: the last eight bytes of its SHA-1 digest, in reverse order.
std::array<uint8_t, 8> PublicKeyToken(std::span<const uint8_t> publicKey);

}  // namespace vantle

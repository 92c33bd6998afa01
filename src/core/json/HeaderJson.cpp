// The JSON form of the file information page and the header editors: every field under its
// name in the format, read through the same field tables as the editors' texts.

#include <array>
#include <string>

#include "core/editors/DebugDirectoryEditor.h"
#include "core/image/FileStatus.h"
#include "core/image/ImageReader.h"
#include "core/image/OptionalHeader.h"
#include "core/json/JsonViews.h"
#include "core/report/DosReport.h"
#include "core/report/FileHeaderTables.h"
#include "core/report/HeaderFields.h"
#include "core/report/NtHeadersReport.h"

namespace vantle {

namespace {

// A value table of the format as flags for the JSON writer.
template <class Table>
constexpr auto FlagsOf(const Table& table) {
    // One JsonFlag per table row, in the table's order. Its size comes from std::tuple_size_v, so
    // Table must be tuple-like, such as a std::array.
    std::array<JsonFlag, std::tuple_size_v<Table>> flags{};
    for (size_t i = 0; i < table.size(); ++i) flags[i] = {table[i].value, table[i].constant};
    return flags;
}

constexpr auto kFileCharacteristicsFlags = FlagsOf(kFileCharacteristicsTable);

// The flags of the optional header's DllCharacteristics.
constexpr JsonFlag kDllCharacteristicsFlags[] = {
    {0x0020, "IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA"},
    {0x0040, "IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE"},
    {0x0080, "IMAGE_DLLCHARACTERISTICS_FORCE_INTEGRITY"},
    {0x0100, "IMAGE_DLLCHARACTERISTICS_NX_COMPAT"},
    {0x0200, "IMAGE_DLLCHARACTERISTICS_NO_ISOLATION"},
    {0x0400, "IMAGE_DLLCHARACTERISTICS_NO_SEH"},
    {0x0800, "IMAGE_DLLCHARACTERISTICS_NO_BIND"},
    {0x1000, "IMAGE_DLLCHARACTERISTICS_APPCONTAINER"},
    {0x2000, "IMAGE_DLLCHARACTERISTICS_WDM_DRIVER"},
    {0x4000, "IMAGE_DLLCHARACTERISTICS_GUARD_CF"},
    {0x8000, "IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE"},
};

// The constants of the sixteen data directory entries, by index.
constexpr std::string_view kDataDirectoryNames[] = {
    "IMAGE_DIRECTORY_ENTRY_EXPORT",       "IMAGE_DIRECTORY_ENTRY_IMPORT",    "IMAGE_DIRECTORY_ENTRY_RESOURCE",
    "IMAGE_DIRECTORY_ENTRY_EXCEPTION",    "IMAGE_DIRECTORY_ENTRY_SECURITY",  "IMAGE_DIRECTORY_ENTRY_BASERELOC",
    "IMAGE_DIRECTORY_ENTRY_DEBUG",        "IMAGE_DIRECTORY_ENTRY_ARCHITECTURE", "IMAGE_DIRECTORY_ENTRY_GLOBALPTR",
    "IMAGE_DIRECTORY_ENTRY_TLS",          "IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG", "IMAGE_DIRECTORY_ENTRY_BOUND_IMPORT",
    "IMAGE_DIRECTORY_ENTRY_IAT",          "IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT", "IMAGE_DIRECTORY_ENTRY_COM_DESCRIPTOR",
    "IMAGE_DIRECTORY_ENTRY_RESERVED",
};
// Keeps the name table in step with kDataDirectoryCount, which the loop at 869 uses to index it.
static_assert(std::size(kDataDirectoryNames) == kDataDirectoryCount);

// A field name without its array bounds: "e_res[4]" -> "e_res".
std::string_view BareName(std::string_view name) { return name.substr(0, name.find('[')); }

// key: the time of a file's status, key_utc its UTC form; null where the system gave none.
void FileTimeMember(JsonWriter& w, std::string_view key, const std::optional<FileStatus>& status, int64_t FileStatus::*time) {
    // The UTC key is the key with "_utc" appended: "creation_time" gives "creation_time_utc". The
    // member pointer picks which time of FileStatus is written.
    std::string utc(key);
    utc += "_utc";
    // Without a status both keys are null, so the object keeps the same members.
    if (!status) {
        w.NullMember(key);
        w.NullMember(utc);
        return;
    }
    w.Key(key);
    // The time as FileStatus holds it, with its UTC text alongside.
    w.Int(*status.*time);
    w.Member(utc, std::string_view(UtcText(*status.*time)));
}

void MachineMembers(JsonWriter& w, uint16_t machine) {
    w.Member("Machine", machine);
    // A machine found in kMachineTable gets its constant's name, and any other value gets null.
    if (auto at = FindMachine(machine)) w.Member("Machine_name", kMachineTable[*at].constant);
    else w.NullMember("Machine_name");
}

// Works for either header layout through its Field(offset, width). Each row carries one place per
// layout, and a width of 0 marks a field that layout lacks.
template <typename Header>
void WriteOptionalHeaderFields(JsonWriter& w, const Header& header, bool is64) {
    for (const OptionalHeaderField& row : kOptionalHeaderFields) {
        const FieldPlace& place = is64 ? row.place64 : row.place32;
        if (place.width == 0) continue;  // BaseOfData of the 64-bit layout
        const uint64_t value = header.Field(place.offset, place.width);
        // The row's name picks the special cases: DllCharacteristics as a flag set, Subsystem with
        // its text beside the number.
        if (row.name == "DllCharacteristics") {
            w.FlagsMember(row.name, value, kDllCharacteristicsFlags);
        } else if (row.name == "Subsystem") {
            w.Member(row.name, value);
            w.Member("Subsystem_text", std::string_view(DescribeSubsystem(static_cast<uint16_t>(value))));
        } else {
            w.Member(row.name, value);
        }
    }
}

}  // namespace

void WriteInfoJson(JsonWriter& w, const JsonViewContext& context) {
    const ImageFile& file = context.file;
    std::optional<FileStatus> status;
    // Without a path there is no status, so size falls back to file.Size() and both times are
    // null.
    if (context.path != nullptr) status = GetFileStatus(*context.path);
    const uint32_t entry = GetEntryPointRva(file);
    // The entry point is translated twice: the offset is used to read bytes and raise the anomaly,
    // and the labelled form supplies entry_section.
    const uint32_t entryOffset = context.translator.RvaToRawOffset(entry);
    const Translation entryPlace = context.translator.RvaToRaw(entry);
    w.StartObject();
    w.Member("is_pe", true);
    w.Member("size", status ? status->size : file.Size());
    FileTimeMember(w, "creation_time", status, &FileStatus::creationTime);
    FileTimeMember(w, "modification_time", status, &FileStatus::lastWriteTime);
    // The time of last access is left out: reading the file for this very document changes it,
    // and two runs over the same files must give the same documents.
    w.Member("bitness", GetImageBitness(file));
    w.Member("e_lfanew", GetNtHeadersOffset(file));
    w.Member("ImageBase", GetFullImageBase(file));
    w.Member("AddressOfEntryPoint", entry);
    JsonAnomalies anomalies;
    if (entryOffset == kOutOfImage) {
        w.NullMember("entry_file_offset");
        anomalies.Add("AddressOfEntryPoint", "rva_untranslatable");
    } else {
        w.Member("entry_file_offset", entryOffset);
    }
    // Written even when the label is empty or marks out of range.
    w.Member("entry_section", std::string_view(entryPlace.label));
    w.Key("entry_bytes");
    w.StartArray();
    if (entryOffset != kOutOfImage) {
        uint8_t bytes[8] = {};
        // Up to 8 bytes, fewer near the end of the file. An untranslatable entry point leaves the
        // array empty.
        const size_t got = file.ReadAt(entryOffset, bytes, sizeof bytes);
        for (size_t i = 0; i < got; ++i) w.Uint(bytes[i]);
    }
    w.EndArray();
    w.Member("NumberOfSections", GetNumberOfSections(file));
    const bool is64 = GetImageBitness(file) == 64;
    // Any bitness other than 64 reads the 32-bit layout.
    const uint8_t major = is64 ? ReadOptionalHeader64(file).MajorLinkerVersion() : ReadOptionalHeader32(file).MajorLinkerVersion();
    const uint8_t minor = is64 ? ReadOptionalHeader64(file).MinorLinkerVersion() : ReadOptionalHeader32(file).MinorLinkerVersion();
    const uint16_t subsystem = is64 ? ReadOptionalHeader64(file).Subsystem() : ReadOptionalHeader32(file).Subsystem();
    w.Member("MajorLinkerVersion", major);
    w.Member("MinorLinkerVersion", minor);
    w.Member("Subsystem", subsystem);
    w.Member("Subsystem_text", std::string_view(DescribeSubsystem(subsystem)));
    anomalies.Write(w);
    w.EndObject();
}

void WriteDosHeaderJson(JsonWriter& w, const JsonViewContext& context) {
    const DosHeader header = ReadDosHeader(context.file);
    w.StartObject();
    // The DOS header always starts the file.
    w.Member("file_offset", uint32_t{0});
    for (const DosHeaderField& field : kDosHeaderFields) {
        // The field's width picks its form: a 4-byte field is written as e_lfanew, a 2-byte field
        // as one word, and any wider field as an array of words.
        if (field.width == 4) {
            w.Member(field.name, header.e_lfanew());
        } else if (field.width == 2) {
            w.Member(field.name, header.Word(field.offset));
        } else {
            // The reserved arrays: their words in address order.
            w.Key(BareName(field.name));
            w.StartArray();
            // An 8-byte field such as e_res[4] gives four words, written under "e_res" through
            // BareName.
            for (unsigned at = field.offset; at < field.offset + field.width; at += 2u) w.Uint(header.Word(at));
            w.EndArray();
        }
    }
    // The anomalies member is written though this view raises none.
    JsonAnomalies().Write(w);
    w.EndObject();
}

void WriteFileHeaderJson(JsonWriter& w, const JsonViewContext& context) {
    const FileHeader header = ReadFileHeader(context.file);
    w.StartObject();
    // e_lfanew plus the 4-byte signature, taken in 64 bits so a large e_lfanew cannot wrap.
    w.Member("file_offset", uint64_t{GetNtHeadersOffset(context.file)} + 4);
    for (const FileHeaderField& field : kFileHeaderFields) {
        // The rows' offsets count from e_lfanew; the record starts after the 4-byte signature.
        const uint32_t value = header.Field(field.offset - 4u, field.width);
        switch (field.note) {
            // Each row's note picks its form: the machine with its name, a time stamp, a flag set,
            // or a plain number.
            case FileHeaderValueNote::Machine: MachineMembers(w, static_cast<uint16_t>(value)); break;
            case FileHeaderValueNote::TimeStamp: w.StampMember(field.name, value); break;
            case FileHeaderValueNote::Characteristics: w.FlagsMember(field.name, value, kFileCharacteristicsFlags); break;
            case FileHeaderValueNote::None: w.Member(field.name, value); break;
        }
    }
    JsonAnomalies().Write(w);
    w.EndObject();
}

void WriteOptionalHeaderJson(JsonWriter& w, const JsonViewContext& context) {
    const bool is64 = GetImageBitness(context.file) == 64;
    w.StartObject();
    // 0x18 is the 4-byte signature plus the 20-byte file header.
    w.Member("file_offset", uint64_t{GetNtHeadersOffset(context.file)} + 0x18);
    w.Member("layout", is64 ? "IMAGE_OPTIONAL_HEADER64" : "IMAGE_OPTIONAL_HEADER32");
    if (is64) WriteOptionalHeaderFields(w, ReadOptionalHeader64(context.file), true);
    else WriteOptionalHeaderFields(w, ReadOptionalHeader32(context.file), false);
    JsonAnomalies().Write(w);
    w.EndObject();
}

void WriteDataDirectoriesJson(JsonWriter& w, const JsonViewContext& context) {
    const bool is64 = GetImageBitness(context.file) == 64;
    const DataDirectoryArray entries = is64 ? ReadOptionalHeader64(context.file).DataDirectories()
                                            : ReadOptionalHeader32(context.file).DataDirectories();
    // Every entry is listed, as the editor shows them; those at or past NumberOfRvaAndSizes are
    // no directory to the loader (their bytes belong to what follows the header).
    const uint32_t count = is64 ? ReadOptionalHeader64(context.file).NumberOfRvaAndSizes()
                                : ReadOptionalHeader32(context.file).NumberOfRvaAndSizes();
    JsonAnomalies anomalies;
    w.StartObject();
    w.Key("rows");
    w.StartArray();
    // All sixteen entries are written, whatever NumberOfRvaAndSizes holds.
    for (unsigned i = 0; i < kDataDirectoryCount; ++i) {
        w.StartObject();
        w.Member("index", i);
        w.Member("name", kDataDirectoryNames[i]);
        w.Member("VirtualAddress", entries[i].virtualAddress);
        w.Member("Size", entries[i].size);
        const bool beyondCount = i >= count;
        // The member appears only for entries past the count.
        if (beyondCount) w.Member("beyond_count", true);
        // Where the directory lies in the file; the security directory's address is an offset.
        if (entries[i].virtualAddress == 0) {
            w.NullMember("file_offset");
        } else if (i == 4) {
            w.Member("file_offset", entries[i].virtualAddress);
        } else {
            const uint32_t offset = context.translator.RvaToRawOffset(entries[i].virtualAddress);
            if (offset == kOutOfImage) {
                w.NullMember("file_offset");
                // An untranslatable address is an anomaly only within the count. Entries past it
                // are not directories to the loader.
                if (!beyondCount) anomalies.Add(JsonWhere("rows", i), "rva_untranslatable");
            } else {
                w.Member("file_offset", offset);
            }
        }
        w.EndObject();
    }
    w.EndArray();
    anomalies.Write(w);
    w.EndObject();
}

void WriteDebugDirectoryJson(JsonWriter& w, const JsonViewContext& context) {
    // Reads the single debug entry the editor shows.
    const ShownDebugEntry shown = ReadShownDebugEntry(context.file, context.sections);
    w.StartObject();
    w.Member("has_debug_info", shown.present);
    w.Key("entry");
    if (!shown.present) {
        w.Null();
    } else {
        w.StartObject();
        w.Member("file_offset", shown.offset);
        for (size_t i = 0; i < kDebugDirectoryFields.size(); ++i) {
            const std::string_view name = kDebugDirectoryFields[i].name;
            const uint32_t value = shown.Field(i);
            if (name == "TimeDateStamp") {
                w.StampMember(name, value);
            } else if (name == "Type") {
                w.Member(name, value);
                // The type's name when the value indexes kDebugTypes, and null past the table's
                // end.
                if (value < kDebugTypes.size()) w.Member("Type_name", kDebugTypes[value]);
                else w.NullMember("Type_name");
            } else {
                w.Member(name, value);
            }
        }
        w.EndObject();
    }
    // The PDB path is written when the entry held path bytes or an offset for them; otherwise both
    // members are null.
    if (shown.present && (!shown.pdb.bytes.empty() || shown.pdb.offset != 0)) {
        w.FileTextMember("pdb_path", shown.pdb.bytes);
        w.Member("pdb_file_offset", shown.pdb.offset);
    } else {
        w.NullMember("pdb_path");
        w.NullMember("pdb_file_offset");
    }
    JsonAnomalies().Write(w);
    w.EndObject();
}

}  // namespace vantle

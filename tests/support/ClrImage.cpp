/*
 * Builds test images for CLI assemblies as byte strings: little-endian writers, a metadata root
 * with stream headers, a tables stream, a string heap, and a PE32 image holding a CLR header
 * followed by the metadata. Size, offset and count arguments equal to ~0u are computed from the
 * content; any other value is written as given. ManyTypesAssembly combines the pieces: the heap
 * offsets feed the table rows, the rows feed the tables stream, and the streams feed the root and
 * then the image.
 */
#include "support/ClrImage.h"

namespace vantle::test {

// Writes the low 16 bits in little-endian order; 0x1234 becomes "\x34\x12".
std::string U16(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }

std::string MetadataRoot(const std::string& version, const std::vector<StreamSpec>& streams, uint32_t versionLength,
                         uint32_t streamCount) {
    // The version is NUL-terminated and padded to a multiple of 4: "v4.0.30319" takes 11 bytes and
    // is padded to 12.
    std::string padded = version;
    padded += '\0';
    while (padded.size() % 4) padded += '\0';
    std::string headers;
    size_t headersSize = 0;
    // Each stream header is 8 bytes of offset and size, plus the name with its NUL padded to 4:
    // "#~" adds 4 bytes and "#Strings" adds 12.
    for (const StreamSpec& s : streams) headersSize += 8 + ((s.name.size() + 4) & ~size_t{3});
    // Data offsets count from the start of the root: 16 fixed bytes, the padded version, 4 bytes
    // of flags and stream count, then the headers.
    uint32_t next = static_cast<uint32_t>(16 + padded.size() + 4 + headersSize);
    std::string data;
    for (const StreamSpec& s : streams) {
        // A stream with an explicit offset gets only its header; its bytes are not appended and
        // `next` does not move.
        const uint32_t offset = s.offset != ~0u ? s.offset : next;
        headers += U32(offset) + U32(s.size != ~0u ? s.size : static_cast<uint32_t>(s.bytes.size()));
        std::string name = s.name;
        name += '\0';
        while (name.size() % 4) name += '\0';
        headers += name;
        if (s.offset == ~0u) {
            data += s.bytes;
            next += static_cast<uint32_t>(s.bytes.size());
        }
    }
    std::string root = "BSJB" + U16(1) + U16(1) + U32(0) +
                       U32(versionLength != ~0u ? versionLength : static_cast<uint32_t>(padded.size())) + padded + U16(0) +
                       U16(streamCount != ~0u ? streamCount : static_cast<uint32_t>(streams.size()));
    return root + headers + data;
}

std::string TablesStream(uint8_t heapSizes, const std::map<unsigned, uint32_t>& rows, const std::string& tableBytes) {
    uint64_t valid = 0;
    std::string counts;
    // std::map iterates in ascending table number, so the row counts come out in the same order as
    // the bits of `valid`.
    for (const auto& [table, count] : rows) {
        valid |= uint64_t{1} << table;
        counts += U32(count);
    }
    std::string stream = U32(0) + std::string("\x02\x00", 2) + static_cast<char>(heapSizes) + '\x01' +
                         U32(static_cast<uint32_t>(valid)) + U32(static_cast<uint32_t>(valid >> 32)) + U32(0) + U32(0);
    return stream + counts + tableBytes;
}

std::string StringHeap(const std::vector<std::string>& strings, std::vector<uint32_t>& at) {
    // The heap starts with one NUL, so offset 0 is the empty string. For example, {"ab", "c"}
    // gives at = {1, 4} and the heap "\0ab\0c\0", padded to 8 bytes.
    std::string heap(1, '\0');
    at.clear();
    for (const std::string& s : strings) {
        at.push_back(static_cast<uint32_t>(heap.size()));
        heap += s;
        heap += '\0';
    }
    while (heap.size() % 4) heap += '\0';
    return heap;
}

PeBuilder ClrImage(const std::string& metadata, uint32_t flags, uint32_t metadataRva, uint32_t metadataSize) {
    PeBuilder pe = PeBuilder::Pe32();
    // The raw size is the 0x48-byte header plus the metadata, rounded up to 0x200; for example,
    // 0x300 bytes of metadata give 0x400.
    const auto raw = static_cast<uint32_t>((0x48 + metadata.size() + 0x1FF) & ~size_t{0x1FF});
    std::string header = U32(0x48) + U16(2) + U16(5) + U32(metadataRva) +
                         U32(metadataSize != ~0u ? metadataSize : static_cast<uint32_t>(metadata.size())) + U32(flags) +
                         U32(0x06000001);
    header.resize(0x48, '\0');
    pe.AddSection({".text", raw, kCorHeaderRva, raw, 0x400, 0x60000020}, header + metadata);
    // The file ends where the section's raw data ends, at 0x400 plus `raw`.
    pe.Resize(0x400 + raw);
    // Data directory 14 is the CLR runtime header entry of the PE format.
    pe.DataDirectory(14, kCorHeaderRva, 0x48);
    return pe;
}

PeBuilder ManyTypesAssembly(uint32_t count) {
    std::vector<std::string> names = {"<Module>", "bench.dll", "mscorlib", "bench"};
    // The types are spread over these 100 names by i % 100 when the rows are written.
    for (int n = 0; n < 100; ++n) names.push_back("Bench.Space" + std::to_string(n));
    const size_t firstType = names.size();
    for (uint32_t i = 0; i < count; ++i) names.push_back("Type" + std::to_string(i));
    std::vector<uint32_t> at;
    const std::string strings = StringHeap(names, at);
    // A string heap of 64 KiB or more needs 4-byte indexes, which heapSizes bit 1 announces.
    const bool wideStrings = strings.size() >= 0x10000;
    const bool wideCoded = count + 1 >= 0x4000;  // TypeDefOrRef: two tag bits
    auto S = [&](uint32_t v) { return wideStrings ? U32(v) : U16(v); };
    auto C = [&](uint32_t v) { return wideCoded ? U32(v) : U16(v); };
    std::string tables = U16(0) + S(at[1]) + U16(1) + U16(0) + U16(0);  // Module
    tables.reserve(size_t{count} * 20 + 64);
    tables += U32(0) + S(at[0]) + S(0) + C(0) + U16(1) + U16(1);
    for (uint32_t i = 0; i < count; ++i)
        tables += U32(0x00100001) + S(at[firstType + i]) + S(at[4 + i % 100]) + C(0) + U16(1) + U16(1);
    tables += U32(0x8004) + U16(1) + U16(0) + U16(0) + U16(0) + U32(0) + U16(0) + S(at[3]) + S(0);  // Assembly
    tables += U16(4) + U16(0) + U16(0) + U16(0) + U32(0) + U16(1) + S(at[2]) + S(0) + U16(0);  // AssemblyRef
    const std::string metadata = MetadataRoot(
        "v4.0.30319",
        {{"#~", TablesStream(wideStrings ? 1 : 0, {{0x00, 1}, {0x02, count + 1}, {0x20, 1}, {0x23, 1}}, tables)},
         {"#Strings", strings},
         {"#GUID", std::string(16, '\x42')},
         {"#Blob", std::string("\x00\x08\xB7\x7A\x5C\x56\x19\x34\xE0\x89", 10) + std::string(2, '\0')}});
    return ClrImage(metadata);
}

}  // namespace vantle::test

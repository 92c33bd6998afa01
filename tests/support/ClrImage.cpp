#include "support/ClrImage.h"

namespace vantle::test {

std::string U16(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }

std::string MetadataRoot(const std::string& version, const std::vector<StreamSpec>& streams, uint32_t versionLength,
                         uint32_t streamCount) {
    std::string padded = version;
    padded += '\0';
    while (padded.size() % 4) padded += '\0';
    std::string headers;
    size_t headersSize = 0;
    for (const StreamSpec& s : streams) headersSize += 8 + ((s.name.size() + 4) & ~size_t{3});
    uint32_t next = static_cast<uint32_t>(16 + padded.size() + 4 + headersSize);
    std::string data;
    for (const StreamSpec& s : streams) {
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
    for (const auto& [table, count] : rows) {
        valid |= uint64_t{1} << table;
        counts += U32(count);
    }
    std::string stream = U32(0) + std::string("\x02\x00", 2) + static_cast<char>(heapSizes) + '\x01' +
                         U32(static_cast<uint32_t>(valid)) + U32(static_cast<uint32_t>(valid >> 32)) + U32(0) + U32(0);
    return stream + counts + tableBytes;
}

std::string StringHeap(const std::vector<std::string>& strings, std::vector<uint32_t>& at) {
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
    const auto raw = static_cast<uint32_t>((0x48 + metadata.size() + 0x1FF) & ~size_t{0x1FF});
    std::string header = U32(0x48) + U16(2) + U16(5) + U32(metadataRva) +
                         U32(metadataSize != ~0u ? metadataSize : static_cast<uint32_t>(metadata.size())) + U32(flags) +
                         U32(0x06000001);
    header.resize(0x48, '\0');
    pe.AddSection({".text", raw, kCorHeaderRva, raw, 0x400, 0x60000020}, header + metadata);
    pe.Resize(0x400 + raw);
    pe.DataDirectory(14, kCorHeaderRva, 0x48);
    return pe;
}

}  // namespace vantle::test

#pragma once
// .NET images for the tests of the CLR header viewer: metadata put together stream by stream
// (any field can be made wrong), placed in a PE32 image behind a CLR header.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/PeBuilder.h"

namespace vantle::test {

struct StreamSpec {
    std::string name;
    std::string bytes;
    uint32_t offset = ~0u;  // by default right after the one before (the first after the headers)
    uint32_t size = ~0u;    // by default the length of `bytes`
};

// The metadata root ("BSJB", version 1.1, the version string padded to four) and the stream
// headers, then the streams' bytes. `versionLength` and `streamCount` replace the true ones
// when given.
std::string MetadataRoot(const std::string& version, const std::vector<StreamSpec>& streams, uint32_t versionLength = ~0u,
                         uint32_t streamCount = ~0u);

// A #~ stream: the header with `heapSizes` and a Valid bit per table of `rows`, the row counts,
// then `tableBytes` (the rows of every table in table order).
std::string TablesStream(uint8_t heapSizes, const std::map<unsigned, uint32_t>& rows, const std::string& tableBytes);

// A #Strings heap: a zero byte, then each string and its zero; `at` gets the index of each.
std::string StringHeap(const std::vector<std::string>& strings, std::vector<uint32_t>& at);

// Little-endian bytes of a 16-bit and a 32-bit value.
std::string U16(uint32_t v);
std::string U32(uint32_t v);

inline constexpr uint32_t kCorHeaderRva = 0x2000;
inline constexpr uint32_t kMetadataRva = 0x2048;

// A PE32 image whose section .text (RVA 0x2000, file offset 0x400) holds the CLR header and the
// metadata right after it. The header names the metadata's RVA and size (`metadataRva`,
// `metadataSize` replace them when given).
PeBuilder ClrImage(const std::string& metadata, uint32_t flags = 1, uint32_t metadataRva = kMetadataRva,
                   uint32_t metadataSize = ~0u);

// A library of `count` types in 100 namespaces, each with a name of its own, and one reference
// to mscorlib (the benchmarks' assembly: 100,000 types; its #Strings heap needs wide indexes).
PeBuilder ManyTypesAssembly(uint32_t count);

}  // namespace vantle::test

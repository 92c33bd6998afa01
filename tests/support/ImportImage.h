#pragma once
// Import and bound import tables written into a PeBuilder image, for tests, benchmarks and
// screenshots.

#include <cstdint>
#include <string>
#include <vector>

#include "support/PeBuilder.h"

namespace vantle::test {

struct ImportedFunction {
    std::string name;      // imported by name when not empty
    uint16_t hint = 0;
    uint16_t ordinal = 0;  // imported by ordinal when the name is empty
};

struct ImportedDll {
    ImportedDll(std::string dllName, std::vector<ImportedFunction> imported, uint32_t stamp = 0, uint32_t chain = 0)
        : name(std::move(dllName)), functions(std::move(imported)), timeDateStamp(stamp), forwarderChain(chain) {}

    std::string name;
    std::vector<ImportedFunction> functions;
    uint32_t timeDateStamp = 0;
    uint32_t forwarderChain = 0;
    bool withOriginalFirstThunk = true;  // an import lookup table besides the address table
    // When not empty, the address table holds these (as the loader's binding leaves it)
    // instead of the same entries as the lookup table.
    std::vector<uint64_t> boundAddresses;
};

// Where AddImportSection put each part, as RVAs (file offset = RVA - section RVA + raw offset).
struct ImportLayout {
    uint32_t descriptors = 0;
    std::vector<uint32_t> lookupTables;   // 0 for a DLL without one
    std::vector<uint32_t> addressTables;
    std::vector<std::vector<uint32_t>> hintNames;  // per DLL and function; 0 for an ordinal
    std::vector<uint32_t> dllNames;
    uint32_t size = 0;                    // bytes from the section's start to the end of the data
};

// Appends a section ".idata" at `rva` whose data (at file offset `raw`) holds the descriptors and
// their zero terminator, each DLL's lookup and address tables (4-byte entries in a PE32 image,
// 8-byte in a PE32+), the hint/name entries and the DLL names; points data directory entry 1 at
// the descriptors with Size covering them and the terminator.
ImportLayout AddImportSection(PeBuilder& pe, const std::vector<ImportedDll>& dlls, uint32_t rva, uint32_t raw);

struct BoundForwarder {
    std::string name;
    uint32_t timeDateStamp = 0;
};

struct BoundDll {
    std::string name;
    uint32_t timeDateStamp = 0;
    std::vector<BoundForwarder> forwarders;
};

// Writes a bound import table at file offset `at` (an address in the headers, where RVA and
// file offset agree): each descriptor followed by its forwarder records, the end record, then
// the names; points data directory entry 11 at it. Returns the table's size.
uint32_t AddBoundImports(PeBuilder& pe, const std::vector<BoundDll>& dlls, uint32_t at);

// `count` functions named "Function000000", "Function000001", ... with hints 0, 1, ...
std::vector<ImportedFunction> NumberedFunctions(size_t count);

// A PE32 image (PE32+ when `is64`) whose one descriptor imports `count` numbered functions by
// name, with both arrays, in a section placed after `emptySections` sections without file data
// (0x200 bytes apart in memory, SectionAlignment 0x200).
std::vector<uint8_t> ManyImportsImage(size_t count, unsigned emptySections = 0, bool is64 = false);

}  // namespace vantle::test

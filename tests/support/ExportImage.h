#pragma once
// Export directories and delay-load import tables written into a PeBuilder image, for tests,
// benchmarks and screenshots.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/ImportImage.h"
#include "support/PeBuilder.h"

namespace vantle::test {

// One entry of the export address table.
struct ExportedEntry {
    uint32_t rva = 0;       // 0: an unused ordinal (ignored when `forwarder` is given)
    std::string forwarder;  // "DLL.Function": the entry points at this text inside the directory
};

struct ExportSpec {
    std::string dllName = "sample.dll";
    uint32_t base = 1;
    uint32_t timeDateStamp = 0;
    uint16_t majorVersion = 0;
    uint16_t minorVersion = 0;
    std::vector<ExportedEntry> entries;
    // The name table in its order: each name and the index of its entry in the address table.
    std::vector<std::pair<std::string, uint16_t>> names;
};

// Where AddExportSection put each part, as RVAs (file offset = RVA - section RVA + raw offset).
struct ExportLayout {
    uint32_t directory = 0;
    uint32_t functions = 0;
    uint32_t names = 0;
    uint32_t ordinals = 0;
    uint32_t dllName = 0;
    std::vector<uint32_t> nameRvas;
    std::vector<uint32_t> entryRvas;  // what each address table entry holds
    uint32_t size = 0;                // the directory's Size: up to the end of the forwarder texts
    uint32_t raw = 0;                 // the section's file offset
    uint32_t Raw(uint32_t rva) const { return rva - directory + raw; }
};

// Appends a section ".edata" at `rva` whose data (at file offset `raw`) holds the directory, the
// address, name and ordinal tables, the DLL name, the function names and the forwarder texts;
// points data directory entry 0 at it, Size covering all of it.
ExportLayout AddExportSection(PeBuilder& pe, const ExportSpec& spec, uint32_t rva, uint32_t raw);

// A DLL (PE32, or PE32+ when `is64`) exporting `count` functions "Function000000", ... by name,
// one row each.
std::vector<uint8_t> ManyExportsImage(size_t count, bool is64 = false);

struct DelayDll {
    std::string name;
    std::vector<ImportedFunction> functions;
    uint32_t timeDateStamp = 0;
    bool holdsVas = false;  // the old form: Attributes 0, every address a VA
};

struct DelayLayout {
    uint32_t descriptors = 0;
    std::vector<uint32_t> nameTables;
    std::vector<uint32_t> addressTables;
    std::vector<uint32_t> moduleHandles;
    std::vector<std::vector<uint32_t>> hintNames;  // per DLL and function; 0 for an ordinal
    std::vector<uint32_t> dllNames;
    uint32_t size = 0;
};

// Appends a section ".didat" at `rva` (data at file offset `raw`) holding the delay-load
// descriptors and their zero terminator, each DLL's name and address tables, module handle,
// hint/name entries and DLL name; points data directory entry 13 at the descriptors.
DelayLayout AddDelayImportSection(PeBuilder& pe, const std::vector<DelayDll>& dlls, uint32_t rva, uint32_t raw);

}  // namespace vantle::test

namespace vantle::test {

// A DLL with code at RVA 0x1000 (file offset 0x400) and this export directory at RVA 0x2000
// (file offset 0x600), the same in both layouts: "sample.dll", Base 5, stamp 5F3A1C2B, version
// 1.2; entries 0x1010, 0 (unused), 0x1020 (no name), and one forwarded to
// "NTDLL.RtlAllocateHeap"; the names "Alpha" and "AlphaAlias" (both entry 0), "HeapAlloc"
// (entry 3) and "Zeta" (ordinal index 9, beyond the table).
ExportSpec SampleExportSpec();
PeBuilder SampleExportImage(bool is64);

// An image with code at RVA 0x1000 and delay-load imports at RVA 0x3000 (file offset 0x800):
// "USER32.dll" (MessageBoxA hint 0x0215, ordinal 0x0010) and, in the old form holding virtual
// addresses, "OLDDLL.dll" (OldFunction hint 7).
PeBuilder SampleDelayImage(bool is64, DelayLayout* layout = nullptr);

}  // namespace vantle::test

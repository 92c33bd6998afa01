/*
 * Writes import tables into a PeBuilder image. AddImportSection lays out an import directory in
 * its own section in two passes, first assigning every part an RVA, then writing it.
 * AddBoundImports writes a bound import directory at a given offset. NumberedFunctions and
 * ManyImportsImage generate large inputs, with optional empty sections before the imports.
 */
#include "support/ImportImage.h"

#include <cstdio>

namespace vantle::test {

namespace {

uint32_t AlignTo(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

}  // namespace

ImportLayout AddImportSection(PeBuilder& pe, const std::vector<ImportedDll>& dlls, uint32_t rva, uint32_t raw) {
    const uint32_t width = pe.Is64() ? 8 : 4;
    ImportLayout layout;
    layout.descriptors = rva;
    // Descriptors are 20 bytes each, plus a zero descriptor as terminator.
    uint32_t next = rva + static_cast<uint32_t>(dlls.size() + 1) * 20;
    // Tables first, then hint/name entries, then the DLL names.
    for (const ImportedDll& dll : dlls) {
        const auto entries = static_cast<uint32_t>(dll.functions.size() + 1) * width;
        // Without OriginalFirstThunk, the descriptor's lookup field is 0 and no lookup table is
        // reserved; only the address table remains.
        layout.lookupTables.push_back(dll.withOriginalFirstThunk ? next : 0);
        if (dll.withOriginalFirstThunk) next += entries;
        layout.addressTables.push_back(next);
        next += entries;
    }
    for (const ImportedDll& dll : dlls) {
        std::vector<uint32_t> hintNames;
        for (const ImportedFunction& f : dll.functions) {
            if (f.name.empty()) {
                hintNames.push_back(0);
                continue;
            }
            hintNames.push_back(next);
            next = AlignTo(next + 2 + static_cast<uint32_t>(f.name.size()) + 1, 2);
        }
        layout.hintNames.push_back(std::move(hintNames));
    }
    for (const ImportedDll& dll : dlls) {
        layout.dllNames.push_back(next);
        next += static_cast<uint32_t>(dll.name.size()) + 1;
    }
    layout.size = next - rva;

    const uint32_t rawSize = AlignTo(layout.size, 0x200);
    pe.Resize(std::max<size_t>(pe.Size(), size_t{raw} + rawSize));
    auto at = [&](uint32_t r) { return r - rva + raw; };
    for (size_t i = 0; i < dlls.size(); ++i) {
        const ImportedDll& dll = dlls[i];
        const uint32_t d = at(rva + static_cast<uint32_t>(i) * 20);
        pe.Set32(d, layout.lookupTables[i]).Set32(d + 4, dll.timeDateStamp).Set32(d + 8, dll.forwarderChain);
        pe.Set32(d + 12, layout.dllNames[i]).Set32(d + 16, layout.addressTables[i]);
        for (size_t k = 0; k < dll.functions.size(); ++k) {
            const ImportedFunction& f = dll.functions[k];
            uint64_t entry = f.name.empty() ? (pe.Is64() ? (uint64_t{1} << 63) : (uint64_t{1} << 31)) | f.ordinal
                                            : layout.hintNames[i][k];
            const auto slot = static_cast<uint32_t>(k) * width;
            // A given bound address replaces the value in the address table only. Functions beyond
            // boundAddresses get the same value as in the lookup table.
            uint64_t bound = k < dll.boundAddresses.size() ? dll.boundAddresses[k] : entry;
            if (pe.Is64()) {
                if (layout.lookupTables[i] != 0) pe.Set64(at(layout.lookupTables[i] + slot), entry);
                pe.Set64(at(layout.addressTables[i] + slot), bound);
            } else {
                if (layout.lookupTables[i] != 0) pe.Set32(at(layout.lookupTables[i] + slot), static_cast<uint32_t>(entry));
                pe.Set32(at(layout.addressTables[i] + slot), static_cast<uint32_t>(bound));
            }
            if (!f.name.empty()) pe.Set16(at(layout.hintNames[i][k]), f.hint).SetBytes(at(layout.hintNames[i][k]) + 2, f.name);
        }
        pe.SetBytes(at(layout.dllNames[i]), dll.name);
    }
    pe.AddSection({".idata", layout.size, rva, rawSize, raw, 0xC0000040});
    // Entry 1 covers only the descriptors and their terminator.
    pe.DataDirectory(1, rva, static_cast<uint32_t>(dlls.size() + 1) * 20);
    return layout;
}

uint32_t AddBoundImports(PeBuilder& pe, const std::vector<BoundDll>& dlls, uint32_t at) {
    // There is one 8-byte record per DLL and one per forwarder, plus a zero record at the end. The
    // names start right after the records, at offsets relative to `at`.
    size_t records = 1;
    for (const BoundDll& dll : dlls) records += 1 + dll.forwarders.size();
    // For example, one DLL with two forwarders gives 4 records, so the names start at offset 32.
    auto name = static_cast<uint32_t>(records * 8);
    uint32_t record = at;
    auto put = [&](uint32_t stamp, const std::string& text, size_t last) {
        // The name offset and the forwarder count are cut to 16 bits, the width of their fields in
        // the record.
        pe.Set32(record, stamp).Set16(record + 4, static_cast<uint16_t>(name)).Set16(record + 6, static_cast<uint16_t>(last));
        pe.SetBytes(at + name, text).Set8(at + name + static_cast<uint32_t>(text.size()), 0);
        name += static_cast<uint32_t>(text.size()) + 1;
        record += 8;
    };
    for (const BoundDll& dll : dlls) {
        put(dll.timeDateStamp, dll.name, dll.forwarders.size());
        for (const BoundForwarder& f : dll.forwarders) put(f.timeDateStamp, f.name, 0);
    }
    pe.Set32(record, 0).Set32(record + 4, 0);
    // `at` is used both as the file offset written to and as the directory's address, so it must
    // lie where the two coincide. The size, also returned, runs to the end of the last name.
    pe.DataDirectory(11, at, name);
    return name;
}

std::vector<ImportedFunction> NumberedFunctions(size_t count) {
    std::vector<ImportedFunction> functions;
    functions.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Function%06zu", i);
        // The hint is i cut to 16 bits; the ordinal is 0 and unused, because every function has a
        // name.
        functions.push_back({name, static_cast<uint16_t>(i), 0});
    }
    return functions;
}

std::vector<uint8_t> ManyImportsImage(size_t count, unsigned emptySections, bool is64) {
    PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
    // An alignment of 0x200 lets the empty sections sit 0x200 apart in RVA.
    pe.SectionAlignment(0x200);
    // The section table must hold every empty section and .idata, and SizeOfHeaders is rounded
    // past its end.
    const uint32_t tableEnd = pe.SectionTableOffset() + 40 * (emptySections + 1);
    const uint32_t firstRaw = AlignTo(tableEnd, 0x200);
    pe.Nt32(0x54, firstRaw);  // SizeOfHeaders
    uint32_t rva = 0x1000;
    for (unsigned i = 0; i < emptySections; ++i, rva += 0x200) {
        char name[16];
        std::snprintf(name, sizeof name, ".e%05u", i % 100000);
        // The empty sections have no raw data: both their raw size and their file offset are 0.
        pe.AddSection({name, 0x200, rva, 0, 0, 0x40000040});
    }
    // The imports start in the file right after the headers, at the RVA that follows the last
    // empty section.
    AddImportSection(pe, {{"KERNEL32.dll", NumberedFunctions(count)}}, rva, firstRaw);
    return pe.Bytes();
}

}  // namespace vantle::test

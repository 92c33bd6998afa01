/*
 * Writes export and delay-load import directories into a PeBuilder image. Each Add function works
 * in two passes. The first gives every part an RVA in order, fixed-size tables first and
 * variable-length strings last, and records it in the returned layout. The second grows the file,
 * writes each part at its file offset, then appends the section and sets the data directory entry.
 * The Sample functions fix inputs for tests; ManyExportsImage builds a large name table.
 */
#include "support/ExportImage.h"

#include <algorithm>
#include <cstdio>

namespace vantle::test {

namespace {

// Rounds up to a multiple of `alignment`: 0x2043 aligned to 4 gives 0x2044.
uint32_t AlignTo(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

uint32_t Length(const std::string& text) { return static_cast<uint32_t>(text.size()); }

}  // namespace

ExportLayout AddExportSection(PeBuilder& pe, const ExportSpec& spec, uint32_t rva, uint32_t raw) {
    ExportLayout layout;
    layout.directory = rva;
    layout.raw = raw;
    // The directory takes 40 bytes, so the address table follows it directly. The name table comes
    // next at 4 bytes per name, then the ordinal table at 2 bytes per name.
    layout.functions = rva + 40;
    layout.names = layout.functions + 4 * static_cast<uint32_t>(spec.entries.size());
    layout.ordinals = layout.names + 4 * static_cast<uint32_t>(spec.names.size());
    // The ordinal table may end on a 2-byte boundary, so the DLL name is moved up to the next
    // multiple of 4.
    layout.dllName = AlignTo(layout.ordinals + 2 * static_cast<uint32_t>(spec.names.size()), 4);
    uint32_t next = layout.dllName + Length(spec.dllName) + 1;
    // Function names follow the DLL name in name-table order, each taking its length plus one byte
    // for the terminating zero.
    for (const auto& name : spec.names) {
        layout.nameRvas.push_back(next);
        next += Length(name.first) + 1;
    }
    // A forwarded entry points at its text, which is placed after the names inside the directory.
    // Any other entry keeps its given RVA, including 0 for an unused slot.
    for (const ExportedEntry& e : spec.entries) {
        if (e.forwarder.empty()) {
            layout.entryRvas.push_back(e.rva);
        } else {
            layout.entryRvas.push_back(next);
            next += Length(e.forwarder) + 1;
        }
    }
    // Size runs up to the end of the last forwarder text, so every forwarder RVA falls inside the
    // directory's range.
    layout.size = next - rva;

    const uint32_t rawSize = AlignTo(layout.size, 0x200);
    // The file is only ever grown here, never shrunk.
    pe.Resize(std::max<size_t>(pe.Size(), size_t{raw} + rawSize));
    // d is the directory's file offset, which equals `raw` because the directory starts the
    // section. The field at offset 0 is not written.
    const uint32_t d = layout.Raw(rva);
    pe.Set32(d + 0x04, spec.timeDateStamp).Set16(d + 0x08, spec.majorVersion).Set16(d + 0x0A, spec.minorVersion);
    pe.Set32(d + 0x0C, layout.dllName).Set32(d + 0x10, spec.base);
    pe.Set32(d + 0x14, static_cast<uint32_t>(spec.entries.size())).Set32(d + 0x18, static_cast<uint32_t>(spec.names.size()));
    pe.Set32(d + 0x1C, layout.functions).Set32(d + 0x20, layout.names).Set32(d + 0x24, layout.ordinals);
    pe.SetBytes(layout.Raw(layout.dllName), spec.dllName);
    for (size_t i = 0; i < spec.entries.size(); ++i) {
        pe.Set32(layout.Raw(layout.functions) + 4 * static_cast<uint32_t>(i), layout.entryRvas[i]);
        if (!spec.entries[i].forwarder.empty()) pe.SetBytes(layout.Raw(layout.entryRvas[i]), spec.entries[i].forwarder);
    }
    for (size_t n = 0; n < spec.names.size(); ++n) {
        pe.Set32(layout.Raw(layout.names) + 4 * static_cast<uint32_t>(n), layout.nameRvas[n]);
        // The ordinal table holds the index into the address table as given, not a Base-biased
        // value, so an index may lie beyond the table, as "Zeta" does.
        pe.Set16(layout.Raw(layout.ordinals) + 2 * static_cast<uint32_t>(n), spec.names[n].second);
        pe.SetBytes(layout.Raw(layout.nameRvas[n]), spec.names[n].first);
    }
    // The virtual size is the exact directory size; only the raw size is rounded to 0x200.
    pe.AddSection({".edata", layout.size, rva, rawSize, raw, 0x40000040});
    pe.DataDirectory(0, rva, layout.size);
    return layout;
}

std::vector<uint8_t> ManyExportsImage(size_t count, bool is64) {
    PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
    pe.FileCharacteristics(is64 ? 0x2022 : 0x2102);  // a DLL
    pe.AddSection({".text", 0x1000, 0x1000, 0x1000, 0x400, 0x60000020});
    ExportSpec spec;
    spec.dllName = "many.dll";
    // An ordinal is 16 bits: beyond 65536 entries, the names point to the entries again from the
    // first, so there is one row per name.
    const size_t entries = std::min<size_t>(count, 0x10000);
    spec.entries.reserve(entries);
    // The entries point to 256 distinct addresses, 16 bytes apart within .text, and this pattern
    // repeats.
    for (size_t i = 0; i < entries; ++i) spec.entries.push_back({0x1000 + static_cast<uint32_t>(i % 0x100) * 16, {}});
    spec.names.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        char name[32];
        // With six zero-padded digits the names sort in the order they are added, for up to
        // 1,000,000 names.
        std::snprintf(name, sizeof name, "Function%06zu", i);
        spec.names.emplace_back(name, static_cast<uint16_t>(i));
    }
    // The section goes at file offset 0x1400, right after the 0x1000 raw bytes of .text, which
    // start at 0x400.
    AddExportSection(pe, spec, 0x2000, 0x1400);
    return pe.Bytes();
}

DelayLayout AddDelayImportSection(PeBuilder& pe, const std::vector<DelayDll>& dlls, uint32_t rva, uint32_t raw) {
    // Table slots are 8 bytes in PE32+ and 4 bytes in PE32. The image base is used only to bias
    // the addresses of old-form descriptors.
    const uint32_t width = pe.Is64() ? 8 : 4;
    const uint64_t imageBase = pe.Is64() ? 0x0000000140000000ull : 0x00400000ull;
    DelayLayout layout;
    layout.descriptors = rva;
    // Descriptors are 32 bytes each, plus one zero descriptor as terminator; with two DLLs the
    // first table starts at rva + 96.
    uint32_t next = rva + static_cast<uint32_t>(dlls.size() + 1) * 32;
    for (const DelayDll& dll : dlls) {
        // Each DLL gets a name table and an address table, each with one slot per function plus a
        // zero slot, then 8 bytes for its module handle.
        const auto entries = static_cast<uint32_t>(dll.functions.size() + 1) * width;
        layout.nameTables.push_back(next);
        next += entries;
        layout.addressTables.push_back(next);
        next += entries;
        layout.moduleHandles.push_back(next);
        next += 8;
    }
    for (const DelayDll& dll : dlls) {
        std::vector<uint32_t> hintNames;
        for (const ImportedFunction& f : dll.functions) {
            if (f.name.empty()) {
                hintNames.push_back(0);
                continue;
            }
            hintNames.push_back(next);
            // A hint/name entry is a 2-byte hint, the name and its zero, padded to an even
            // address: "MessageBoxA" takes 2 + 11 + 1 = 14 bytes.
            next = AlignTo(next + 2 + Length(f.name) + 1, 2);
        }
        layout.hintNames.push_back(std::move(hintNames));
    }
    for (const DelayDll& dll : dlls) {
        layout.dllNames.push_back(next);
        next += Length(dll.name) + 1;
    }
    layout.size = next - rva;

    const uint32_t rawSize = AlignTo(layout.size, 0x200);
    pe.Resize(std::max<size_t>(pe.Size(), size_t{raw} + rawSize));
    auto at = [&](uint32_t r) { return r - rva + raw; };
    for (size_t i = 0; i < dlls.size(); ++i) {
        const DelayDll& dll = dlls[i];
        // The old form holds virtual addresses: 32 bits of them in the descriptor.
        const uint64_t bias = dll.holdsVas ? imageBase : 0;
        auto address = [&](uint32_t r) { return static_cast<uint32_t>(r + bias); };
        const uint32_t d = at(rva + static_cast<uint32_t>(i) * 32);
        // Attributes is 1 for the RVA form and 0 for the VA form; the words at offsets 20 and 24
        // are not written.
        pe.Set32(d, dll.holdsVas ? 0 : 1).Set32(d + 4, address(layout.dllNames[i]));
        pe.Set32(d + 8, address(layout.moduleHandles[i])).Set32(d + 12, address(layout.addressTables[i]));
        pe.Set32(d + 16, address(layout.nameTables[i])).Set32(d + 28, dll.timeDateStamp);
        for (size_t k = 0; k < dll.functions.size(); ++k) {
            const ImportedFunction& f = dll.functions[k];
            // An unnamed function is imported by ordinal: the slot's top bit is set and the
            // ordinal sits in the low bits. A named function's slot holds its hint/name RVA, plus
            // the image base in the VA form.
            const uint64_t entry = f.name.empty() ? (pe.Is64() ? (uint64_t{1} << 63) : (uint64_t{1} << 31)) | f.ordinal
                                                  : layout.hintNames[i][k] + bias;
            const auto slot = static_cast<uint32_t>(k) * width;
            if (pe.Is64()) pe.Set64(at(layout.nameTables[i] + slot), entry);
            else pe.Set32(at(layout.nameTables[i] + slot), static_cast<uint32_t>(entry));
            // The address table points at the loading code until the first call.
            if (pe.Is64()) pe.Set64(at(layout.addressTables[i] + slot), imageBase + 0x1000 + 16 * k);
            else pe.Set32(at(layout.addressTables[i] + slot), static_cast<uint32_t>(imageBase + 0x1000 + 16 * k));
            if (!f.name.empty()) pe.Set16(at(layout.hintNames[i][k]), f.hint).SetBytes(at(layout.hintNames[i][k]) + 2, f.name);
        }
        pe.SetBytes(at(layout.dllNames[i]), dll.name);
    }
    pe.AddSection({".didat", layout.size, rva, rawSize, raw, 0xC0000040});
    // The directory entry covers only the descriptors and their terminator, not the whole section.
    pe.DataDirectory(13, rva, static_cast<uint32_t>(dlls.size() + 1) * 32);
    return layout;
}

}  // namespace vantle::test

namespace vantle::test {

ExportSpec SampleExportSpec() {
    ExportSpec spec;
    spec.base = 5;
    spec.timeDateStamp = 0x5F3A1C2B;
    spec.majorVersion = 1;
    spec.minorVersion = 2;
    spec.entries = {{0x1010, {}}, {0, {}}, {0x1020, {}}, {0, "NTDLL.RtlAllocateHeap"}};
    spec.names = {{"Alpha", 0}, {"AlphaAlias", 0}, {"HeapAlloc", 3}, {"Zeta", 9}};
    return spec;
}

PeBuilder SampleExportImage(bool is64) {
    PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
    pe.FileCharacteristics(is64 ? 0x2022 : 0x2102);
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020});
    AddExportSection(pe, SampleExportSpec(), 0x2000, 0x600);
    return pe;
}

PeBuilder SampleDelayImage(bool is64, DelayLayout* layout) {
    PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020});
    std::vector<DelayDll> dlls = {
        {"USER32.dll", {{"MessageBoxA", 0x0215, 0}, {"", 0, 0x10}}, 0},
        {"OLDDLL.dll", {{"OldFunction", 7, 0}}, 0, true},
    };
    DelayLayout l = AddDelayImportSection(pe, dlls, 0x3000, 0x800);
    // The layout is copied out only when the caller passes a pointer.
    if (layout) *layout = l;
    return pe;
}

}  // namespace vantle::test

#pragma once
// Images with a debug directory for the tests of the debug directory viewer: a section .rdata at
// RVA 0x2000 (file offset 0x400) holding the directory's entries, each followed in the file by
// its data.

#include <cstdint>
#include <string>
#include <vector>

#include "support/PeBuilder.h"

namespace vantle::test {

struct DebugEntrySpec {
    uint32_t type = 2;
    std::string data;       // the entry's debug data (SizeOfData is its length)
    uint32_t timeDateStamp = 0x5F3A1C2B;
};

// A CodeView record of the "RSDS" form: signature, GUID, age 1, then the zero-terminated path.
inline std::string CodeViewRecord(const std::string& path) {
    std::string record = "RSDS";
    for (int i = 0; i < 16; ++i) record += static_cast<char>(0x10 + i);
    record += std::string("\x01\x00\x00\x00", 4);
    record += path;
    record += '\0';
    return record;
}

inline constexpr uint32_t kDebugDirectoryRaw = 0x400;
inline constexpr uint32_t kDebugDataRaw = 0x500;

// The entries at file offset 0x400 (RVA 0x2000); their data one after another from 0x500. The
// data directory names `directorySize` bytes, by default all entries.
inline PeBuilder DebugImage(bool is64, const std::vector<DebugEntrySpec>& entries, uint32_t directorySize = ~0u) {
    PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
    pe.AddSection({".rdata", 0x1000, 0x2000, 0x1000, kDebugDirectoryRaw, 0x40000040});
    uint32_t data = kDebugDataRaw;
    for (size_t i = 0; i < entries.size(); ++i) {
        uint32_t at = kDebugDirectoryRaw + 28 * static_cast<uint32_t>(i);
        const DebugEntrySpec& e = entries[i];
        pe.Set32(at + 0x04, e.timeDateStamp);
        pe.Set32(at + 0x0C, e.type);
        pe.Set32(at + 0x10, static_cast<uint32_t>(e.data.size()));
        pe.Set32(at + 0x14, 0x2000 + data - kDebugDirectoryRaw);
        pe.Set32(at + 0x18, data);
        pe.SetBytes(data, e.data);
        data += static_cast<uint32_t>(e.data.size());
    }
    if (directorySize == ~0u) directorySize = 28 * static_cast<uint32_t>(entries.size());
    pe.DataDirectory(6, 0x2000, directorySize);
    pe.Resize(0x1400);
    return pe;
}

}  // namespace vantle::test

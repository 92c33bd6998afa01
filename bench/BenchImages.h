#pragma once
// PE images for the benchmarks, written field by field with nothing but the standard library
// and POSIX, so the benchmarks need neither the test support library nor committed binaries.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace vantle::bench {

struct Section {
    std::string name;
    uint32_t virtualSize, virtualAddress, sizeOfRawData, pointerToRawData, characteristics;
};

inline void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    for (size_t i = 0; i < 2; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The headers of a PE32 or PE32+ image with e_lfanew 0x80 and its section table; the file is
// then extended (sparsely) to `fileSize` bytes.
inline void WriteImage(const std::string& path, bool is64, const std::vector<Section>& sections, uint64_t fileSize) {
    const uint32_t lfanew = 0x80;
    const uint32_t optionalSize = is64 ? 0xF0 : 0xE0;
    const uint32_t table = lfanew + 0x18 + optionalSize;
    std::vector<uint8_t> b(table + 40 * sections.size(), 0);
    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, 0x3C, lfanew);
    b[lfanew] = 'P';
    b[lfanew + 1] = 'E';
    Put16(b, lfanew + 0x04, is64 ? 0x8664 : 0x014C);
    Put16(b, lfanew + 0x06, static_cast<uint16_t>(sections.size()));
    Put16(b, lfanew + 0x14, static_cast<uint16_t>(optionalSize));
    Put16(b, lfanew + 0x16, is64 ? 0x2022 : 0x0102);
    Put16(b, lfanew + 0x18, is64 ? 0x020B : 0x010B);
    if (is64) Put32(b, lfanew + 0x34, 0x00000001);  // ImageBase 0x180000000
    else Put32(b, lfanew + 0x34, 0x00400000);
    Put32(b, lfanew + 0x38, 0x1000);  // SectionAlignment
    Put32(b, lfanew + 0x3C, 0x200);   // FileAlignment
    Put16(b, lfanew + 0x5C, is64 ? 3 : 2);
    Put32(b, lfanew + (is64 ? 0x84 : 0x74), 16);
    for (size_t i = 0; i < sections.size(); ++i) {
        const Section& s = sections[i];
        size_t at = table + 40 * i;
        for (size_t k = 0; k < 8 && k < s.name.size(); ++k) b[at + k] = static_cast<uint8_t>(s.name[k]);
        Put32(b, at + 0x08, s.virtualSize);
        Put32(b, at + 0x0C, s.virtualAddress);
        Put32(b, at + 0x10, s.sizeOfRawData);
        Put32(b, at + 0x14, s.pointerToRawData);
        Put32(b, at + 0x24, s.characteristics);
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    bool ok = ::write(fd, b.data(), b.size()) == static_cast<ssize_t>(b.size()) &&
              ::ftruncate(fd, static_cast<off_t>(fileSize)) == 0;
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot write " + path);
}

// Sections one after another in memory and in the file, `rawSize` bytes of file data each,
// the first at `firstRaw`. Sets `dataEnd` to the end of the last one's data.
inline std::vector<Section> Consecutive(size_t count, uint32_t rawSize, uint32_t firstRaw, uint64_t* dataEnd) {
    static const char* const kNames[] = {".text", ".rdata", ".data", ".pdata", ".rsrc", ".reloc"};
    static const uint32_t kFlags[] = {0x60000020, 0x40000040, 0xC0000040, 0x40000040, 0x40000040, 0x42000040};
    std::vector<Section> sections;
    sections.reserve(count);
    uint32_t raw = firstRaw;
    for (size_t i = 0; i < count; ++i) {
        std::string name = count <= 6 ? kNames[i] : "s" + std::to_string(i);
        sections.push_back({name, rawSize - 0x10, static_cast<uint32_t>(0x1000 * (i + 1)), rawSize, raw,
                            kFlags[i % 6]});
        raw += rawSize;
    }
    *dataEnd = raw;
    return sections;
}

// A PE32 with `count` sections in ascending order, 0x200 bytes of data each (sparse).
inline void WriteManySections32(const std::string& path, size_t count) {
    uint64_t end = 0;
    uint32_t tableEnd = 0x178 + 40 * static_cast<uint32_t>(count);
    std::vector<Section> sections = Consecutive(count, 0x200, (tableEnd + 0x1FF) & ~0x1FFu, &end);
    WriteImage(path, false, sections, end);
}

// A typical small PE32+ DLL of 12 KiB: headers in the first 0x400 bytes and six sections.
inline void WriteTypicalDll(const std::string& path) {
    static const char* const kNames[] = {".text", ".rdata", ".data", ".pdata", ".rsrc", ".reloc"};
    static const uint32_t kFlags[] = {0x60000020, 0x40000040, 0xC0000040, 0x40000040, 0x40000040, 0x42000040};
    static const uint32_t kRaw[] = {0x1400, 0x800, 0x400, 0x200, 0x600, 0x400};
    std::vector<Section> sections;
    uint32_t raw = 0x400;
    for (size_t i = 0; i < 6; ++i) {
        sections.push_back({kNames[i], kRaw[i] - 0x10, static_cast<uint32_t>(0x1000 * (i + 1)), kRaw[i], raw, kFlags[i]});
        raw += kRaw[i];
    }
    WriteImage(path, true, sections, raw);
}

}  // namespace vantle::bench

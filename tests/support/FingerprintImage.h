#pragma once
// Images for the fingerprint tests (Rich headers, sections, overlays) and what the reference
// PE library of Python (pefile) says about a file, to compare the fingerprint with.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/PeBuilder.h"

namespace vantle::test {

struct RichTool {
    uint16_t productId = 0;
    uint16_t build = 0;
    uint32_t count = 0;
};

// Writes a Rich header at `at` (after the DOS stub, before e_lfanew): the start mark, the
// padding, the tools and, unless `withEndMark` is false, the end mark and the key. The key is
// the header's checksum unless `key` is given. Returns the key.
uint32_t AddRichHeader(PeBuilder& pe, const std::vector<RichTool>& tools, uint32_t at = 0x80,
                       bool withEndMark = true, std::optional<uint32_t> key = std::nullopt);

struct PefileSection {
    std::string md5;
    std::string sha256;
    double entropy = 0;
};

struct PefileFacts {
    bool ran = false;  // false: the interpreter or the module is missing, or it failed
    std::string error;
    std::string imphash;
    uint32_t checksum = 0;  // generate_checksum()
    std::string richHash;   // get_rich_header_hash()
    std::vector<PefileSection> sections;
    std::optional<uint64_t> overlayOffset;
};

// Runs the system's Python 3 with pefile on the file at `path`.
PefileFacts RunPefile(const std::string& path);

}  // namespace vantle::test

namespace vantle::test {

// Writes a PE32 image of `size` bytes (at least 64 KiB) to `path`, a piece at a time: headers
// with a Rich header, one section ".data" of pseudo-random bytes filling all but the last
// 64 KiB, which are an overlay. The benchmarks time `hashes` and `signature` on large ones; the
// tests run the commands on a small one.
bool WriteHashImage(const std::string& path, uint64_t size);

}  // namespace vantle::test

/*
 * Supports the fingerprint tests. AddRichHeader writes a Rich header keyed by its computed
 * checksum. RunPefile runs Python's pefile on a file and parses the facts it prints.
 * WriteHashImage streams a large image to disk: a Rich header, one section and an overlay.
 */
#include "support/FingerprintImage.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>

#include "support/RunProcess.h"

namespace vantle::test {

uint32_t AddRichHeader(PeBuilder& pe, const std::vector<RichTool>& tools, uint32_t at, bool withEndMark,
                       std::optional<uint32_t> key) {
    // The checksum: the start offset, each byte before it but e_lfanew rotated by its offset,
    // each tool's id rotated by its count.
    uint32_t checksum = at;
    const std::vector<uint8_t>& bytes = pe.Bytes();
    for (uint32_t i = 0; i < at; ++i) {
        // The four bytes of e_lfanew are left out, so the key does not depend on that field's
        // value.
        if (i >= 0x3C && i < 0x40) continue;
        // Bytes past the image's current end count as zero.
        uint8_t b = i < bytes.size() ? bytes[i] : 0;
        checksum += std::rotl(uint32_t{b}, static_cast<int>(i % 32));
    }
    for (const RichTool& t : tools)
        checksum += std::rotl(uint32_t{t.productId} << 16 | t.build, static_cast<int>(t.count % 32));
    // A given key replaces the checksum, so a test can write a header whose key does not match.
    const uint32_t k = key.value_or(checksum);
    pe.Set32(at, 0x536E6144 ^ k);
    // These three padding words are equal to the key, so they decode to zero.
    pe.Set32(at + 4, k).Set32(at + 8, k).Set32(at + 12, k);
    uint32_t p = at + 16;
    for (const RichTool& t : tools) {
        pe.Set32(p, (uint32_t{t.productId} << 16 | t.build) ^ k);
        pe.Set32(p + 4, t.count ^ k);
        p += 8;
    }
    // Without the end mark, the words after the tools keep whatever they held before.
    if (withEndMark) pe.Set32(p, 0x68636952).Set32(p + 4, k);
    return k;
}

PefileFacts RunPefile(const std::string& path) {
    static const char kScript[] = R"(
import sys
import pefile
pe = pefile.PE(sys.argv[1])
print("imphash", pe.get_imphash() or "-")
print("checksum", pe.generate_checksum())
print("rich", pe.get_rich_header_hash() or "-")
for s in pe.sections:
    print("section", s.get_hash_md5(), s.get_hash_sha256(), repr(s.get_entropy()))
o = pe.get_overlay_data_start_offset()
print("overlay", "-" if o is None else o)
)";
    PefileFacts facts;
    // The system's interpreter, which has the Debian package's module.
    ProcessResult r = RunProcess("/usr/bin/python3", {"-c", kScript, path});
    // On a nonzero exit status, for example when importing pefile fails, ran stays false and
    // stderr is kept in error.
    if (r.exitStatus != 0) {
        facts.error = r.err;
        return facts;
    }
    facts.ran = true;
    std::istringstream lines(r.out);
    std::string word;
    // Reads the script's output word by word: each line begins with a key word followed by its
    // fields. A "-" printed for an absent value becomes an empty string or leaves the optional
    // unset.
    while (lines >> word) {
        if (word == "imphash") {
            lines >> facts.imphash;
            if (facts.imphash == "-") facts.imphash.clear();
        } else if (word == "checksum") {
            uint64_t v = 0;
            lines >> v;
            facts.checksum = static_cast<uint32_t>(v);
        } else if (word == "rich") {
            lines >> facts.richHash;
            if (facts.richHash == "-") facts.richHash.clear();
        } else if (word == "section") {
            PefileSection s;
            std::string entropy;
            lines >> s.md5 >> s.sha256 >> entropy;
            // repr() prints the float's shortest round-trip form, and strtod parses it back to the
            // same double.
            s.entropy = std::strtod(entropy.c_str(), nullptr);
            facts.sections.push_back(s);
        } else if (word == "overlay") {
            std::string v;
            lines >> v;
            if (v != "-") facts.overlayOffset = std::strtoull(v.c_str(), nullptr, 10);
        }
    }
    return facts;
}

bool WriteHashImage(const std::string& path, uint64_t size) {
    constexpr uint64_t kHeaders = 0x400;
    constexpr uint64_t kOverlay = 0x10000;
    if (size < kHeaders + kOverlay || size > 0xFFFFFFFFu) return false;
    // The section takes what remains after 0x400 bytes of headers and the 64 KiB overlay, rounded
    // down to 0x200; any leftover joins the overlay. For size 0x20100 the section is 0xFC00 and
    // the overlay 0x10100.
    const uint32_t sectionSize = static_cast<uint32_t>((size - kHeaders - kOverlay) / 0x200 * 0x200);
    PeBuilder pe = PeBuilder::Pe32(0x100);
    AddRichHeader(pe, {{0x0105, 30729, 40}, {0x0104, 30729, 12}, {0x0102, 30729, 1}});
    pe.AddSection({".data", sectionSize, 0x1000, sectionSize, static_cast<uint32_t>(kHeaders), 0xC0000040});
    // The image in memory holds only the headers; the section and overlay bytes are streamed after
    // them.
    pe.Resize(kHeaders);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(pe.Bytes().data(), 1, pe.Size(), f) == pe.Size();
    // Bytes of a text-like spread, so that the entropy is neither 0 nor 8.
    std::mt19937_64 random(22);
    std::vector<uint8_t> piece(1 << 20);
    for (uint64_t left = size - kHeaders; ok && left != 0;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, piece.size()));
        for (size_t i = 0; i < n; i += 8) {
            uint64_t v = random();
            // Each 64-bit draw fills up to eight bytes, each mapped into the range 0x20 to 0x7F by
            // mod 0x60.
            for (size_t k = 0; k < 8 && i + k < n; ++k) piece[i + k] = static_cast<uint8_t>(0x20 + (v >> (8 * k)) % 0x60);
        }
        ok = std::fwrite(piece.data(), 1, n, f) == n;
        left -= n;
    }
    // fclose is called whether or not a write failed, and a failure of fclose also makes the
    // result false.
    return std::fclose(f) == 0 && ok;
}

}  // namespace vantle::test

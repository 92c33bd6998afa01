#pragma once
// The fingerprint of a whole file, made in one pass over it: its MD5, SHA-1 and SHA-256, the
// authentihash, the PE checksum as the system computes it, and per section and for the overlay
// the digests and the entropy of their bytes.
//
// The file is read once from its first byte to its last in large blocks; the digests run on two
// threads side by side, each through the blocks at its own pace within a small ring of blocks.
// Memory does not grow with the file: the ring, and the running digests of the sections whose
// data the pass is in.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"
#include "core/signature/Digest.h"

namespace vantle {

// The bytes of one section as its digests cover them: from PointerToRawData (rounded down to
// 0x200 when FileAlignment is at least 0x200, as the loader does) to PointerToRawData +
// SizeOfRawData, cut at the end of the file.
struct SectionData {
    uint64_t begin = 0;
    uint64_t end = 0;
    bool beyondFile = false;  // the header claims bytes past the end of the file
};
SectionData SectionDataRange(const SectionEntry& section, uint32_t fileAlignment, uint64_t fileSize);

struct SectionFingerprint {
    std::string name;  // the header's name, decoded
    SectionData data;
    bool computed = false;  // false: left out, its data overlaps too many other sections'
    std::string md5;
    std::string sha256;
    double entropy = 0.0;
};

// The data after everything the headers describe: the end of the optional header, of each
// section's raw data and of each data directory but the certificate table (whichever ends last
// within the file) up to the end of the file.
struct OverlayFingerprint {
    bool present = false;
    uint64_t offset = 0;
    uint64_t size = 0;
    std::string sha256;
    double entropy = 0.0;
};
// Where the overlay starts, or nullopt when the file has none.
std::optional<uint64_t> OverlayOffset(const ImageFile& file, const SectionList& sections);

// The parts of the image the authentihash leaves out or stops at.
struct AuthenticodeLayout {
    uint64_t checksumOffset = 0;        // the optional header's CheckSum field (4 bytes)
    uint64_t securityEntryOffset = 0;   // the certificate table's data directory entry (8 bytes)
    // The entry lies at or past NumberOfRvaAndSizes: the image has none, and the 8 bytes where it
    // would stand are hashed like any other.
    bool securityEntryBeyondCount = false;
    uint32_t certificateOffset = 0;     // the entry: a file offset, not an RVA
    uint32_t certificateSize = 0;
    // The hashed bytes end here: at the certificate table when there is one in the file, else at
    // the end of the file, which an unsigned file's hash pads with zeros to a multiple of 8 bytes
    // (as signing does before it appends the table).
    uint64_t hashEnd = 0;
    uint64_t zeroPadding = 0;
    bool HasCertificateTable() const { return certificateOffset != 0 && certificateSize != 0; }
};
AuthenticodeLayout GetAuthenticodeLayout(const ImageFile& file);

struct FingerprintOptions {
    bool authentihashSha1 = false;  // also the SHA-1 authentihash (a SHA-1 signature holds one)
};

struct FileFingerprint {
    uint64_t size = 0;
    bool readFailed = false;  // the file could not be read to its end
    std::string md5;
    std::string sha1;
    std::string sha256;
    std::string authentihashSha256;
    std::string authentihashSha1;  // empty unless asked for
    uint32_t checksumStored = 0;
    uint32_t checksumComputed = 0;
    std::vector<SectionFingerprint> sections;
    OverlayFingerprint overlay;
};

// The authentihash with each of `kinds` (lower-case hexadecimal), from one pass over the file.
std::vector<std::string> ComputeAuthentihashes(const ImageFile& file, std::span<const DigestKind> kinds);

FileFingerprint ComputeFingerprint(const ImageFile& file, const SectionList& sections,
                                   const FingerprintOptions& options = {});

// The system's PE checksum from the one's-complement sum of the file's 16-bit words (the last
// byte of an odd-sized file as a word of its own): the stored CheckSum's two halves taken out of
// the sum, the file's size added.
uint32_t FinishChecksum(uint64_t wordSum, uint32_t stored, uint64_t fileSize);
// Adds the little-endian 16-bit words of `data` (an odd last byte as a word) to `sum`.
uint64_t AddWords(uint64_t sum, const uint8_t* data, size_t size);

}  // namespace vantle

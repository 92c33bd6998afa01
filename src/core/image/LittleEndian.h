#pragma once
// Little-endian fields of bytes already read, assembled byte by byte at their offsets (never by
// casting the buffer): the one set of readers every view uses on its copies of the file's bytes.
// ImageFile::ReadLE reads the same fields from the file itself.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vantle {

// The value of `width` (1 to 8) bytes at `p`.
inline uint64_t LittleEndian(const uint8_t* p, unsigned width) {
    uint64_t v = 0;
    for (unsigned i = width; i-- > 0;) v = (v << 8) | p[i];
    return v;
}

inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline uint64_t Le64(const uint8_t* p) { return uint64_t{Le32(p)} | uint64_t{Le32(p + 4)} << 32; }

// A field of `width` bytes at `at` of a piece of bytes; the bytes the piece does not hold read
// as zero, as the file's own fields do past its end.
inline uint64_t LittleEndianAt(std::span<const uint8_t> bytes, size_t at, unsigned width) {
    uint64_t v = 0;
    for (unsigned i = width; i-- > 0;) v = (v << 8) | (at < bytes.size() && i < bytes.size() - at ? bytes[at + i] : 0u);
    return v;
}
inline uint16_t Le16At(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint16_t>(LittleEndianAt(bytes, at, 2));
}
inline uint32_t Le32At(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint32_t>(LittleEndianAt(bytes, at, 4));
}

}  // namespace vantle

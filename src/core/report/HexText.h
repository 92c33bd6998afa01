#pragma once
// Digit writers for the report texts that are produced once per section: the same characters
// as the printf conversions named beside each function, without going through printf.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vantle::hextext {

inline constexpr char kLower[] = "0123456789abcdef";
inline constexpr char kUpper[] = "0123456789ABCDEF";

// The eight hexadecimal digits of `value`, most significant first, as the bytes of a 64-bit word
// in memory order: one nibble spread into each byte, then all eight turned into digits at once.
inline uint64_t HexDigits8(uint32_t value, bool upper) {
    uint64_t x = value;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
    x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;  // byte i holds nibble i
    if constexpr (std::endian::native == std::endian::little) x = __builtin_bswap64(x);
    const uint64_t letters = ((x + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;  // nibbles of 10 and more
    return x + 0x3030303030303030ull + letters * (upper ? 7 : 39);
}

// `digits` hexadecimal digits of `value` at `at`, zero-padded ("%08x", "%08X", "%04X").
inline void WriteHex(char* at, uint32_t value, int digits, const char* alphabet) {
    if (digits == 8 || digits == 4) {
        char all[8];
        const uint64_t word = HexDigits8(value, alphabet[10] == 'A');
        std::memcpy(all, &word, sizeof word);
        std::memcpy(at, all + 8 - digits, static_cast<size_t>(digits));
        return;
    }
    for (int i = digits - 1; i >= 0; --i) {
        at[i] = alphabet[value & 0xF];
        value >>= 4;
    }
}

// "%x" / "%X": no padding, at least one digit.
inline void AppendHex(std::string& out, uint32_t value, const char* alphabet) {
    char buffer[8];
    int n = 0;
    do {
        buffer[7 - n++] = alphabet[value & 0xF];
        value >>= 4;
    } while (value != 0);
    out.append(buffer + 8 - n, static_cast<size_t>(n));
}

// "%u" (and "%d" of a non-negative value).
inline void AppendDecimal(std::string& out, uint32_t value) {
    char buffer[10];
    int n = 0;
    do {
        buffer[9 - n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    out.append(buffer + 10 - n, static_cast<size_t>(n));
}

// A piece of text of at most N bytes put together on the stack and appended in one go: the
// lines that repeat once per section cost one append instead of one per field.
template <size_t N>
class Piece {
public:
    void Put(std::string_view text) {
        std::memcpy(end_, text.data(), text.size());
        end_ += text.size();
    }
    void Put(char c) { *end_++ = c; }
    void PutHex(uint32_t value, int digits, const char* alphabet) {
        WriteHex(end_, value, digits, alphabet);
        end_ += digits;
    }
    // "%x" / "%X".
    void PutHex(uint32_t value, const char* alphabet) {
        int digits = 1;
        while (digits < 8 && (value >> (4 * digits)) != 0) ++digits;
        PutHex(value, digits, alphabet);
    }
    // "%u".
    void PutDecimal(uint32_t value) {
        char buffer[10];
        int n = 0;
        do {
            buffer[9 - n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        Put(std::string_view(buffer + 10 - n, static_cast<size_t>(n)));
    }
    // Where the next byte goes, for writers that fill the buffer themselves, and how far they went.
    char* Cursor() { return end_; }
    void Advance(size_t n) { end_ += n; }
    size_t Size() const { return static_cast<size_t>(end_ - buffer_); }
    void AppendTo(std::string& out) const { out.append(buffer_, Size()); }

private:
    char buffer_[N];
    char* end_ = buffer_;
};

}  // namespace vantle::hextext

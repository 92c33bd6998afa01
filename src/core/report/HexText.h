#pragma once
// Digit writers for the report texts that are produced once per section: the same characters
// as the printf conversions named beside each function, without going through printf.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantle::hextext {

inline constexpr char kLower[] = "0123456789abcdef";
inline constexpr char kUpper[] = "0123456789ABCDEF";

// `digits` hexadecimal digits of `value` at `at`, zero-padded ("%08x", "%08X", "%04X").
inline void WriteHex(char* at, uint32_t value, int digits, const char* alphabet) {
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

}  // namespace vantle::hextext

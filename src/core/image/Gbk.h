#pragma once
// Code page 936 (GBK) <-> UTF-8.
//
// Bytes taken from an inspected file (names, paths) are GBK and enter our UTF-8 texts through
// GbkToUtf8, after any byte limit has been applied to the raw bytes. The conversion never fails
// and never loses a byte: a byte that is not part of a valid GBK character becomes the private
// use character U+F700 + byte, which Utf8ToGbk turns back into that byte. So converting a text
// back gives exactly the bytes the file held.
//
// Both directions are table look-ups: the tables hold exactly what the C library's CP936
// converter gives (GbkTest compares them code by code).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantle {

std::string GbkToUtf8(std::string_view gbk);
// GbkToUtf8 appended to `out`, without a temporary string.
void AppendGbkAsUtf8(std::string& out, std::string_view gbk);
// GbkToUtf8 written at `out`, which has room for 3 bytes per byte of `gbk`; returns the length.
size_t GbkToUtf8At(std::string_view gbk, char* out);

// UTF-8 -> GBK. Characters GBK cannot hold become '?'. Invalid UTF-8 bytes are copied as they are.
std::string Utf8ToGbk(std::string_view utf8);

// Number of characters (code points) in a UTF-8 text.
size_t Utf8Length(std::string_view utf8);

// The private-use characters that stand for single bytes of the file: U+F700 + byte.
inline constexpr char32_t kRawByteBase = 0xF700;

// How GbkToUtf8 writes a control byte of the file (0x00-0x1F and 0x7F). By default as the byte
// itself, so the texts hold the file's bytes. A program that writes its texts to a terminal
// turns on the private-use form (U+F700 + byte, as for a byte that is no GBK character): then a
// control byte from a file can always be told apart from the text's own line ends and tabs,
// and the place that writes the text decides how to show it. Utf8ToGbk turns the private-use
// form back into the byte either way. The setting holds for the whole process; only a program's
// start-up should change it.
void SetControlBytesAsPrivateUse(bool on);
bool ControlBytesAsPrivateUse();

namespace gbk_detail {
// Code page 936 code of every character of the Basic Multilingual Plane: a value below 0x100 is
// a one-byte code, a larger one the lead byte (high) and the trail byte (low), kNoCode none.
// U+F700 + byte gives that byte back.
inline constexpr uint16_t kNoCode = 0xFFFF;
extern const std::array<uint16_t, 0x10000> kEncodeTable;
}  // namespace gbk_detail

// The GBK bytes of one character, written at `out` (room for 2); returns how many (1 or 2).
// A character GBK cannot hold gives '?'.
inline size_t EncodeGbk(char32_t cp, char* out) {
    const uint16_t code = cp < 0x10000 ? gbk_detail::kEncodeTable[cp] : gbk_detail::kNoCode;
    if (code == gbk_detail::kNoCode) {
        out[0] = '?';
        return 1;
    }
    if (code < 0x100) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    out[0] = static_cast<char>(code >> 8);
    out[1] = static_cast<char>(code & 0xFF);
    return 2;
}

// Length of the UTF-8 sequence that starts at `s[0]` (`n` bytes available) and its code point;
// 0 when the bytes are no complete sequence (a lead byte and the right number of continuation
// bytes). An overlong form gives U+FFFD, which is no character of code page 936.
inline size_t DecodeUtf8(const char* s, size_t n, char32_t& cp) {
    const auto b = static_cast<unsigned char>(s[0]);
    size_t len;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        len = 2;
        cp = b & 0x1Fu;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3;
        cp = b & 0x0Fu;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4;
        cp = b & 0x07u;
    } else {
        return 0;
    }
    if (len > n) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3Fu);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[len]) cp = 0xFFFD;
    return len;
}

}  // namespace vantle

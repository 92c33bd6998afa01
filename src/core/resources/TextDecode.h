#pragma once
// Texts that resources hold: UTF-16LE strings (names, version information, string tables) and
// whole documents (manifests, HTML) in UTF-8 or UTF-16.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vantle {

// Appends the UTF-16LE code units in `bytes` as UTF-8 (a trailing odd byte is ignored). A
// surrogate without its partner becomes U+FFFD.
void AppendUtf16AsUtf8(std::string& out, std::span<const uint8_t> bytes);
std::string Utf16ToUtf8(std::span<const uint8_t> bytes);

// A value shown on one line: CR, LF and the other control characters (but TAB) are written as
// the escapes "\r", "\n" and "\xNN", so a value can never break the line or drive a terminal.
std::string OneLine(std::string_view utf8);

// How a document's bytes were read.
enum class TextEncoding { Utf8Bom, Utf16LeBom, Utf16BeBom, Utf16Le, Utf8, Gbk };

struct DecodedText {
    std::string text;  // UTF-8, "\r\n" line ends
    TextEncoding encoding = TextEncoding::Utf8;
};

// A document decoded by its byte order mark, or else by its content: UTF-16LE when most odd bytes
// of its start are zero, UTF-8 when it is valid UTF-8, code page 936 otherwise. Trailing NULs are
// dropped; every line end (CR LF, LF or CR alone) becomes CR LF.
DecodedText DecodeDocument(std::span<const uint8_t> bytes);

// The encoding's name as the viewer shows it ("UTF-8", "UTF-16LE", ...).
const char* EncodingName(TextEncoding encoding);

}  // namespace vantle

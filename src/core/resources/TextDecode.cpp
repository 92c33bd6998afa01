/*
 * Turns resource text into UTF-8. UTF-16 code units are paired into code points and encoded by
 * AppendCodePoint. Whole documents go through DecodeDocument, which picks an encoding from a byte
 * order mark or from the content, converts from GBK when the bytes are not valid UTF-8, strips
 * trailing NULs and rewrites line ends with CrLfLineEnds. OneLine escapes control bytes for
 * single-line display, and EncodingName gives the label for the encoding DecodeDocument chose.
 */
#include "core/resources/TextDecode.h"

#include "core/image/Gbk.h"
#include "core/image/TextFormat.h"

namespace vantle {

namespace {

// Encodes one code point as 1 to 4 UTF-8 bytes chosen by its range; e.g. U+00E9 takes the two-byte
// branch: 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9. The largest value AppendUtf16 passes is
// U+10FFFF, from a surrogate pair, which the four-byte branch covers.
void AppendCodePoint(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Reads two-byte units and ignores a trailing odd byte. A high surrogate followed by a low one
// becomes one code point; e.g. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
void AppendUtf16(std::string& out, std::span<const uint8_t> bytes, bool bigEndian) {
    const size_t units = bytes.size() / 2;
    auto unit = [&](size_t i) -> char32_t {
        const uint8_t a = bytes[2 * i], b = bytes[2 * i + 1];
        return bigEndian ? char32_t{a} << 8 | b : char32_t{b} << 8 | a;
    };
    for (size_t i = 0; i < units; ++i) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            char32_t low = unit(i + 1);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendCodePoint(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                // Skips the low surrogate that was just combined.
                ++i;
                continue;
            }
        }
        // A high surrogate without a following low one, one in the last unit, or a stray low
        // surrogate becomes U+FFFD, so no surrogate value reaches AppendCodePoint.
        AppendCodePoint(out, u >= 0xD800 && u < 0xE000 ? char32_t{0xFFFD} : u);
    }
}

// Length of the valid UTF-8 character at the start of `s`, 0 when it is not one.
size_t Utf8CharLength(std::string_view s) {
    // s is never empty here, because IsValidUtf8 calls this only while at < size.
    const auto b0 = static_cast<uint8_t>(s[0]);
    if (b0 < 0x80) return 1;
    // A lead byte from 0xF0 to 0xF4 gives 4, other bytes from 0xE0 give 3, and 0xC2 to 0xDF give
    // 2. Continuation bytes and 0xC0, 0xC1 (overlong two-byte forms) give 0.
    size_t n = b0 >= 0xF0 && b0 < 0xF5 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
    if (n == 0 || n > s.size()) return 0;
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<uint8_t>(s[i]) & 0xC0) != 0x80) return 0;
    const auto b1 = static_cast<uint8_t>(s[1]);
    // These second-byte limits reject overlong three- and four-byte forms (E0 below A0, F0 below
    // 90), encoded surrogates (ED from A0) and values past U+10FFFF (F4 from 90).
    if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 >= 0xA0) || (b0 == 0xF0 && b1 < 0x90) ||
        (b0 == 0xF4 && b1 >= 0x90))
        return 0;
    return n;
}

// Walks one character at a time. A single bad sequence anywhere makes the whole text invalid,
// which sends DecodeDocument to the GBK path.
bool IsValidUtf8(std::string_view s) {
    for (size_t at = 0; at < s.size();) {
        size_t n = Utf8CharLength(s.substr(at));
        if (n == 0) return false;
        at += n;
    }
    return true;
}

// Lone CR, lone LF and CR LF each become one CR LF. The CR branch consumes a following LF so that
// CR LF is not doubled. The reserve allows about one extra byte per 32 input bytes.
std::string CrLfLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// Always decodes little-endian; in this file only DecodeDocument uses the big-endian path.
void AppendUtf16AsUtf8(std::string& out, std::span<const uint8_t> bytes) { AppendUtf16(out, bytes, false); }

std::string Utf16ToUtf8(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    AppendUtf16(out, bytes, false);
    return out;
}

// Works byte by byte, so multibyte UTF-8 sequences, whose bytes are all 0x80 or above, pass
// through unchanged; e.g. byte 0x1B becomes the four characters \x1B.
std::string OneLine(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        const auto b = static_cast<uint8_t>(c);
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if ((b < 0x20 && c != '\t') || b == 0x7F) AppendFormat(out, "\\x%02X", b);
        else out += c;
    }
    return out;
}

DecodedText DecodeDocument(std::span<const uint8_t> bytes) {
    DecodedText result;
    std::string text;
    auto starts = [&](std::initializer_list<uint8_t> bom) {
        if (bytes.size() < bom.size()) return false;
        size_t i = 0;
        for (uint8_t b : bom)
            if (bytes[i++] != b) return false;
        return true;
    };
    // After a UTF-8 mark, text that is not valid UTF-8 is still converted from GBK, while the
    // reported encoding stays Utf8Bom.
    if (starts({0xEF, 0xBB, 0xBF})) {
        result.encoding = TextEncoding::Utf8Bom;
        text.assign(reinterpret_cast<const char*>(bytes.data()) + 3, bytes.size() - 3);
        if (!IsValidUtf8(text)) text = GbkToUtf8(text);
    } else if (starts({0xFF, 0xFE})) {
        result.encoding = TextEncoding::Utf16LeBom;
        AppendUtf16(text, bytes.subspan(2), false);
    } else if (starts({0xFE, 0xFF})) {
        result.encoding = TextEncoding::Utf16BeBom;
        AppendUtf16(text, bytes.subspan(2), true);
    } else {
        // Text in UTF-16LE has a zero high byte in nearly every code unit of Latin text.
        const size_t sample = std::min<size_t>(bytes.size() / 2, 256);
        size_t zeros = 0;
        for (size_t i = 0; i < sample; ++i) zeros += bytes[2 * i + 1] == 0 && bytes[2 * i] != 0;
        // Counts units whose odd byte is zero and even byte is not, over at most the first 256
        // units. Three quarters or more selects UTF-16LE; e.g. 200 of 256 gives 800 >= 768. Input
        // under two bytes has sample 0 and takes the UTF-8/GBK path.
        if (sample > 0 && zeros * 4 >= sample * 3) {
            result.encoding = TextEncoding::Utf16Le;
            AppendUtf16(text, bytes, false);
        } else {
            text.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            if (IsValidUtf8(text)) {
                result.encoding = TextEncoding::Utf8;
            } else {
                result.encoding = TextEncoding::Gbk;
                text = GbkToUtf8(text);
            }
        }
    }
    while (!text.empty() && text.back() == '\0') text.pop_back();
    // Trailing NULs are gone before line ends are rewritten, so zero padding does not survive into
    // the text.
    result.text = CrLfLineEnds(text);
    return result;
}

// Each enumerator has a label; the empty string after the switch is only reached by a value
// outside the enum.
const char* EncodingName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8Bom: return "UTF-8 (BOM)";
        case TextEncoding::Utf16LeBom: return "UTF-16LE (BOM)";
        case TextEncoding::Utf16BeBom: return "UTF-16BE (BOM)";
        case TextEncoding::Utf16Le: return "UTF-16LE";
        case TextEncoding::Utf8: return "UTF-8";
        case TextEncoding::Gbk: return "GBK";
    }
    return "";
}

}  // namespace vantle

/*
 * Parses a base-16 number leniently: it stops at the first non-digit instead of failing, and
 * records a sign apart from the magnitude.
 */
#include "core/image/HexNumber.h"

namespace vantle {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

HexNumber ScanHexNumber(std::string_view text) {
    HexNumber number;
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    // Example: "-1F" sets negative and leaves a magnitude of 31.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.negative = text[i++] == '-';
    // "0x" counts as a prefix only when a digit follows; otherwise the '0' is the number.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        DigitValue(text[i + 2]) >= 0)
        i += 2;
    for (; i < text.size(); ++i) {
        int digit = DigitValue(text[i]);
        if (digit < 0) break;
        number.magnitude = number.magnitude * 16 + static_cast<uint64_t>(digit);
        // Clamping at each step keeps magnitude below 2^32 + 1 before the next multiply, so it can
        // never wrap. "100000000" and every larger value read as 2^32.
        if (number.magnitude >= HexNumber::kTooLarge) number.magnitude = HexNumber::kTooLarge;
    }
    return number;
}

}  // namespace vantle

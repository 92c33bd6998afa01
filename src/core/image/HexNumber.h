#pragma once
// Reading a number typed in base 16, as the editors' fields and the converters take it.

#include <cstdint>
#include <string_view>

namespace vantle {

struct HexNumber {
    bool negative = false;  // a '-' stood before the digits
    // The digits' value; any value above 32 bits reads as kTooLarge.
    uint64_t magnitude = 0;
    static constexpr uint64_t kTooLarge = uint64_t{1} << 32;
};

// Leading white space is skipped, an optional sign and an optional "0x" or "0X" prefix are
// accepted, and hexadecimal digits are taken up to the first character that is not one. A text
// without digits reads as 0.
HexNumber ScanHexNumber(std::string_view text);

}  // namespace vantle

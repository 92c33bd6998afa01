#pragma once
// Positions in the report window's text.
//
// The window counts a character (a code point of the UTF-8 text) as one position and a line end
// as one, whether it is "\r\n" or "\n"; a '\r' that does not end a line is a character. Both the
// search for hits and the text view that shows them count this way, so a hit's positions select
// exactly the characters that were found.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantle {

// True for a byte that starts a character (any byte but a UTF-8 continuation byte).
constexpr bool StartsCharacter(unsigned char byte) { return (byte & 0xC0) != 0x80; }

// Positions taken by bytes [from, to) of `text` (to at most the text's size). A "\r\n" whose
// '\n' lies in the range counts one in all, its '\r' standing for it.
int64_t PositionsBetween(std::string_view text, size_t from, size_t to);

// Length of a text in positions.
int64_t WindowLength(std::string_view text);

// Position of byte offset `byteOffset` (clamped to the text).
int64_t WindowPosition(std::string_view text, size_t byteOffset);

// One line of a text, from its first byte to the start of the next line.
struct LineExtent {
    size_t next = 0;          // byte offset where the next line starts (the text's size for the last)
    bool hasLineEnd = false;  // false for the last line, which ends with the text
    int64_t positions = 0;    // positions of its characters and its line end
    int64_t columns = 0;      // columns of its characters: an ASCII character one, any other two
};

// The line of `text` that starts at byte `start`.
LineExtent MeasureLine(std::string_view text, size_t start);

}  // namespace vantle

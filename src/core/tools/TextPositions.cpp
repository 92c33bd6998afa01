/*
 * Counts window positions and line measures over UTF-8 text. PositionsBetween is the one counter
 * that WindowLength and WindowPosition both rely on. MeasureLine works separately: it splits one
 * line off at its '\n' and counts both positions and display columns for it.
 */
#include "core/tools/TextPositions.h"

#include <algorithm>
#include <cstring>

namespace vantle {

int64_t PositionsBetween(std::string_view text, size_t from, size_t to) {
    to = std::min(to, text.size());
    int64_t count = 0;
    for (size_t i = from; i < to; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (StartsCharacter(c)) ++count;
        // A '\n' after a '\r' was already counted through that '\r', so it takes its own count
        // back; "a\r\n" counts 3 characters and then 1 back, giving 2.
        if (c == '\n' && i > 0 && text[i - 1] == '\r') --count;
    }
    return count;
}

int64_t WindowLength(std::string_view text) { return PositionsBetween(text, 0, text.size()); }

int64_t WindowPosition(std::string_view text, size_t byteOffset) {
    return PositionsBetween(text, 0, std::min(byteOffset, text.size()));
}

LineExtent MeasureLine(std::string_view text, size_t start) {
    LineExtent line;
    start = std::min(start, text.size());
    const char* bytes = text.data();
    // memchr looks for the line's '\n' only when bytes remain; at or past the end there is nothing
    // to search, so the line is empty and last.
    const void* feed = text.size() > start ? std::memchr(bytes + start, '\n', text.size() - start) : nullptr;
    size_t end = feed ? static_cast<size_t>(static_cast<const char*>(feed) - bytes) : text.size();
    line.hasLineEnd = feed != nullptr;
    line.next = line.hasLineEnd ? end + 1 : end;
    // "\r\n" ends the line as one; its '\r' is no character of the line.
    if (line.hasLineEnd && end > start && bytes[end - 1] == '\r') --end;
    int64_t ascii = 0, other = 0;
    for (size_t i = start; i < end; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) ++ascii;
        else if (StartsCharacter(c)) ++other;
    }
    // The line end adds a position but no column; "aé\r\n" gives ascii 1 and other 1, so 3
    // positions and 3 columns.
    line.positions = ascii + other + (line.hasLineEnd ? 1 : 0);
    line.columns = ascii + 2 * other;
    return line;
}

}  // namespace vantle

/*
 * Implements the shared display formatters: fixed-width hexadecimal, names read from the file and
 * decoded through GbkToUtf8, section names, hex dumps of file bytes with range markers, and
 * conversion between local calendar time and 32-bit time stamps.
 */
#include "core/image/ValueFormat.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include "core/image/Gbk.h"
#include "core/image/TextFormat.h"

namespace vantle {

std::string FormatHex64(uint64_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(16, '0');
    // Fills from the last position backward, so the low nibble lands at index 15 and every
    // position is written, leading zeros included.
    for (int i = 15; i >= 0; --i) {
        text[static_cast<size_t>(i)] = kDigits[value & 0xF];
        value >>= 4;
    }
    return text;
}

std::string ReadNameAt(const ImageFile& file, uint32_t offset) { return ReadNameFrom(file, offset); }

std::string SectionNameBytes(const uint8_t* nameBytes) {
    char buffer[9] = {};
    // All eight bytes are copied and buffer[8] stays zero. A name using all eight bytes still
    // ends, and a shorter one ends at its first zero byte when the std::string is built from the
    // buffer.
    for (int i = 0; i < 8; ++i) buffer[i] = static_cast<char>(nameBytes[i]);
    uint8_t last = nameBytes[7];
    // Only the eighth byte is checked. "ABCDEFG" followed by 0x90 becomes "ABCDEFG?", while a
    // control byte in an earlier place is kept as it is.
    if (last != 0 && (last < 0x20 || last > 0x7E)) buffer[7] = '?';
    return std::string(buffer);
}

std::string FormatSectionName(const uint8_t* nameBytes) {
    return GbkToUtf8(SectionNameBytes(nameBytes));
}

std::string FormatBytesAt(const ImageFile& file, int32_t offset, int32_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        // The sum is taken in 64 bits, so offset 0x7FFFFFFF plus 1 does not wrap; negative
        // positions are never passed to ByteAt.
        int64_t pos = int64_t{offset} + i;
        int b = pos < 0 ? -1 : file.ByteAt(static_cast<uint64_t>(pos));
        if (b < 0) {
            text += i == 0 ? "超出范围" : "[End]";
            break;
        }
        text += kDigits[b >> 4];
        text += kDigits[b & 0xF];
        text += ' ';
    }
    return text;
}

std::string FormatBytesAtUnsigned(const ImageFile& file, uint32_t offset, int32_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    uint8_t bytes[16];
    // A count over 16 is clipped to 16 bytes, and a negative count gives wanted 0 and an empty
    // string.
    const size_t wanted = std::min(sizeof bytes, static_cast<size_t>(std::max(count, 0)));
    const size_t got = file.ReadContents(offset, bytes, wanted);
    // Nothing read at all means out of range. A partial read prints the bytes it got, then
    // "[End]".
    if (wanted > 0 && got == 0) return "超出范围";
    std::string text;
    for (size_t i = 0; i < got; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
        text += ' ';
    }
    if (got < wanted) text += "[End]";
    return text;
}

int32_t MakeTimeStamp(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                      int32_t second) {
    std::tm tm{};
    tm.tm_sec = second;
    tm.tm_min = minute;
    tm.tm_hour = hour;
    tm.tm_mday = day;
    // tm_mon counts months from 0.
    tm.tm_mon = static_cast<int>(int64_t{month} - 1);
    int64_t years = int64_t{year} - 1900;
    // The year is range-checked before it is narrowed to int.
    if (years < std::numeric_limits<int>::min() || years > std::numeric_limits<int>::max()) return -1;
    tm.tm_year = static_cast<int>(years);
    // Whether daylight saving applies is the C library's to decide, so that a summer date read
    // from localtime converts back to the same stamp.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    // mktime's failure value -1 is caught by t < 0 along with dates before 1970. Times past
    // INT32_MAX seconds also give -1.
    if (t < 0 || t > std::numeric_limits<int32_t>::max()) return -1;
    return static_cast<int32_t>(t);
}

std::string FormatTimeStamp(int32_t stamp) {
    if (stamp < 0) return "无意义.";
    std::time_t t = stamp;
    std::tm tm{};
    // localtime_r failing gives the same text as a negative stamp.
    if (!localtime_r(&t, &tm)) return "无意义.";
    return Format("%4d.%02d.%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
}

}  // namespace vantle

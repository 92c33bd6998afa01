#pragma once
// The small formatters every display shares, so the same value reads the same everywhere.

#include <cstdint>
#include <string>

#include "core/image/Gbk.h"
#include "core/image/ImageFile.h"

namespace vantle {

// Sixteen upper-case hexadecimal digits, zero-padded: 0x400000 -> "0000000000400000".
std::string FormatHex64(uint64_t value);
inline std::string FormatHex64(uint32_t low, uint32_t high) {
    return FormatHex64((uint64_t{high} << 32) | low);
}

// The zero-terminated name at `offset`, at most 260 bytes, then "(*读文件失败)" when the file
// ended before the terminating zero and " (*文件名异常)" when the name holds a character a
// Windows file name may not contain.
std::string ReadNameAt(const ImageFile& file, uint32_t offset);

// A name as the file holds it, before decoding: at most 260 bytes from its offset up to the
// terminating zero, whether the file ended before that zero, and whether it holds a character a
// Windows file name may not contain. Over any source of bytes that answers
// `int ByteAt(uint64_t offset) const` with the byte or -1 where there is none.
struct RawName {
    std::string bytes;
    bool readFailed = false;
    bool abnormal = false;
};

template <class ByteSource>
RawName ReadRawNameFrom(const ByteSource& source, uint32_t offset) {
    constexpr size_t kMaxName = 260;
    RawName name;
    uint64_t next = offset;
    for (;;) {
        int b = source.ByteAt(next);
        if (b < 0) {
            name.readFailed = true;
            break;
        }
        if (b == 0) break;
        name.bytes += static_cast<char>(b);
        switch (b) {
            case '\\': case '/': case ':': case '*': case '?':
            case '"': case '<': case '>': case '|':
                name.abnormal = true;
                break;
            default:
                break;
        }
        if (name.bytes.size() >= kMaxName) break;
        // The offset is a 32-bit value: past 0xFFFFFFFF it wraps to 0.
        next = static_cast<uint32_t>(next + 1);
    }
    return name;
}

// ReadNameAt over any source of bytes, as ReadRawNameFrom reads it.
template <class ByteSource>
std::string ReadNameFrom(const ByteSource& source, uint32_t offset) {
    const RawName raw = ReadRawNameFrom(source, offset);
    std::string name = GbkToUtf8(raw.bytes);
    if (raw.readFailed) name += "(*读文件失败)";
    if (raw.abnormal) name += " (*文件名异常)";
    return name;
}

// The 8-byte name of a section header as text: up to its first zero byte, the eighth byte shown
// as '?' when it is neither zero nor printable ASCII.
std::string FormatSectionName(const uint8_t* nameBytes);
// The same bytes before decoding (at most 8 bytes of code page 936).
std::string SectionNameBytes(const uint8_t* nameBytes);

// `count` bytes from `offset`, each as "%02X "; stops at the first byte that cannot be read,
// with "超出范围" when that is the first and "[End]" otherwise.
std::string FormatBytesAt(const ImageFile& file, int32_t offset, int32_t count);
// The same from an unsigned offset, at most 16 bytes: offsets from 0x80000000 up name bytes of
// files of 2 GiB and more.
std::string FormatBytesAtUnsigned(const ImageFile& file, uint32_t offset, int32_t count);

// Local calendar time (daylight saving as the time zone has it) to a time stamp; -1 when it cannot be represented in
// a signed 32-bit count of seconds from 1970. Out-of-range members carry over (30 Feb -> 1 Mar).
int32_t MakeTimeStamp(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                      int32_t second);

// "YYYY.MM.DD hh:mm:ss" in local time, or "无意义." for a negative stamp.
std::string FormatTimeStamp(int32_t stamp);

}  // namespace vantle

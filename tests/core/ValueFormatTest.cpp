/*
 * Checks the text helpers of ValueFormat on small in-memory images built by Bytes. Covered are
 * 64-bit hex formatting, zero-terminated names read at a file offset, eight-byte section names,
 * hex byte dumps at signed and unsigned offsets, and time stamps formatted and made in the
 * ShanghaiTimeTest local zone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/image/ValueFormat.h"
#include "support/PeBuilder.h"
#include "support/ShanghaiTime.h"

namespace vantle {
namespace {

// The image wraps the view's bytes, embedded zeros included, because the size comes from the view
// and not from a terminator.
ImageFile Bytes(std::string_view s) {
    return ImageFile::FromBytes(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}

TEST(ValueFormatTest, FormatHex64) {
    EXPECT_EQ(FormatHex64(0), "0000000000000000");
    EXPECT_EQ(FormatHex64(0x400000), "0000000000400000");
    EXPECT_EQ(FormatHex64(~uint64_t{0}), "FFFFFFFFFFFFFFFF");
    // The two 32-bit arguments are the low half, then the high half: 0xABCDEF01 with 1 gives
    // 00000001ABCDEF01.
    EXPECT_EQ(FormatHex64(0xABCDEF01u, 0x1u), "00000001ABCDEF01");
}

TEST(ValueFormatTest, ReadNameAt) {
    struct Case {
        std::string bytes;
        uint32_t offset;
        std::string expected;
    };
    const std::string longName(300, 'A');
    // A name ends at its first zero byte. When no zero comes before the end, the read-failure
    // marker follows the name, and the odd-name marker comes after it when the name holds / or |.
    const Case cases[] = {
        {std::string("xxKERNEL32.dll\0rest", 19), 2, "KERNEL32.dll"},
        {"xxUSER32", 2, "USER32(*读文件失败)"},                          // no terminating zero
        {std::string("a/b.dll\0", 8), 0, "a/b.dll (*文件名异常)"},
        {"a|b", 0, "a|b(*读文件失败) (*文件名异常)"},                  // both markers, in order
        {longName, 0, std::string(260, 'A')},                            // at most 260 bytes
        {"abc", 3, "(*读文件失败)"},                                     // starts at the end
        {"abc", 0x90000000u, "(*读文件失败)"},                           // cannot be sought
        {std::string("\xC4\xDA\xB4\xE6\0", 5), 0, "内存"},               // GBK decoded
        {std::string("\0", 1), 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadNameAt(Bytes(c.bytes), c.offset), c.expected) << c.bytes.substr(0, 20);
}

TEST(ValueFormatTest, ReadNameAtLimitsRawBytesBeforeDecoding) {
    // 130 two-byte characters fill the 260-byte limit exactly; a 131st is not read.
    std::string gbk;
    // Each pair is one two-byte character, so 131 of them are 262 raw bytes. The cap cuts at byte
    // 260, an even boundary, which leaves 130 whole characters.
    for (int i = 0; i < 131; ++i) gbk += "\xB0\xA1";  // 啊
    std::string expected;
    for (int i = 0; i < 130; ++i) expected += "啊";
    EXPECT_EQ(ReadNameAt(Bytes(gbk), 0), expected);
}

TEST(ValueFormatTest, FormatSectionName) {
    struct Case {
        std::string bytes;  // exactly 8
        std::string expected;
    };
    // Names stop at the first zero. Only the eighth byte, when it is 0x01 or 0xFF as here, is
    // replaced by a question mark.
    const Case cases[] = {
        {std::string(".text\0\0\0", 8), ".text"},
        {"ABCDEFGH", "ABCDEFGH"},
        {std::string("ABCDEFG\x01", 8), "ABCDEFG?"},
        {std::string("ABCDEFG\xFF", 8), "ABCDEFG?"},
        {std::string("\x01" "BCDEFG\0", 8), "\x01" "BCDEFG"},           // only the eighth byte changes
        {std::string("\0ABCDEFG", 8), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSectionName(reinterpret_cast<const uint8_t*>(c.bytes.data())), c.expected);
}

TEST(ValueFormatTest, FormatBytesAt) {
    ImageFile f = Bytes(std::string_view("MZ\x90\x00\x03\x00\x00\x00\x04\x00", 10));
    // Each byte is two hex digits and a space, so eight bytes make 24 characters.
    EXPECT_EQ(FormatBytesAt(f, 0, 8), "4D 5A 90 00 03 00 00 00 ");
    EXPECT_EQ(FormatBytesAt(f, 0, 8).size(), 24u);
    // A dump that runs out of file ends with [End] after the bytes it could read.
    EXPECT_EQ(FormatBytesAt(Bytes("MZ\x90"), 0, 8), "4D 5A 90 [End]");
    EXPECT_EQ(FormatBytesAt(f, 9, 8), "00 [End]");
    EXPECT_EQ(FormatBytesAt(f, 10, 8), "超出范围");
    EXPECT_EQ(FormatBytesAt(f, -1, 8), "超出范围");
    EXPECT_EQ(FormatBytesAt(f, 0, 0), "");
    // The unsigned form reads the same where both can read (files of 2 GiB and more: see the
    // address converter's tests).
    for (uint32_t at : {0u, 9u, 10u, 0x80000000u, 0xFFFFFFFFu}) {
        // 0x80000000 and 0xFFFFFFFF are negative as signed offsets and lie past the ten-byte file
        // as unsigned ones, so both forms say out of range.
        const int32_t signedAt = static_cast<int32_t>(at);
        EXPECT_EQ(FormatBytesAtUnsigned(f, at, 8), FormatBytesAt(f, signedAt, 8)) << at;
    }
    EXPECT_EQ(FormatBytesAt(f, 0, -5), "");
}

class TimeStampTest : public test::ShanghaiTimeTest {};

TEST_F(TimeStampTest, FormatTimeStamp) {
    // Stamp zero shows 08:00:00, the local zone's offset, and negative stamps show 无意义.
    EXPECT_EQ(FormatTimeStamp(0), "1970.01.01 08:00:00");
    EXPECT_EQ(FormatTimeStamp(0x7FFFFFFF), "2038.01.19 11:14:07");
    EXPECT_EQ(FormatTimeStamp(static_cast<int32_t>(0x80000000u)), "无意义.");
    EXPECT_EQ(FormatTimeStamp(-1), "无意义.");
}

TEST_F(TimeStampTest, MakeTimeStamp) {
    // Local 8:00:00 on 1 January 1970 is stamp zero, so one second earlier, 7:59:59, already falls
    // outside the range and gives -1 below.
    EXPECT_EQ(MakeTimeStamp(1970, 1, 1, 8, 0, 0), 0);
    // 30 February carries over to 1 March.
    EXPECT_EQ(MakeTimeStamp(2012, 2, 30, 0, 0, 0), MakeTimeStamp(2012, 3, 1, 0, 0, 0));
    // Formatting the carried-over date shows that the clock time survives the normalization.
    EXPECT_EQ(FormatTimeStamp(MakeTimeStamp(2012, 2, 30, 12, 34, 56)), "2012.03.01 12:34:56");
    // Before 1970 (UTC) and after 2038 cannot be represented.
    EXPECT_EQ(MakeTimeStamp(1970, 1, 1, 7, 59, 59), -1);
    EXPECT_EQ(MakeTimeStamp(2040, 1, 1, 0, 0, 0), -1);
}

}  // namespace
}  // namespace vantle

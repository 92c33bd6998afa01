/*
 * Checks the conversions between 32-bit time stamps, their eight-digit hex text and local calendar
 * time, under the ShanghaiTimeTest fixture, where stamp zero reads 8:00:00 on 1970-1-1. Stamp
 * texts are padded and read, turned into the date and time texts of the pickers, and parsed back.
 * Calendar values become stamp texts, with -1 for dates outside the range. The command-line report
 * texts are compared whole, including stamp texts that carry their own line break.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/image/ValueFormat.h"
#include "core/tools/TimeStampConvert.h"
#include "support/ShanghaiTime.h"

namespace vantle {
namespace {

class TimeStampConvertTest : public test::ShanghaiTimeTest {};

TEST_F(TimeStampConvertTest, StampTextPaddedAndRead) {
    struct Case {
        const char* text;
        const char* padded;
        int32_t stamp;
    };
    // Padding only adds zeros on the left, up to eight characters, and never shortens the text.
    // Reading keeps the 32-bit pattern, so 80000000 and above come out negative, and text such as
    // ZZ that holds no hex digits reads as 0.
    const Case cases[] = {
        {"0", "00000000", 0},
        {"", "00000000", 0},
        {"4F", "0000004F", 0x4F},
        {"7FFFFFFF", "7FFFFFFF", 0x7FFFFFFF},
        {"80000000", "80000000", static_cast<int32_t>(0x80000000u)},  // not clamped: a negative stamp
        {"FFFFFFFF", "FFFFFFFF", -1},
        {"ZZ", "000000ZZ", 0},
        {"-1", "000000-1", -1},
        {"123456789", "123456789", -1},  // beyond 32 bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PadStampText(c.text), c.padded) << c.text;
        EXPECT_EQ(StampFromText(c.text), c.stamp) << c.text;
    }
}

TEST_F(TimeStampConvertTest, StampToCalendar) {
    struct Case {
        const char* text;
        const char* date;
        const char* time;
    };
    // 0x4F is 79 seconds, that is one minute and 19 seconds, so stamp 0x4F reads 8:01:19 on top of
    // the eight hours that stamp zero already shows.
    const Case cases[] = {
        {"0", "1970-1-1", "8:00:00"},
        {"4F", "1970-1-1", "8:01:19"},
        {"7FFFFFFF", "2038-1-19", "11:14:07"},
        {"22A37330", "1988-6-1", "12:00:00"},  // in daylight saving time
        {"4FA5CE43", "2012-5-6", "9:05:07"},
    };
    for (const Case& c : cases) {
        StampConversion conversion = ConvertStampText(c.text);
        ASSERT_TRUE(conversion.calendar) << c.text;
        EXPECT_EQ(PickerDateText(*conversion.calendar), c.date) << c.text;
        EXPECT_EQ(PickerTimeText(*conversion.calendar), c.time) << c.text;
        // And back: the pickers' texts give the padded stamp again.
        EXPECT_EQ(StampTextFromCalendar(ParseDateTimeText(c.time, c.date)), PadStampText(c.text)) << c.text;
    }
    // Negative stamps have no calendar time, so the conversion leaves calendar empty.
    EXPECT_FALSE(ConvertStampText("80000000").calendar);
    EXPECT_FALSE(ConvertStampText("FFFFFFFF").calendar);
}

TEST_F(TimeStampConvertTest, ParseDateTimeText) {
    struct Case {
        const char* time;
        const char* date;
        CalendarTime parsed;
    };
    // Parts are filled from both ends: one number goes to the last field, and two numbers go to
    // the first and the last, leaving the middle zero. Each part is read from its leading sign and
    // digits, so "1 2" gives 1, and an overlong number stops at INT32_MAX.
    const Case cases[] = {
        {"9:05:07", "2012-5-6", {2012, 5, 6, 9, 5, 7}},
        {"30", "2012", {0, 0, 2012, 0, 0, 30}},  // no separator: everything is the last part
        {"12:34", "2012-05", {2012, 0, 5, 12, 0, 34}},
        {" 7x:+8:-9", " 1999y-1 2-3", {1999, 1, 3, 7, 8, -9}},
        {"::", "--", {0, 0, 0, 0, 0, 0}},
        {"99999999999:0:0", "2012-1-1", {2012, 1, 1, INT32_MAX, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseDateTimeText(c.time, c.date), c.parsed) << c.time << " " << c.date;
}

TEST_F(TimeStampConvertTest, CalendarToStamp) {
    EXPECT_EQ(StampTextFromCalendar({1970, 1, 1, 8, 0, 0}), "00000000");
    EXPECT_EQ(StampTextFromCalendar({1970, 1, 1, 8, 1, 19}), "0000004F");
    // A date out of the stamps' range gives -1.
    EXPECT_EQ(StampTextFromCalendar({1900, 1, 1, 0, 0, 0}), "FFFFFFFF");
    EXPECT_EQ(StampTextFromCalendar({2040, 1, 1, 0, 0, 0}), "FFFFFFFF");
    // Summer dates come back as the same stamp: daylight saving as the zone has it.
    EXPECT_EQ(StampTextFromCalendar({1988, 6, 1, 12, 0, 0}), "22A37330");
    // The numeric form agrees with the stamp text above for the same summer date.
    EXPECT_EQ(MakeTimeStamp(1988, 6, 1, 12, 0, 0), 0x22A37330);
}

TEST_F(TimeStampConvertTest, NowIsTheClock) {
    std::time_t before = std::time(nullptr);
    // The current local time goes through the text form and back, and must fall between two reads
    // of the system clock taken around it, so a slip of a whole hour in the zone would fail.
    int32_t now = StampFromText(StampTextFromCalendar(CurrentLocalTime()));
    std::time_t after = std::time(nullptr);
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

TEST_F(TimeStampConvertTest, CommandLineTexts) {
    // Each report is two CRLF lines. A stamp with no calendar time prints 无意义., and a date before
    // the range prints FFFFFFFF.
    EXPECT_EQ(StampToCalendarText("4F"), "时间戳值：0000004F\r\n日历时间：1970-1-1 8:01:19\r\n");
    EXPECT_EQ(StampToCalendarText("80000000"), "时间戳值：80000000\r\n日历时间：无意义.\r\n");
    EXPECT_EQ(CalendarToStampText("2012-5-6", "9:05:07"), "日历时间：2012-5-6 9:05:07\r\n时间戳值：4FA5CE43\r\n");
    EXPECT_EQ(CalendarToStampText("1969-1-1", "0:00:00"), "日历时间：1969-1-1 0:00:00\r\n时间戳值：FFFFFFFF\r\n");
    // A stamp text is printed whole, a line break of its own included (fuzz/regressions/
    // editors-stamp-with-line-break, where the fuzz target's line count forgot it).
    const std::string withBreak("M\0\0\0\0\0\r\n", 8);
    EXPECT_EQ(StampToCalendarText(withBreak), "时间戳值：" + withBreak + "\r\n日历时间：1970-1-1 8:00:00\r\n");
    // "1\r\n" is three characters, so padding adds five zeros and the stamp reads as 1, that is
    // 8:00:01. The text's own break and the line's break both appear.
    EXPECT_EQ(StampToCalendarText("1\r\n"), "时间戳值：000001\r\n\r\n日历时间：1970-1-1 8:00:01\r\n");
}

}  // namespace
}  // namespace vantle

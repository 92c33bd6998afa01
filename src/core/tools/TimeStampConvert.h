#pragma once
// The arithmetic of the time stamp converter: a PE time stamp (seconds since 1970-01-01 00:00:00
// UTC, typed as up to eight hexadecimal digits) to the local calendar time the date and time
// pickers show, and back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantle {

// A local calendar date and time, each member as a plain number (month 1 to 12).
struct CalendarTime {
    int32_t year = 1970;
    int32_t month = 1;
    int32_t day = 1;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    friend bool operator==(const CalendarTime&, const CalendarTime&) = default;
};

// The field's limit: a stamp text holds at most eight characters.
inline constexpr size_t kStampTextLimit = 8;

// `text` padded on the left with '0' to eight characters ("4F" -> "0000004F"); a text of eight
// characters or more stays as it is.
std::string PadStampText(std::string_view text);

// The stamp a text names: its hexadecimal digits (after optional white space, sign and "0x") as a
// 32-bit value, taken as signed. Values of 0x80000000 and above are negative stamps; so is any
// value beyond 32 bits. A text without digits gives 0.
int32_t StampFromText(std::string_view text);

// The local calendar time of a stamp, nullopt for a negative one (which no picker can show).
std::optional<CalendarTime> LocalCalendarTime(int32_t stamp);

// The pickers' texts: "2012-5-6" and "9:05:07".
std::string PickerDateText(const CalendarTime& time);
std::string PickerTimeText(const CalendarTime& time);

// Six numbers from the pickers' texts "H:M:S" and "Y-M-D". Each text is split at its first
// separator and the rest again at its first; a missing separator leaves the part before it
// empty and keeps the whole rest for what follows. Each part reads as a signed decimal number
// from its start (leading white space skipped, 0 without digits).
CalendarTime ParseDateTimeText(std::string_view timeText, std::string_view dateText);

// The stamp of a local calendar time as eight digits ("%08X" of MakeTimeStamp; FFFFFFFF when it
// cannot be represented).
std::string StampTextFromCalendar(const CalendarTime& time);

// The local date and time now, from the system clock.
CalendarTime CurrentLocalTime();

// "计算(&K)" in the time stamp to calendar time direction: the stamp text padded, and the
// calendar time the pickers then show (nullopt: a negative stamp, the pickers stay as they were).
struct StampConversion {
    std::string stampText;
    std::optional<CalendarTime> calendar;
};
StampConversion ConvertStampText(std::string_view text);

// The command-line texts of the two directions, each two lines ending with "\r\n":
// "时间戳值：0000004F" and "日历时间：1970-1-1 8:01:19" (or "无意义." for a negative stamp);
// "日历时间：" with the date and time as given and "时间戳值：" with the stamp.
std::string StampToCalendarText(std::string_view stampText);
std::string CalendarToStampText(std::string_view dateText, std::string_view timeText);

}  // namespace vantle

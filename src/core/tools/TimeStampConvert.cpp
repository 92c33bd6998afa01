/*
 * Converts between typed hexadecimal time stamps and local calendar times, and builds the
 * command-line texts of both directions. The stamp direction runs the text through StampFromText
 * and then LocalCalendarTime, while PadStampText gives the text to show. The calendar direction
 * splits the pickers' texts with SplitFirst, reads each part with ReadDecimal, and formats
 * MakeTimeStamp's result as eight hexadecimal digits.
 */
#include "core/tools/TimeStampConvert.h"

#include <ctime>
#include <limits>

#include "core/image/Gbk.h"
#include "core/image/HexNumber.h"
#include "core/image/TextFormat.h"
#include "core/image/ValueFormat.h"

namespace vantle {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A signed decimal number from the start of `text`, held within the 32-bit range.
int32_t ReadDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    // kLimit is 2^31, one past the int32 maximum. Clamping to it keeps a long run of digits from
    // overflowing, and still lets "-2147483648" reach the smallest int32.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kLimit) value = kLimit;
    }
    if (negative) return static_cast<int32_t>(-value);
    // A positive value clamped at kLimit comes back as the int32 maximum, so "9999999999" reads as
    // 2147483647.
    return static_cast<int32_t>(value < kLimit ? value : kLimit - 1);
}

// Splits `text` at its first `separator`: the part before it (empty without one) and the rest.
std::pair<std::string_view, std::string_view> SplitFirst(std::string_view text, char separator) {
    size_t at = text.find(separator);
    if (at == std::string_view::npos) return {std::string_view(), text};
    return {text.substr(0, at), text.substr(at + 1)};
}

}  // namespace

std::string PadStampText(std::string_view text) {
    size_t length = Utf8Length(text);
    std::string padded;
    // Padding is added only while the length is under the limit; a longer text is kept whole, not
    // cut.
    if (length < kStampTextLimit) padded.assign(kStampTextLimit - length, '0');
    padded += text;
    return padded;
}

int32_t StampFromText(std::string_view text) {
    HexNumber number = ScanHexNumber(text);
    // A magnitude at or beyond kTooLarge saturates to 0xFFFFFFFF. The negation then wraps in
    // unsigned arithmetic, so "-1" gives 0xFFFFFFFF, which reads back as -1.
    uint32_t value = number.magnitude >= HexNumber::kTooLarge ? 0xFFFFFFFFu : static_cast<uint32_t>(number.magnitude);
    if (number.negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

std::optional<CalendarTime> LocalCalendarTime(int32_t stamp) {
    if (stamp < 0) return std::nullopt;
    std::time_t t = stamp;
    std::tm tm{};
    // localtime_r fills the caller's own tm, with no shared static buffer; if it fails, the result
    // is also nullopt.
    if (localtime_r(&t, &tm) == nullptr) return std::nullopt;
    return CalendarTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string PickerDateText(const CalendarTime& time) { return Format("%d-%d-%d", time.year, time.month, time.day); }

std::string PickerTimeText(const CalendarTime& time) {
    return Format("%d:%02d:%02d", time.hour, time.minute, time.second);
}

CalendarTime ParseDateTimeText(std::string_view timeText, std::string_view dateText) {
    auto [hour, timeRest] = SplitFirst(timeText, ':');
    auto [minute, second] = SplitFirst(timeRest, ':');
    auto [year, dateRest] = SplitFirst(dateText, '-');
    auto [month, day] = SplitFirst(dateRest, '-');
    // The parts go in CalendarTime's member order, which is year, month, day, hour, minute,
    // second, not the order of the parameters.
    return {ReadDecimal(year),   ReadDecimal(month),  ReadDecimal(day),
            ReadDecimal(hour),   ReadDecimal(minute), ReadDecimal(second)};
}

std::string StampTextFromCalendar(const CalendarTime& time) {
    int32_t stamp = MakeTimeStamp(time.year, time.month, time.day, time.hour, time.minute, time.second);
    return Format("%08X", static_cast<uint32_t>(stamp));
}

CalendarTime CurrentLocalTime() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

StampConversion ConvertStampText(std::string_view text) {
    // StampFromText reads the text as typed, not the padded one, so a sign or "0x" prefix stays at
    // its start; "-1" padded would become "000000-1".
    return {PadStampText(text), LocalCalendarTime(StampFromText(text))};
}

std::string StampToCalendarText(std::string_view stampText) {
    StampConversion conversion = ConvertStampText(stampText);
    std::string text = "时间戳值：" + conversion.stampText + "\r\n日历时间：";
    if (conversion.calendar) {
        // The date and time are joined by one space, in the same formats the pickers show.
        text += PickerDateText(*conversion.calendar) + " " + PickerTimeText(*conversion.calendar);
    } else {
        text += "无意义.";
    }
    return text + "\r\n";
}

std::string CalendarToStampText(std::string_view dateText, std::string_view timeText) {
    std::string text = "日历时间：";
    text += dateText;
    text += ' ';
    text += timeText;
    // ParseDateTimeText takes the time text first, the reverse of this function's parameter order.
    text += "\r\n时间戳值：" + StampTextFromCalendar(ParseDateTimeText(timeText, dateText)) + "\r\n";
    return text;
}

}  // namespace vantle

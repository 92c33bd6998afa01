#pragma once
// printf-style formatting into std::string, checked by the compiler against its arguments.
// The report texts are defined by printf formats, so this is the one way to fill them.

#include <cstddef>
#include <string>

namespace vantle {

// Appends the formatted text to `out`.
void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Returns the formatted text.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The report's recurring rule lines, each followed by "\r\n".
inline constexpr const char kBanner[] =
    "================================================================================================\r\n";
inline constexpr const char kRule[] =
    "------------------------------------------------------------------------------------------------\r\n";
inline constexpr const char kShortRule[] =
    "------------------------------------------------------------\r\n";
static_assert(sizeof(kBanner) - 1 == 96 + 2);
static_assert(sizeof(kRule) - 1 == 96 + 2);
static_assert(sizeof(kShortRule) - 1 == 60 + 2);

// 96 '=' without a line end: the last line of the report and of the file information page.
inline constexpr const char kBannerNoEol[] =
    "================================================================================================";
static_assert(sizeof(kBannerNoEol) - 1 == 96);

}  // namespace vantle

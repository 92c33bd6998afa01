#pragma once
// The report's rule lines as they appear in a line list (without their line ends).

#include <string>

namespace vantle::test {

inline const std::string kBannerLine(96, '=');
inline const std::string kRuleLine(96, '-');
inline const std::string kShortRuleLine(60, '-');

}  // namespace vantle::test

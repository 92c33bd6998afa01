/*
 * Converts dialog units to pixels from a font's measured base width and height. Rounding is half
 * away from zero, so negative offsets mirror positive ones.
 */
#include "gui/platform/DialogUnits.h"

#include <QFontMetrics>

namespace vantle {

namespace {

// units * numerator / denominator, rounded half away from zero.
int ScaleRounded(int units, int numerator, int denominator) {
    // The product is widened so that large unit counts cannot overflow int before the division.
    long long product = static_cast<long long>(units) * numerator;
    long long half = denominator / 2;
    long long result = product >= 0 ? (product + half) / denominator : -((-product + half) / denominator);
    return static_cast<int>(result);
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Half the average width, rounded up: 364 px of letters gives 364/26 = 14, then (14+1)/2 = 7.
    baseWidth_ = (letters / 26 + 1) / 2;
    baseHeight_ = metrics.height();
    if (baseWidth_ < 1) baseWidth_ = 1;
    if (baseHeight_ < 1) baseHeight_ = 1;
}

// With base width 7, X(6) is (42+2)/4 = 11, so 10.5 rounds up.
int DialogUnits::X(int units) const { return ScaleRounded(units, baseWidth_, 4); }
int DialogUnits::Y(int units) const { return ScaleRounded(units, baseHeight_, 8); }

}  // namespace vantle

#include "gui/platform/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace vantle {

namespace {

constexpr int kPointSize = 9;

// Pixels of a 9-point font on the primary screen, rounded to an even number.
int EvenPixelSize() {
    double dpi = 96.0;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInchY();
    int pixels = static_cast<int>(std::lround(kPointSize * dpi / 72.0));
    if (pixels % 2 != 0) ++pixels;
    return pixels < 10 ? 10 : pixels;
}

}  // namespace

QStringList DialogFontFamilies() {
    // 宋体 draws its Latin letters half as wide as its Chinese characters, all of one width, and
    // reads at 9 pt as a plain face. Where it is missing, the faces that keep those widths come
    // first (texts aligned with blanks stay aligned), then other plain CJK faces.
    return {QStringLiteral("宋体"),                  QStringLiteral("SimSun"),
            QStringLiteral("NSimSun"),               QStringLiteral("Noto Sans Mono CJK SC"),
            QStringLiteral("Source Han Mono SC"),    QStringLiteral("WenQuanYi Zen Hei Mono"),
            QStringLiteral("Noto Sans CJK SC"),      QStringLiteral("Source Han Sans SC"),
            QStringLiteral("WenQuanYi Zen Hei"),     QStringLiteral("Droid Sans Fallback")};
}

QFont DialogFont() {
    QFont font;
    font.setFamilies(DialogFontFamilies());
    font.setPointSize(kPointSize);
    return font;
}

QStringList ReportFontFamilies() {
    return {QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("Source Han Mono SC"),
            QStringLiteral("NSimSun"),                QStringLiteral("新宋体"),
            QStringLiteral("Sarasa Mono SC"),         QStringLiteral("WenQuanYi Zen Hei Mono"),
            QStringLiteral("WenQuanYi Micro Hei Mono")};
}

bool HasTwoColumnCjk(const QFont& font) {
    QFontMetricsF metrics(font);
    const qreal narrow = metrics.horizontalAdvance(QStringLiteral("0"));
    return narrow > 0 && metrics.horizontalAdvance(QStringLiteral("W")) == narrow &&
           metrics.horizontalAdvance(QStringLiteral("区")) == 2 * narrow &&
           metrics.horizontalAdvance(QStringLiteral("：")) == 2 * narrow;
}

QFont ReportFont() {
    const QStringList installed = QFontDatabase::families();
    const int pixels = EvenPixelSize();
    for (const QString& family : ReportFontFamilies()) {
        if (!installed.contains(family, Qt::CaseInsensitive)) continue;
        QFont font(family);
        font.setPixelSize(pixels);
        font.setFixedPitch(true);
        font.setStyleHint(QFont::TypeWriter);
        font.setKerning(false);
        if (HasTwoColumnCjk(font)) return font;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixels);
    return font;
}

}  // namespace vantle

/*
 * Draws each toolbar command's image with QPainter rectangles, paths and text in a 23 x 15 logical
 * space, and wraps that drawing in a QIconEngine so each requested size is rendered directly
 * rather than scaled from a bitmap. ToolbarImage makes one engine per command. Qt calls paint or
 * pixmap on it: paint turns the target rectangle into device pixels and centres the result, and
 * pixmap fits the size to the image's proportions, then looks it up in QPixmapCache. On a miss it
 * renders with a scaled painter and greys disabled images through the application style. A command
 * the switch does not name yields a transparent image.
 */
#include "gui/app/ToolbarImages.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>

#include <cstdlib>

#include "gui/app/Commands.h"

namespace vantle {

namespace {

// A folder, for opening a file.
void DrawFolder(QPainter& p) {
    p.setPen(QColor(120, 90, 20));
    p.setBrush(QColor(240, 200, 80));
    // Half-unit coordinates put the one-unit pen strokes on pixel centres at the base size, so
    // each stroke covers whole pixels instead of blurring across two.
    p.drawRect(QRectF(3.5, 3.5, 15, 10));
    p.drawRect(QRectF(3.5, 1.5, 6, 2));
    p.setBrush(QColor(250, 220, 120));
    // The lighter flap is drawn after the body, so it covers the body's lower part and reads as
    // the open front.
    QPainterPath flap;
    flap.moveTo(5.5, 6.5);
    flap.lineTo(21.5, 6.5);
    flap.lineTo(18.5, 13.5);
    flap.lineTo(3.5, 13.5);
    flap.closeSubpath();
    p.drawPath(flap);
}

// A sheet with a folded corner and a short label: one header or table of the image.
void DrawSheet(QPainter& p, const QString& label, const QColor& accent) {
    p.setPen(QColor(80, 80, 80));
    p.setBrush(Qt::white);
    QPainterPath sheet;
    sheet.moveTo(2.5, 0.5);
    sheet.lineTo(17.5, 0.5);
    sheet.lineTo(20.5, 3.5);
    sheet.lineTo(20.5, 14.5);
    sheet.lineTo(2.5, 14.5);
    sheet.closeSubpath();
    p.drawPath(sheet);
    // The accent strip runs inside the left edge of the outline; the label's rectangle starts at x
    // 6, just after it.
    p.fillRect(QRectF(3, 1, 3, 13.5), accent);
    // The pixel size is in the logical 23 x 15 space, so the text grows with the painter's scale
    // like the shapes do.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(8);
    font.setBold(true);
    p.setFont(font);
    p.setPen(accent.darker(150));
    p.drawText(QRectF(6, 1, 14.5, 13.5), Qt::AlignCenter, label);
}

// A grid, for the section table.
void DrawGrid(QPainter& p) {
    p.setPen(QColor(60, 90, 140));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 1.5, 18, 12));
    p.fillRect(QRectF(3, 2, 17.5, 3), QColor(150, 180, 230));
    // Three row lines below the header band (y 2 to 5) and two column lines make a three by four
    // grid.
    for (double y : {5.5, 8.5, 11.5}) p.drawLine(QPointF(2.5, y), QPointF(20.5, y));
    for (double x : {8.5, 14.5}) p.drawLine(QPointF(x, 1.5), QPointF(x, 13.5));
}

// A question mark in a circle, for About.
void DrawAbout(QPainter& p) {
    p.setPen(QColor(30, 70, 160));
    p.setBrush(QColor(70, 130, 220));
    p.drawEllipse(QRectF(4.5, 0.5, 14, 14));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(4.5, 0.5, 14, 14), Qt::AlignCenter, QStringLiteral("?"));
}

// Draws the image of `command` in a 23 x 15 space, whatever the painter's scale.
void DrawToolbarImage(QPainter& p, int command) {
    // Antialiasing is needed because, once scaled, most of these coordinates fall between device
    // pixels.
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (command) {
        case cmd::kFileOpen: DrawFolder(p); break;
        case cmd::kDosHeader: DrawSheet(p, QStringLiteral("MZ"), QColor(40, 130, 60)); break;
        case cmd::kFileHeader: DrawSheet(p, QStringLiteral("FH"), QColor(40, 90, 170)); break;
        case cmd::kOptionalHeader: DrawSheet(p, QStringLiteral("OH"), QColor(130, 60, 160)); break;
        case cmd::kDataDirectory: DrawSheet(p, QStringLiteral("DD"), QColor(190, 110, 20)); break;
        case cmd::kSectionTable: DrawGrid(p); break;
        case cmd::kImportTable: DrawSheet(p, QStringLiteral("IT"), QColor(20, 130, 140)); break;
        case cmd::kDebugDirectory: DrawSheet(p, QStringLiteral("DB"), QColor(170, 40, 40)); break;
        case cmd::kAppAbout: DrawAbout(p); break;
        // An unlisted command draws nothing, leaving the pixmap transparent.
        default: break;
    }
}

// An icon drawn afresh for every size it is asked for, in device pixels: the toolbar at any
// scale factor, the menus at their smaller size, all without scaling a bitmap.
class ToolbarIconEngine : public QIconEngine {
public:
    explicit ToolbarIconEngine(int command) : command_(command) {}

    QIconEngine* clone() const override { return new ToolbarIconEngine(command_); }
    QString key() const override { return QStringLiteral("vantle-toolbar"); }

    // The image's proportions kept inside `size`; a size that keeps them but for rounding is
    // taken as it is.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        // Example: asked for 34 x 23, the fit is 34 x 22; that is within one pixel on both axes,
        // so 34 x 23 is returned as asked. Asked for 32 x 32, the fit is 32 x 20, which is
        // returned instead.
        const QSize fitted = kToolbarImageSize.scaled(size, Qt::KeepAspectRatio);
        if (std::abs(fitted.width() - size.width()) <= 1 && std::abs(fitted.height() - size.height()) <= 1) return size;
        return fitted;
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QSize actual = actualSize(size, mode, state);
        // A zero or negative size gives a null pixmap rather than painting into nothing.
        if (actual.isEmpty()) return {};
        // The key holds only whether the mode is Disabled, since that is the one derived look;
        // Normal, Active and Selected share one cached pixmap, and the state is not part of the
        // key.
        const QString cacheKey = QStringLiteral("vantle-toolbar-%1-%2x%3-%4")
                                     .arg(command_)
                                     .arg(actual.width())
                                     .arg(actual.height())
                                     .arg(mode == QIcon::Disabled ? 1 : 0);
        QPixmap image;
        if (QPixmapCache::find(cacheKey, &image)) return image;
        image = QPixmap(actual);
        image.fill(Qt::transparent);
        {
            // The brace ends the painter before the image is handed to the style and the cache.
            QPainter p(&image);
            // Maps the 23 x 15 drawing onto the actual pixels; for 46 x 30 both factors are 2.
            p.scale(qreal(actual.width()) / kToolbarImageSize.width(), qreal(actual.height()) / kToolbarImageSize.height());
            DrawToolbarImage(p, command_);
        }
        if (mode == QIcon::Disabled) {
            QStyleOption option;
            option.palette = QApplication::palette();
            // The disabled look is generated from the finished normal drawing, using the current
            // application palette.
            image = QApplication::style()->generatedIconPixmap(QIcon::Disabled, image, &option);
        }
        QPixmapCache::insert(cacheKey, image);
        return image;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // With no device to ask, the ratio falls back to 1.
        const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatio() : 1.0;
        // Example: a 23 x 15 rectangle at ratio 2 asks for a 46 x 30 pixmap.
        QPixmap image = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
        image.setDevicePixelRatio(ratio);
        // The pixmap's size in logical units; it can be smaller than the rectangle when the
        // proportions differ, and the drawing below centres it. For example, a 32 x 32 rectangle
        // at ratio 1 gets a 32 x 20 image drawn 6 units down.
        const QSizeF shown = QSizeF(image.size()) / ratio;
        painter->drawPixmap(QRectF(QPointF(rect.x() + (rect.width() - shown.width()) / 2,
                                           rect.y() + (rect.height() - shown.height()) / 2),
                                   shown),
                            image, QRectF(image.rect()));
    }

private:
    int command_;
};

}  // namespace

// QIcon takes ownership of the engine and deletes it.
QIcon ToolbarImage(int command) { return QIcon(new ToolbarIconEngine(command)); }

}  // namespace vantle

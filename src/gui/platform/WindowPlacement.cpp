#include "gui/platform/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace vantle {

QRect AvailableArea(const QWidget* window) {
    QScreen* screen = window->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QMargins FrameAllowance(const QWidget* window) {
    if (window->windowHandle() != nullptr) {
        const QRect frame = window->frameGeometry();
        const QRect inner = window->geometry();
        if (frame != inner)
            return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom()};
    }
    // Not shown yet, or the window manager has not yet said how wide its frame is. Allow for a title
    // bar a little taller than the style's and a border on every side.
    const int title = std::max(window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 24);
    constexpr int kBorder = 8;
    return {kBorder, title + kBorder, kBorder, kBorder};
}

QSize FitToScreen(const QWidget* window, QSize wanted) {
    const QMargins frame = FrameAllowance(window);
    const QSize room = AvailableArea(window).size().shrunkBy(frame);
    return wanted.boundedTo(room).expandedTo(QSize(1, 1));
}

void CenterOnScreen(QWidget* window, QSize wanted) {
    const QSize size = FitToScreen(window, wanted);
    const QSize minimum = window->minimumSize();
    if (minimum.width() > size.width() || minimum.height() > size.height())
        window->setMinimumSize(minimum.boundedTo(size));
    window->resize(size);

    const QRect area = AvailableArea(window);
    const QMargins frame = FrameAllowance(window);
    QRect outer(QPoint(0, 0), window->size().grownBy(frame));
    outer.moveCenter(area.center());
    // move() places the frame's top left corner.
    window->move(std::max(area.left(), outer.left()), std::max(area.top(), outer.top()));
}

}  // namespace vantle

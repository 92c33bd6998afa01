#include "gui/platform/WindowPlacement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace vantle {

namespace {

QRect AvailableGeometry(const QWidget* window) {
    QScreen* screen = window->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Room for the frame the window manager draws around the window's own area.
QSize FrameAllowance(const QWidget* window) {
    int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {16, title + 16};
}

}  // namespace

QSize FitToScreen(const QWidget* window, QSize wanted) {
    QSize room = AvailableGeometry(window).size() - FrameAllowance(window);
    return {std::max(1, std::min(wanted.width(), room.width())), std::max(1, std::min(wanted.height(), room.height()))};
}

void CenterOnScreen(QWidget* window, QSize wanted) {
    window->resize(FitToScreen(window, wanted));
    QRect area = AvailableGeometry(window);
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(std::max(area.left(), frame.left()), std::max(area.top(), frame.top()));
}

}  // namespace vantle

#include "gui/platform/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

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
    KeepFrameOnScreen(window);
}

void BringFrameInside(QWidget* window) {
    const QRect area = AvailableArea(window);
    const QMargins margins = FrameAllowance(window);
    const QRect frame = window->geometry().marginsAdded(margins);
    QPoint to = frame.topLeft();
    // Right and bottom first, so that a frame larger than the area keeps its title bar.
    if (frame.right() > area.right()) to.rx() -= frame.right() - area.right();
    if (frame.bottom() > area.bottom()) to.ry() -= frame.bottom() - area.bottom();
    to.setX(std::max(to.x(), area.left()));
    to.setY(std::max(to.y(), area.top()));
    if (to != frame.topLeft()) window->move(to);
}

namespace {

// Watches a window's showing: once its frame is known, brings the frame inside the available
// area. Until the window system reports the frame there is nothing to measure, so it looks again
// and again after the window is shown, until the frame has been known and unchanged for a while.
// The window manager may frame the window a little after it is shown, more than once, and on a
// loaded machine seconds later; so the looks go on, less often after the first seconds, for as
// long as a minute, and stop when the window is hidden.
class FrameKeeper : public QObject {
public:
    explicit FrameKeeper(QWidget* window) : QObject(window), window_(window) {
        setObjectName(QStringLiteral("frameKeeper"));
        window->installEventFilter(this);
        connect(&timer_, &QTimer::timeout, this, &FrameKeeper::Look);
        if (window->isVisible()) Start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_) {
            if (event->type() == QEvent::Show) Start();
            if (event->type() == QEvent::Hide) timer_.stop();
            // The window system tells where the window went, on a loaded machine only after the
            // looks have found its frame unchanged: a title bar it put above the area is brought
            // back then, within the first minute. (No user can drag a title bar there, so this
            // never undoes a move of theirs.)
            if (event->type() == QEvent::Move && shown_.isValid() && shown_.elapsed() < 60000 &&
                window_->frameGeometry() != window_->geometry() &&
                window_->frameGeometry().top() < AvailableArea(window_).top())
                BringFrameInside(window_);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Start() {
        shown_.start();
        looks_ = 0;
        steady_ = 0;
        last_ = QRect();
        timer_.setInterval(kFirstInterval);
        timer_.start();
    }

    void Look() {
        const QRect frame = window_->frameGeometry();
        if (frame != window_->geometry()) {
            // Known: every look brings it inside; unchanged for kSteadyLooks looks (and not before
            // the first two seconds are over), it is placed.
            BringFrameInside(window_);
            const QRect now = window_->frameGeometry();
            steady_ = now == last_ ? steady_ + 1 : 0;
            last_ = now;
            if (steady_ >= kSteadyLooks && looks_ >= kFirstLooks) timer_.stop();
        }
        ++looks_;
        if (looks_ == kFirstLooks) timer_.setInterval(kLaterInterval);
        if (looks_ >= kMostLooks) timer_.stop();
    }

    static constexpr int kFirstInterval = 20;   // ms, for the first two seconds
    static constexpr int kFirstLooks = 100;
    static constexpr int kLaterInterval = 250;  // ms, then up to a minute in all
    static constexpr int kMostLooks = kFirstLooks + 58 * 4;
    static constexpr int kSteadyLooks = 10;
    QWidget* window_;
    QTimer timer_;
    QElapsedTimer shown_;
    QRect last_;
    int looks_ = 0;
    int steady_ = 0;
};

}  // namespace

void KeepFrameOnScreen(QWidget* window) {
    if (window->findChild<QObject*>(QStringLiteral("frameKeeper"), Qt::FindDirectChildrenOnly) == nullptr)
        new FrameKeeper(window);
}

void FixDialogSize(QWidget* window) {
    const QSize size = FitToScreen(window, window->size().expandedTo(window->minimumSizeHint()));
    window->setFixedSize(size);
}

}  // namespace vantle

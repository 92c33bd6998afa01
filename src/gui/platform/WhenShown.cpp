#include "gui/platform/WhenShown.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "gui/platform/GuiThread.h"

namespace vantle {

namespace {

// Follows a widget until its window is exposed, then posts the work and goes.
class ExposureWatcher : public QObject {
public:
    ExposureWatcher(QWidget* window, std::function<void()> work) : QObject(window), window_(window), work_(std::move(work)) {
        window_->installEventFilter(this);
        WatchNativeWindow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_) {
            // The native window exists once the widget is created (shown).
            if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) WatchNativeWindow();
        } else if (watched == native_ && event->type() == QEvent::Expose && native_->isExposed()) {
            // The widget paints the exposed window after this filter; the work comes after that.
            Finish();
        }
        return false;
    }

private:
    void WatchNativeWindow() {
        QWindow* native = window_->windowHandle();
        if (native == nullptr || native == native_) return;
        if (native_) native_->removeEventFilter(this);
        native_ = native;
        native_->installEventFilter(this);
        if (native_->isExposed()) Finish();
    }

    void Finish() {
        if (done_) return;
        done_ = true;
        window_->removeEventFilter(this);
        if (native_) native_->removeEventFilter(this);
        Post(window_, std::move(work_));
        deleteLater();
    }

    QWidget* window_;
    QPointer<QWindow> native_;
    std::function<void()> work_;
    bool done_ = false;
};

}  // namespace

void RunWhenShown(QWidget* window, std::function<void()> work) { new ExposureWatcher(window, std::move(work)); }

}  // namespace vantle

// Every window of the program, opened as a user opens it, checked through the window manager's
// eyes: its frame, title bar included, lies inside the screen's available area, every button
// lies inside its window, no button, label or box has its text cut, and editors and pickers can
// be neither resized, maximised nor minimised. The tool windows come from the program's own list,
// so a window registered later is checked without a change here; pickers and the windows other
// windows open are found by pressing their buttons.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gui/GuiTestSupport.h"
#include "gui/app/CAboutDlg.h"
#include "gui/app/ShellGlobals.h"
#include "gui/editors/CEditorDlg.h"
#include "gui/editors/CPickerDlg.h"
#include "gui/window/ToolWindow.h"
#include "gui/wm/XSession.h"
#include "support/DebugImage.h"
#include "support/PeBuilder.h"

namespace vantle::test {
namespace {

QString Describe(const QWidget* w) {
    return w->objectName() + QStringLiteral(" \"") + w->windowTitle() + QStringLiteral("\"");
}

std::string Text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// The text a control shows, without its mnemonic marks.
QString ShownText(const QWidget* w) {
    QString text;
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
    else if (auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
    return text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

class WindowsOnScreenTest : public MainWindowTest {
protected:
    void SetUp() override {
        // An image with something in every editor and viewer, opened as File > Open does.
        PeBuilder pe = DebugImage(false, {{2, CodeViewRecord("C:\\build\\app.pdb")}});
        image_ = std::make_unique<TempFile>(pe.Bytes());
        Start({"vantle", image_->Path()});
    }

    // The visible top-level windows.
    static std::set<QWidget*> Shown() {
        std::set<QWidget*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isWindow()) shown.insert(w);
        return shown;
    }

    // Checks one window as the user sees it.
    void Check(QWidget* window) {
        SCOPED_TRACE(Describe(window).toStdString());
        ASSERT_TRUE(WaitUntilFramed(window)) << "never framed";
        const std::optional<QRect> framed = WindowManagerFrame(window);
        const std::optional<QRect> area = WorkArea();
        ASSERT_TRUE(framed && area);
        EXPECT_TRUE(area->contains(*framed)) << "frame " << Text(*framed) << " outside " << Text(*area);
        ++checked_;

        const QRect inside = window->rect();
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (button->window() != window || !button->isVisibleTo(window)) continue;
            // A button in a scrolling area is inside the window when the area is.
            QWidget* shownIn = button;
            for (QWidget* p = button->parentWidget(); p != window; p = p->parentWidget())
                if (qobject_cast<QScrollArea*>(p)) shownIn = p;
            const QRect at(shownIn->mapTo(window, QPoint(0, 0)), shownIn->size());
            EXPECT_TRUE(inside.contains(at)) << button->objectName().toStdString() << " at " << Text(at)
                                             << " outside the window " << Text(inside);
        }
        ExpectNoTextCut(window);
        if (qobject_cast<CEditorDlg*>(window) || qobject_cast<CPickerDlg*>(window)) {
            // Fixed-size, with a close button only: the window manager offers neither resizing
            // nor maximising, and draws no minimise or maximise button. (openbox keeps minimising
            // in its window menu for every window, whatever the window asks for.)
            const QStringList actions = AllowedActions(window);
            EXPECT_TRUE(actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"))) << actions.join(' ').toStdString();
            for (const char* forbidden :
                 {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
                EXPECT_FALSE(actions.contains(QLatin1String(forbidden))) << forbidden;
            const std::optional<unsigned> decorations = MotifDecorations(window);
            ASSERT_TRUE(decorations.has_value());
            EXPECT_EQ(*decorations & 0x60u, 0u) << "minimise or maximise button";
        }
    }

    // Each button, label and box is as wide as its text needs.
    static void ExpectNoTextCut(QWidget* window) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (w->window() != window || !w->isVisibleTo(window)) continue;
            const QString text = ShownText(w);
            if (text.trimmed().isEmpty()) continue;
            int needed = 0;
            if (auto* label = qobject_cast<QLabel*>(w)) {
                if (label->wordWrap() || label->textFormat() == Qt::RichText) continue;
                needed = label->sizeHint().width();
            } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
                needed = w->sizeHint().width();
            } else if (qobject_cast<QPushButton*>(w)) {
                // The style gives a button with text a minimum width of its own; what counts is the
                // text between the button's edges.
                needed = w->fontMetrics().horizontalAdvance(text) + 6;
            } else {
                continue;
            }
            EXPECT_GE(w->width(), needed) << w->objectName().toStdString() << " \"" << text.toStdString() << "\"";
        }
    }

    // Runs `start` (a command or a button press) and checks every window it opens, modal ones
    // while they run; then closes them, leaving the windows that were there before.
    void CheckWhatOpens(const std::function<void()>& start, const std::function<void(QWidget*)>& also = {}) {
        const std::set<QWidget*> before = Shown();
        std::set<QWidget*> seen;
        QTimer modal;
        modal.setInterval(20);
        QObject::connect(&modal, &QTimer::timeout, [&] {
            QWidget* running = QApplication::activeModalWidget();
            if (running == nullptr || before.count(running) || seen.count(running)) return;
            seen.insert(running);
            modal.stop();
            Check(running);
            if (also) also(running);
            running->close();
            modal.start();
        });
        modal.start();
        start();
        QTest::qWait(50);
        modal.stop();
        for (QWidget* w : Shown()) {
            if (before.count(w) || seen.count(w)) continue;
            seen.insert(w);
            Check(w);
            if (also) also(w);
            // Folding parts out (the address converter's formulas) makes a window taller.
            for (QPushButton* toggle : w->findChildren<QPushButton*>()) {
                if (!toggle->isCheckable() || toggle->isChecked() || !toggle->isEnabled() || toggle->window() != w)
                    continue;
                toggle->click();
                Check(w);
                toggle->click();
            }
            w->close();
        }
        QTest::qWait(20);
    }

    // Presses every enabled "…" button of `window`: pickers and the windows they open.
    void CheckPickers(QWidget* window) {
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            if (button->window() != window || !button->isEnabled() || !button->isVisibleTo(window)) continue;
            if (button->text() != QStringLiteral("…")) continue;
            SCOPED_TRACE(button->objectName().toStdString());
            CheckWhatOpens([button] { button->click(); });
        }
    }

    std::unique_ptr<TempFile> image_;
    int checked_ = 0;
};

TEST_F(WindowsOnScreenTest, MainWindowAndAboutBox) {
    Check(frame);
    CheckWhatOpens([this] { frame->Action(57664)->trigger(); });
    EXPECT_EQ(checked_, 2);
}

TEST_F(WindowsOnScreenTest, OpenDialog) {
    CheckWhatOpens([this] { frame->Action(57601)->trigger(); });
    EXPECT_GE(checked_, 1);
}

// Every tool window of the program's list, with its pickers and folding parts.
TEST_F(WindowsOnScreenTest, EveryToolWindow) {
    for (const ToolWindowEntry& entry : ToolWindowList()) {
        SCOPED_TRACE(entry.command);
        QAction* command = frame->Action(entry.command);
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->isEnabled());
        const int before = checked_;
        CheckWhatOpens([command] { command->trigger(); }, [this](QWidget* w) { CheckPickers(w); });
        EXPECT_GT(checked_, before) << "no window opened";
    }
}

}  // namespace
}  // namespace vantle::test

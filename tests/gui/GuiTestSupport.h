#pragma once
// Helpers of the desktop program's tests: the application object, finding widgets by their
// object names, letting posted work run.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

#include "gui/app/CMainFrame.h"
#include "gui/app/CVantleApp.h"
#include "gui/app/CVantleView.h"

namespace vantle::test {

inline CVantleApp& App() { return *static_cast<CVantleApp*>(QCoreApplication::instance()); }

// Runs everything posted to the user-interface thread so far.
inline void Settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The child of `root` with the given object name and type; fails the test when there is none.
template <class T>
T* Find(const QObject* root, const QString& name) {
    T* found = root->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << "no " << name.toStdString();
    return found;
}

// A core text as a text control shows it: line ends "\n".
inline QString Shown(const std::string& text) {
    return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// A main window started as the program starts, with `arguments` on its command line; Start
// returns once the window is on the screen and the command line has been dealt with.
class MainWindowTest : public ::testing::Test {
protected:
    void Start(const std::vector<std::string>& arguments = {"vantle"}) {
        ASSERT_TRUE(App().InitInstance(arguments));
        frame = App().MainFrame();
        // Under a real window manager on a loaded machine the first show can take seconds; the
        // wait ends as soon as the command line is done.
        ASSERT_TRUE(QTest::qWaitFor([this] { return frame->View()->CommandLineProcessed(); }, 60000));
        Settle();
    }
    void TearDown() override {
        App().ExitInstance();
        Settle();
    }

    // Opens the single-instance window of `kind` as its command does.
    template <class Dialog>
    Dialog* Open(DialogKind kind) {
        frame->OpenToolWindow(kind);
        Settle();
        return qobject_cast<Dialog*>(frame->Slot(kind).dialog.data());
    }

    // Opens `path` as File > Open does.
    void OpenFile(const std::string& path) {
        frame->View()->SetFileChooser([path](QWidget*) { return QString::fromStdString(path); });
        frame->View()->OpenFileFromMenu();
        Settle();
    }

    // The data directory editor's "…" button `id` (enabled) opens the window of `kind`, and a
    // second click finds that same window; the editor stays open. Returns the window.
    QDialog* ClickTwiceOpensOneWindow(QDialog* editor, const char* id, DialogKind kind) {
        SCOPED_TRACE(id);
        auto* button = Find<QPushButton>(editor, QString::fromLatin1(id));
        if (button == nullptr) return nullptr;
        EXPECT_EQ(button->text(), QStringLiteral("…"));
        EXPECT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
        QDialog* opened = frame->Slot(kind).dialog;
        EXPECT_NE(opened, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
        EXPECT_EQ(frame->Slot(kind).dialog, opened);
        EXPECT_TRUE(frame->Slot(DialogKind::DataDirectory).open);
        return opened;
    }

    CMainFrame* frame = nullptr;
};

}  // namespace vantle::test

// Pictures of the main window's finish: the report page's right-click menu, the Open dialog and
// the About box in Chinese, at 100 % and, on a HiDPI screen, at 200 %.

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include "gui/app/CMainFrame.h"
#include "gui/app/CVantleView.h"
#include "gui/app/Commands.h"
#include "gui/app/ShellGlobals.h"
#include "gui/app/StructurePage.h"
#include "gui/platform/TextView.h"
#include "gui/screenshots/Shots.h"

namespace vantle::shots {

namespace {

// Lets the event loop run for a while.
void Pause(int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 10) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

// Runs `command` (which opens a modal dialog and returns when it ends), saves the dialog as
// NAME once it is up and `ready` says so, then closes it.
bool SaveModal(CMainFrame* frame, int command, const QString& folder, const QString& name,
               const std::function<void(QDialog*)>& prepare = {}) {
    bool saved = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        if (prepare) prepare(dialog);
        Pause(100);
        saved = Save(dialog, folder, name);
        dialog->reject();
    });
    frame->Action(command)->trigger();
    return saved;
}

}  // namespace

void PrepareScaledScreen(int width, int height) {
    // One screen of width x height device pixels, half that at a scale factor of 2 (1920 x 1080:
    // smaller than the main window's first size, which is cut to it).
    static const std::string config =
        (std::filesystem::temp_directory_path() / ("vantle-shots-screen-" + std::to_string(getpid()) + ".json")).string();
    std::ofstream(config) << "{\"screens\": [{\"name\": \"hidpi\", \"x\": 0, \"y\": 0, \"width\": " << width
                          << ", \"height\": " << height
                          << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n";
    std::atexit([] { std::filesystem::remove(config); });
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    setenv("QT_SCALE_FACTOR", "2", 1);
}

bool SaveWindowShots(CMainFrame* frame, const QString& folder, const QString& suffix) {
    bool ok = true;

    // The report page with a few lines selected and its right-click menu open over them.
    frame->View()->ShowStructurePage();
    TextView* view = Shell().TheStructurePage->TextControl();
    view->setFocus();
    view->SetSelection(view->LineStartPosition(3), view->LineStartPosition(7));
    QApplication::processEvents();
    QMenu* menu = view->CreateContextMenu();
    const QPoint at = view->viewport()->mapToGlobal(QPoint(view->viewport()->width() / 3, view->viewport()->height() / 4));
    menu->popup(at);
    Pause(50);
    QPixmap picture = frame->grab();
    {
        QPainter painter(&picture);
        painter.drawPixmap(menu->pos() - frame->mapToGlobal(QPoint(0, 0)), menu->grab());
    }
    menu->close();
    delete menu;
    QApplication::processEvents();
    ok = SavePixmap(picture, folder, QStringLiteral("main-report-menu") + suffix) && ok;

    // The Open dialog, listing the folder of the sample image in detail.
    const QString sampleFolder =
        QString::fromStdString(std::filesystem::path(Shell().CurrentFilePath).parent_path().string());
    ok = SaveModal(frame, cmd::kFileOpen, folder, QStringLiteral("open-dialog") + suffix, [&](QDialog* dialog) {
             auto* files = qobject_cast<QFileDialog*>(dialog);
             if (files == nullptr) return;
             files->setDirectory(sampleFolder);
             files->setViewMode(QFileDialog::Detail);
             const auto* list = files->findChild<QTreeView*>(QStringLiteral("treeView"));
             for (int i = 0; i < 200 && list && list->model()->rowCount(list->rootIndex()) == 0; ++i) Pause(10);
         }) && ok;

    ok = SaveModal(frame, cmd::kAppAbout, folder, QStringLiteral("about") + suffix) && ok;
    return ok;
}

}  // namespace vantle::shots

// Renders the main window and the tool windows with a sample image open into PNG files.
//
//   vantle_screenshots OUTPUT_FOLDER
//   vantle_screenshots --scaled OUTPUT_FOLDER    the main window at 200 % (NAME-200.png)
//   vantle_screenshots --scaled-editors OUTPUT_FOLDER   the editors at 200 % (NAME-200.png)
//
// Run with QT_QPA_PLATFORM=offscreen (make screenshots does); no display is needed.

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <string>
#include <string_view>

#include "gui/app/CMainFrame.h"
#include "gui/app/CVantleApp.h"
#include "gui/app/CVantleView.h"
#include "gui/app/ShellGlobals.h"
#include "gui/screenshots/Shots.h"
#include "support/PeBuilder.h"

int main(int argc, char** argv) {
    // --scaled: the main window's pictures again on a HiDPI screen at 200 %, named NAME-200.
    // --scaled-editors: the editors, pickers and converters at 200 % on a 2560 x 1600 laptop
    // screen, which shows them whole.
    const bool scaledEditors = argc == 3 && std::string_view(argv[1]) == "--scaled-editors";
    const bool scaled = argc == 3 && (std::string_view(argv[1]) == "--scaled" || scaledEditors);
    if (scaled) {
        if (scaledEditors) vantle::shots::PrepareScaledScreen(2560, 1600);
        else vantle::shots::PrepareScaledScreen();
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    vantle::CVantleApp app(argc, argv);
    vantle::ShellGlobals globals;
    const std::vector<std::string>& args = app.CommandLine();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: vantle_screenshots [--scaled | --scaled-editors] OUTPUT_FOLDER\n");
        return 64;
    }
    const QString folder = QString::fromLocal8Bit(args[1].c_str());
    QDir().mkpath(folder);

    vantle::test::TempFile sample(vantle::shots::SampleImage(), "sample.exe");
    app.InitInstance({args[0], sample.Path()});
    vantle::CMainFrame* frame = app.MainFrame();
    vantle::shots::WaitUntilStarted();

    if (scaledEditors) {
        const bool ok = vantle::shots::SaveEditorShots(frame, folder, QStringLiteral("-200"));
        return app.ExitInstance(ok ? 0 : 1);
    }
    if (scaled) {
        frame->View()->ShowStructurePage();
        QApplication::processEvents();
        bool ok = vantle::shots::Save(frame, folder, QStringLiteral("main-structure-200"));
        ok = vantle::shots::SaveWindowShots(frame, folder, QStringLiteral("-200")) && ok;
        return app.ExitInstance(ok ? 0 : 1);
    }

    bool ok = vantle::shots::Save(frame, folder, QStringLiteral("main-file-info"));
    frame->View()->ShowStructurePage();
    QApplication::processEvents();
    ok = vantle::shots::Save(frame, folder, QStringLiteral("main-structure")) && ok;
    ok = vantle::shots::SaveWindowShots(frame, folder, QString()) && ok;
    ok = vantle::shots::SaveEditorShots(frame, folder) && ok;
    ok = vantle::shots::SaveViewerShots(frame, folder) && ok;
    ok = vantle::shots::SaveResourceShots(frame, folder) && ok;
    ok = vantle::shots::SaveSignatureShots(frame, folder) && ok;
    ok = vantle::shots::SaveLoaderShots(frame, folder) && ok;
    ok = vantle::shots::SaveDirectoryShots(frame, folder) && ok;
    ok = vantle::shots::SaveToolShots(frame, folder) && ok;
    return app.ExitInstance(ok ? 0 : 1);
}

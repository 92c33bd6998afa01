// Renders the main window with a sample image open into PNG files, one per page.
//
//   vantle_screenshots OUTPUT_FOLDER
//
// Run with QT_QPA_PLATFORM=offscreen (make screenshots does); no display is needed.

#include <QDir>
#include <QPixmap>
#include <QTabWidget>

#include <cstdio>
#include <string>

#include "gui/app/CMainFrame.h"
#include "gui/app/CVantleApp.h"
#include "gui/app/CVantleView.h"
#include "gui/app/FileInfoPage.h"
#include "gui/app/PageTabCtrl.h"
#include "gui/app/ShellGlobals.h"
#include "gui/app/StructurePage.h"
#include "support/PeBuilder.h"

namespace {

using vantle::test::PeBuilder;
using vantle::test::SectionSpec;

// A small 32-bit program: code, read-only data, data and resources, entry point in the code.
std::vector<uint8_t> SampleImage() {
    PeBuilder pe = PeBuilder::Pe32();
    pe.TimeDateStamp(0x5F3A1C2B).EntryPoint(0x1234);
    pe.Nt32(0x50, 0x5000);  // SizeOfImage
    pe.DataDirectory(1, 0x2000, 0x3C);
    pe.DataDirectory(2, 0x4000, 0x200);
    pe.AddSection({".text", 0x0E00, 0x1000, 0x0E00, 0x400, 0x60000020}, std::string(0x10, '\x90'));
    pe.AddSection({".rdata", 0x0600, 0x2000, 0x0600, 0x1200, 0x40000040});
    pe.AddSection({".data", 0x0300, 0x3000, 0x0200, 0x1800, 0xC0000040});
    pe.AddSection({".rsrc", 0x0200, 0x4000, 0x0200, 0x1A00, 0x40000040});
    pe.Resize(0x1C00);
    return pe.Bytes();
}

bool Save(QWidget* window, const QString& path) {
    QPixmap image = window->grab();
    if (!image.save(path)) {
        std::fprintf(stderr, "vantle_screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    vantle::CVantleApp app(argc, argv);
    vantle::ShellGlobals globals;
    const std::vector<std::string>& args = app.CommandLine();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: vantle_screenshots OUTPUT_FOLDER\n");
        return 64;
    }
    const QString folder = QString::fromLocal8Bit(args[1].c_str());
    QDir().mkpath(folder);

    vantle::test::TempFile sample(SampleImage(), "sample.exe");
    app.InitInstance({args[0], sample.Path()});
    vantle::CMainFrame* frame = app.MainFrame();
    QApplication::processEvents();

    bool ok = Save(frame, folder + QStringLiteral("/main-file-info.png"));
    frame->View()->ShowStructurePage();
    QApplication::processEvents();
    ok = Save(frame, folder + QStringLiteral("/main-structure.png")) && ok;
    return app.ExitInstance(ok ? 0 : 1);
}

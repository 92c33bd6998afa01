/*
 * Shared helpers of the screenshot program: a sample PE32 image to open, a wait until the main
 * window has started, and saving a widget's grab or any pixmap as NAME.png in a folder, with each
 * written or failed path reported.
 */
#include "gui/screenshots/Shots.h"

#include <QApplication>
#include <QPixmap>
#include <QThread>

#include "gui/app/CMainFrame.h"
#include "gui/app/CVantleView.h"
#include "gui/app/ShellGlobals.h"

#include <cstdio>

#include "support/PeBuilder.h"

namespace vantle::shots {

using vantle::test::PeBuilder;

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
    // The file ends exactly where .rsrc's raw data does: 0x1A00 + 0x200 = 0x1C00.
    pe.Resize(0x1C00);
    return pe.Bytes();
}

void WaitUntilStarted() {
    // This runs at most 1000 rounds of 10 ms, about ten seconds, and then returns even if the
    // command line was never processed.
    for (int i = 0; i < 1000; ++i) {
        QApplication::processEvents();
        CMainFrame* frame = Shell().MainFrame;
        if (frame != nullptr && frame->View() != nullptr && frame->View()->CommandLineProcessed()) break;
        QThread::msleep(10);
    }
    QApplication::processEvents();
}

bool Save(QWidget* window, const QString& folder, const QString& name) { return SavePixmap(window->grab(), folder, name); }

bool SavePixmap(const QPixmap& image, const QString& folder, const QString& name) {
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // Success prints the path on standard output. Failure prints it on standard error and returns
    // false.
    if (!image.save(path)) {
        std::fprintf(stderr, "vantle_screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace vantle::shots

#include "gui/app/CVantleApp.h"

#include <QLocale>

#include "core/Version.h"
#include "gui/app/AppIcon.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/CVantleDoc.h"
#include "gui/app/CVantleView.h"
#include "gui/app/Commands.h"
#include "gui/platform/Translations.h"

namespace vantle {

CVantleApp::CVantleApp(int& argc, char** argv) : QApplication(argc, argv) {
    // QApplication has taken its own options out of argv by now.
    for (int i = 0; i < argc; ++i) commandLine_.emplace_back(argv[i]);
    setApplicationName(QStringLiteral("Vantle"));
    setApplicationVersion(QStringLiteral(VANTLE_VERSION));
    // Every window and dialog shows the application's icon; the desktop entry of this name
    // gives the window its launcher entry and icon on Wayland.
    setWindowIcon(AppIcon());
    setDesktopFileName(QStringLiteral(VANTLE_APP_ID));
    // When the system gives no language (the C or POSIX locale), the program's locale is its
    // interface's: the toolkit's dates and the file types' descriptions in the Open dialog are
    // Chinese as well, not English.
    if (QLocale::system().language() == QLocale::C) QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Standard dialogs and menus speak the program's language.
    InstallToolkitTranslations(*this);
}

CVantleApp::~CVantleApp() = default;

bool CVantleApp::InitInstance(const std::vector<std::string>& arguments) {
    frame_ = std::make_unique<CMainFrame>();
    document_ = std::make_unique<CVantleDoc>();
    auto* view = new CVantleView(frame_.get());
    frame_->setCentralWidget(view);
    view->OnInitialUpdate(arguments);
    frame_->setWindowTitle(QString::fromUtf8(kMainTitle));
    frame_->show();
    frame_->repaint();
    return true;
}

int CVantleApp::ExitInstance(int exitCode) {
    frame_.reset();
    document_.reset();
    return exitCode;
}

}  // namespace vantle

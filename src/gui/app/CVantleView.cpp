/*
 * Opens PE files into the view's two pages and tells the tool windows. Every opening stores the
 * path in Shell().CurrentFilePath, rebuilds the structure page's report, then rewrites the file
 * information page; menu and drop opens then call RefreshOpenDialogs. The constructor empties the
 * path, so the pages' first initialisation in OnInitialUpdate finds no file.
 */
#include "gui/app/CVantleView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QVBoxLayout>

#include "gui/app/CMainFrame.h"
#include "gui/window/ToolWindow.h"
#include "gui/app/FileInfoPage.h"
#include "gui/app/PageTabCtrl.h"
#include "gui/app/ShellGlobals.h"
#include "gui/app/StructurePage.h"
#include "gui/platform/BusyCursor.h"
#include "gui/platform/FileDialogs.h"
#include "gui/platform/WhenShown.h"

namespace vantle {

namespace {

// Description and pattern pairs, each part ended by '|'.
constexpr const char kOpenFileFilter[] =
    "PE Files(.exe;.dll;.sys)|*.exe;*.dll;*.sys|EXE Files(.exe)|*.exe|DLL Files(.dll)|*.dll|SYS "
    "Files(.sys)|*.sys|All Files(*.*)|*.*|";

// The local file name of a path the user gave, as the bytes the file system knows.
std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

CVantleView::CVantleView(QWidget* parent)
    : QWidget(parent),
      tabs_(new PageTabCtrl(this)),
      fileInfoPage_(nullptr),
      structurePage_(nullptr),
      chooser_([](QWidget* owner) { return ChooseFileToOpen(owner, OpenFileNameFilters()); }) {
    setObjectName(QStringLiteral("dlg101"));
    setAcceptDrops(true);
    Shell().CurrentFilePath.clear();
    Shell().TheView = this;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    fileInfoPage_ = new FileInfoPage(tabs_);
    structurePage_ = new StructurePage(tabs_);
}

CVantleView::~CVantleView() {
    // HasShell is checked first because Shell() aborts once the shell object is gone.
    if (HasShell() && Shell().TheView == this) Shell().TheView = nullptr;
}

void CVantleView::OnInitialUpdate(const std::vector<std::string>& arguments) {
    tabs_->AddPage(QStringLiteral("文件信息"), fileInfoPage_, FileInfoPage::kTemplateId, 0);
    tabs_->AddPage(QStringLiteral("PE文件结构"), structurePage_, StructurePage::kTemplateId, 0);
    RunWhenShown(window(), [this, arguments] {
        ProcessCommandLine(arguments);
        commandLineProcessed_ = true;
    });
}

QStringList CVantleView::OpenFileNameFilters() { return NameFiltersFromList(QString::fromUtf8(kOpenFileFilter)); }

void CVantleView::SetFileChooser(std::function<QString(QWidget*)> chooser) { chooser_ = std::move(chooser); }

void CVantleView::OpenFileFromMenu() {
    const QString path = chooser_ ? chooser_(window()) : QString();
    // Cancel, or no chooser at all, leaves the open file and both pages untouched.
    if (path.isEmpty()) return;
    const BusyCursor busy;
    Shell().CurrentFilePath = LocalPath(path);
    structurePage_->BuildStructureReport();
    fileInfoPage_->ShowFileInfoText(FileInfoMode::FileInfo);
    RefreshOpenDialogs();
}

void CVantleView::OnDropFiles(const QList<QUrl>& urls) {
    const BusyCursor busy;
    // Several items only show the one-file hint and keep the open file. An empty list goes
    // straight to the refresh.
    if (urls.size() >= 2) {
        fileInfoPage_->ShowFileInfoText(FileInfoMode::OneFileHint);
    } else if (urls.size() == 1) {
        // A dropped item that is not a local file leaves no path to open.
        const QString path = urls.first().isLocalFile() ? urls.first().toLocalFile() : QString();
        Shell().CurrentFilePath = LocalPath(path);
        const QFileInfo info(path);
        structurePage_->BuildStructureReport();
        // A folder still becomes the open path and gets a structure report; only the info page
        // shows the folder hint. A non-local item's empty path is never taken as a folder.
        const bool folder = !path.isEmpty() && info.exists() && info.isDir();
        fileInfoPage_->ShowFileInfoText(folder ? FileInfoMode::FolderHint : FileInfoMode::FileInfo);
    }
    RefreshOpenDialogs();
}

void CVantleView::ProcessCommandLine(const std::vector<std::string>& arguments) {
    // Two arguments are the program path and one file. The file is stored as given, without
    // LocalPath. A lone program path changes nothing.
    if (arguments.size() == 2) {
        const BusyCursor busy;
        Shell().CurrentFilePath = arguments[1];
        structurePage_->BuildStructureReport();
        fileInfoPage_->ShowFileInfoText(FileInfoMode::FileInfo);
    } else if (arguments.size() > 2) {
        Shell().CurrentFilePath.clear();
        fileInfoPage_->ShowFileInfoText(FileInfoMode::OneFileHint);
    }
}

void CVantleView::ShowStructurePage() {
    setFocus();
    tabs_->SelectPage(StructurePage::kTemplateId);
}

void CVantleView::RefreshOpenDialogs() {
    CMainFrame* frame = Shell().MainFrame;
    // Before the main frame is registered there are no tool windows to reload.
    if (frame == nullptr) return;
    frame->ReloadToolWindows();
}

void CVantleView::dragEnterEvent(QDragEnterEvent* event) {
    // Accepting URL drags here and in dragMoveEvent is what lets a drop reach dropEvent.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CVantleView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CVantleView::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    OnDropFiles(event->mimeData()->urls());
}

}  // namespace vantle

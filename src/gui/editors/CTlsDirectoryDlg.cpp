/*
 * Runs the TLS directory editor on the shared field-list dialog. The constructor starts it with an
 * empty viewer and an empty callback list. Each ReadPage call rereads the directory from the file
 * and replaces the callback rows.
 */
#include "gui/editors/CTlsDirectoryDlg.h"

#include "core/loader/TlsDirectory.h"
#include "gui/app/ShellGlobals.h"

namespace vantle {

CTlsDirectoryDlg::CTlsDirectoryDlg(CMainFrame* owner)
    : CFieldListDlg(owner, DialogKind::TlsDirectory, kTemplateId, QSize(300, 250),
                    TlsDirectoryViewer(ViewerFile::None(), SectionList()), 1, 1512,
                    std::make_shared<TlsCallbackRows>()) {
    Initialise();
}

EditorPage CTlsDirectoryDlg::ReadPage(const ImageFile* file) {
    // A null file is read through ViewerFile::None(), the same source the constructor starts with,
    // against the shell's shared section list.
    TlsPage page = TlsDirectoryViewer(file ? ViewerFile::Over(*file) : ViewerFile::None(), Shell().Sections);
    // The callback rows and the read status go to the list under the fields before the page is
    // returned.
    SetListing(std::make_shared<TlsCallbackRows>(std::move(page.callbacks)), page.status);
    return page;
}

}  // namespace vantle

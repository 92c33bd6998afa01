/*
 * Shows the load configuration as fields in two columns above a guard-table list. ReadPage builds
 * one viewer page from the file and the shell's sections, stores its tables and status through
 * SetListing, and returns the page for ShowPage.
 */
#include "gui/editors/CLoadConfigDlg.h"

#include "core/loader/LoadConfig.h"
#include "gui/app/ShellGlobals.h"

namespace vantle {

CLoadConfigDlg::CLoadConfigDlg(CMainFrame* owner)
    : CFieldListDlg(owner, DialogKind::LoadConfig, kTemplateId, QSize(560, 330), LoadConfigLayout(), 2, 1513,
                    std::make_shared<GuardTableRows>()) {
    Initialise();
}

EditorPage CLoadConfigDlg::ReadPage(const ImageFile* file) {
    LoadConfigPage page = LoadConfigViewer(file ? ViewerFile::Over(*file) : ViewerFile::None(), Shell().Sections);
    SetListing(std::make_shared<GuardTableRows>(std::move(page.tables)), page.status);
    return page;
}

}  // namespace vantle

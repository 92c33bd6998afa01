/*
 * Builds the section table viewer: a report list of section rows, a status group and the shared
 * button row below it. The constructor lays out the widgets, centres the window and loads once.
 * The refresh button and the factory's reload function both run LoadSections again, which replaces
 * the whole row table and the status text.
 */
#include "gui/viewers/CSectionTableDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/viewers/SectionTableRows.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/ReportList.h"

namespace vantle {

CSectionTableDlg::CSectionTableDlg(CMainFrame* owner)
    : ViewerDialog(owner, DialogKind::SectionTable, kTemplateId, QStringLiteral("[ Section Table (区段表) ]"), {373, 135}),
      list_(new ReportList(std::make_shared<SectionRows>(), this)) {
    list_->setObjectName(QStringLiteral("id1092"));
    list_->SetRowMenu(155, 32782, 32791);
    connect(list_, &ReportList::RightClicked, list_, &ReportList::ShowRowMenu);
    // Refresh rereads the file and replaces the rows.
    connect(this, &ViewerDialog::RefreshClicked, this, &CSectionTableDlg::LoadSections);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Units().X(4), Units().Y(5), Units().X(4), Units().Y(5));
    layout->setSpacing(Units().Y(1));
    layout->addWidget(list_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(MakeStatusGroup(148), 1);
    bottom->addStretch(0);
    bottom->addLayout(MakeButtonRow());
    bottom->addSpacing(Units().X(13));
    layout->addLayout(bottom);

    PlaceFirst();
    LoadSections();
}

void CSectionTableDlg::LoadSections() {
    SectionListing listing = ListSections(ViewerFile::Open(Shell().CurrentFilePath), Shell().Sections);
    // Each load wraps the listing's rows in a new shared table, so the list's earlier table is
    // replaced as a whole rather than edited.
    list_->SetRows(std::make_shared<SectionRows>(std::move(listing.rows)));
    ShowStatus(listing.status);
}

// The first function makes the dialog for the main window. The second reloads an open one, and
// does nothing when the dialog it is given is not this viewer.
ToolWindowFactory SectionTableWindow() {
    return {[](CMainFrame* owner) -> QDialog* { return new CSectionTableDlg(owner); },
            [](QDialog* dialog) {
                if (auto* viewer = qobject_cast<CSectionTableDlg*>(dialog)) viewer->LoadSections();
            }};
}

}  // namespace vantle

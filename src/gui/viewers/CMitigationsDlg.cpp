/*
 * Lists the open image's security mitigations in one report list, with a summary on the status
 * line. LoadFeatures builds the rows from the file and the shell's section list, derives the
 * status from those rows, and then hands them to the list. The constructor, the refresh button and
 * the window factory's refresh callback all run it.
 */
#include "gui/viewers/CMitigationsDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/loader/Mitigations.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/ReportList.h"

namespace vantle {

CMitigationsDlg::CMitigationsDlg(CMainFrame* owner)
    : ViewerDialog(owner, DialogKind::Mitigations, kTemplateId, QString::fromUtf8(kMitigationsCaption), {441, 190}),
      features_(new ReportList(std::make_shared<MitigationRows>(), this)) {
    features_->setObjectName(QStringLiteral("id1514"));
    features_->SetRowMenu(156, 32783, 32792);
    connect(features_, &ReportList::RightClicked, features_, &ReportList::ShowRowMenu);
    connect(this, &ViewerDialog::RefreshClicked, this, &CMitigationsDlg::LoadFeatures);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Units().X(4), Units().Y(5), Units().X(4), Units().Y(4));
    layout->setSpacing(Units().Y(2));
    layout->addWidget(features_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(MakeStatusGroup(0), 1);
    bottom->addLayout(MakeButtonRow());
    layout->addLayout(bottom);

    PlaceFirst();
    LoadFeatures();
}

void CMitigationsDlg::LoadFeatures() {
    auto rows = std::make_shared<MitigationRows>(ListMitigations(ViewerFile::Open(Shell().CurrentFilePath), Shell().Sections));
    // The status must be computed before the next line moves rows away, since the moved-from
    // pointer is empty.
    ShowStatus(MitigationsStatus(*rows));
    features_->SetRows(std::move(rows));
}

ToolWindowFactory MitigationsWindow() {
    return {[](CMainFrame* owner) -> QDialog* { return new CMitigationsDlg(owner); },
            [](QDialog* dialog) {
                // The refresh callback reloads an open window; other dialog types are ignored.
                if (auto* viewer = qobject_cast<CMitigationsDlg*>(dialog)) viewer->LoadFeatures();
            }};
}

}  // namespace vantle

#include "gui/viewers/CDelayImportDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/viewers/DelayImportRows.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/ReportList.h"

namespace vantle {

CDelayImportDlg::CDelayImportDlg(CMainFrame* owner)
    : ViewerDialog(owner, DialogKind::DelayImport, kTemplateId,
                   QStringLiteral("[ Delay Import Descriptor (延迟导入表) ]"), {441, 259}),
      thunks_(new ReportList(std::make_shared<ThunkRows>(), this)),
      descriptors_(new ReportList(std::make_shared<DelayDescriptorRows>(), this)),
      rows_(std::make_shared<DelayDescriptorRows>()) {
    descriptors_->setObjectName(QStringLiteral("id1210"));
    thunks_->setObjectName(QStringLiteral("id1211"));
    descriptors_->SetRowMenu(156, 32783, 32792);
    thunks_->SetRowMenu(157, 32784, 32793);

    connect(descriptors_, &ReportList::LeftClicked, this, &CDelayImportDlg::SelectDescriptor);
    connect(descriptors_, &ReportList::MarkMovedByKey, this, [this](int) { SelectDescriptor(); });
    connect(descriptors_, &ReportList::RightClicked, this, [this](int row, QPoint at) {
        SelectDescriptor();
        descriptors_->ShowRowMenu(row, at);
    });
    connect(thunks_, &ReportList::RightClicked, thunks_, &ReportList::ShowRowMenu);
    connect(this, &ViewerDialog::RefreshClicked, this, &CDelayImportDlg::LoadDescriptors);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Units().X(4), Units().Y(5), Units().X(4), Units().Y(4));
    layout->setSpacing(Units().Y(2));
    layout->addWidget(descriptors_, 1);
    layout->addWidget(thunks_, 1);
    layout->addWidget(MakeStatusGroup(0));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addLayout(MakeButtonRow());
    layout->addLayout(bottom);

    PlaceFirst();
    LoadDescriptors();
}

void CDelayImportDlg::LoadDescriptors() {
    DelayDescriptorListing listing = ListDelayDescriptors(ViewerFile::Open(Shell().CurrentFilePath), Shell().Sections);
    thunks_->SetRows(std::make_shared<ThunkRows>());
    rows_ = std::make_shared<DelayDescriptorRows>(std::move(listing.rows));
    imageBase_ = listing.imageBase;
    descriptors_->SetRows(rows_);
    StatusText = listing.status;
    ShowStatus(StatusText);
}

void CDelayImportDlg::SelectDescriptor() {
    HighlightedRow = descriptors_->SelectionMark();
    descriptors_->SetHighlightedRow(HighlightedRow);
    LoadThunks();
}

void CDelayImportDlg::LoadThunks() {
    const int row = descriptors_->SelectionMark();
    if (row < 0) {
        ShowStatus(StatusText);  // the lower list keeps its rows
        return;
    }
    ThunkListing listing = ListDelayThunks(ViewerFile::Open(Shell().CurrentFilePath), Shell().Sections,
                                           rows_->Row(static_cast<size_t>(row)), imageBase_);
    thunks_->SetRows(std::make_shared<ThunkRows>(std::move(listing.rows)));
    ShowStatus(StatusText + listing.statusSuffix);
}

ToolWindowFactory DelayImportWindow() {
    return {[](CMainFrame* owner) -> QDialog* { return new CDelayImportDlg(owner); },
            [](QDialog* dialog) {
                if (auto* viewer = qobject_cast<CDelayImportDlg*>(dialog)) viewer->LoadDescriptors();
            }};
}

}  // namespace vantle

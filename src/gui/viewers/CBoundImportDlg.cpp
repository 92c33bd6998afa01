#include "gui/viewers/CBoundImportDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/viewers/BoundImportRows.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/ReportList.h"

namespace vantle {

CBoundImportDlg::CBoundImportDlg(CMainFrame* owner)
    : ViewerDialog(owner, DialogKind::BoundImport, kTemplateId,
                   QStringLiteral("[ Bound Import Descriptor (绑定导入表) ]"), {441, 237}),
      forwarders_(new ReportList(std::make_shared<BoundImportRows>(BoundImportRows::Kind::Forwarders), this)),
      descriptors_(new ReportList(std::make_shared<BoundImportRows>(BoundImportRows::Kind::Descriptors), this)),
      rows_(std::make_shared<BoundImportRows>(BoundImportRows::Kind::Descriptors)) {
    descriptors_->setObjectName(QStringLiteral("id1160"));
    forwarders_->setObjectName(QStringLiteral("id1161"));
    descriptors_->SetRowMenu(148, 32783, 32792);
    forwarders_->SetRowMenu(149, 32784, 32793);

    connect(descriptors_, &ReportList::LeftClicked, this, &CBoundImportDlg::SelectDescriptor);
    // Every pick by keyboard lists the descriptor's rows, also the row highlighted before a reload.
    connect(descriptors_, &ReportList::MarkMovedByKey, this, [this](int) { SelectDescriptor(); });
    connect(descriptors_, &ReportList::RightClicked, this, [this](int row, QPoint at) {
        SelectDescriptor();
        descriptors_->ShowRowMenu(row, at);
    });
    connect(forwarders_, &ReportList::RightClicked, forwarders_, &ReportList::ShowRowMenu);
    connect(this, &ViewerDialog::RefreshClicked, this, &CBoundImportDlg::LoadDescriptors);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Units().X(4), Units().Y(5), Units().X(4), Units().Y(5));
    layout->setSpacing(Units().Y(2));
    layout->addWidget(descriptors_, 1);
    layout->addWidget(forwarders_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(MakeStatusGroup(251), 1);
    bottom->addStretch(0);
    bottom->addLayout(MakeButtonRow());
    layout->addLayout(bottom);

    PlaceFirst();
    LoadDescriptors();
}

void CBoundImportDlg::LoadDescriptors() {
    BoundImportListing listing = ListBoundImports(ViewerFile::Open(Shell().CurrentFilePath), Shell().Sections);
    forwarders_->SetRows(std::make_shared<BoundImportRows>(BoundImportRows::Kind::Forwarders));
    rows_ = std::make_shared<BoundImportRows>(std::move(listing.rows));
    descriptors_->SetRows(rows_);
    StatusText = listing.status;
    ShowStatus(StatusText);
}

void CBoundImportDlg::SelectDescriptor() {
    HighlightedRow = descriptors_->SelectionMark();
    descriptors_->SetHighlightedRow(HighlightedRow);
    LoadForwarders();
}

void CBoundImportDlg::LoadForwarders() {
    std::string text = StatusText;
    const int row = descriptors_->SelectionMark();
    if (row < 0) {
        ShowStatus(text);  // the forwarder list keeps its rows
        return;
    }
    ForwarderListing listing = ListForwarders(ViewerFile::Open(Shell().CurrentFilePath), Shell().Sections, *rows_,
                                              static_cast<size_t>(row));
    forwarders_->SetRows(std::make_shared<BoundImportRows>(std::move(listing.rows)));
    ShowStatus(text + listing.statusSuffix);
}

ToolWindowFactory BoundImportWindow() {
    return {[](CMainFrame* owner) -> QDialog* { return new CBoundImportDlg(owner); },
            [](QDialog* dialog) {
                if (auto* viewer = qobject_cast<CBoundImportDlg*>(dialog)) viewer->LoadDescriptors();
            }};
}

}  // namespace vantle

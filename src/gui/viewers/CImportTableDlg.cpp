#include "gui/viewers/CImportTableDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/viewers/ImportRows.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/ReportList.h"

namespace vantle {

CImportTableDlg::CImportTableDlg(CMainFrame* owner)
    : ViewerDialog(owner, DialogKind::ImportTable, kTemplateId, QStringLiteral("[ Import Descriptor (导入表) ]"),
                   {441, 259}),
      thunks_(new ReportList(std::make_shared<ThunkRows>(), this)),
      descriptors_(new ReportList(std::make_shared<ImportDescriptorRows>(), this)),
      originalFirstThunk_(new QRadioButton(QStringLiteral("查看[Original First Thunk]索引"), this)),
      firstThunk_(new QRadioButton(QStringLiteral("查看[First Thunk]索引"), this)),
      rows_(std::make_shared<ImportDescriptorRows>()) {
    descriptors_->setObjectName(QStringLiteral("id1093"));
    thunks_->setObjectName(QStringLiteral("id1094"));
    originalFirstThunk_->setObjectName(QStringLiteral("id1061"));
    firstThunk_->setObjectName(QStringLiteral("id1062"));
    descriptors_->SetRowMenu(156, 32783, 32792);
    thunks_->SetRowMenu(157, 32784, 32793);

    connect(descriptors_, &ReportList::LeftClicked, this, &CImportTableDlg::SelectDescriptor);
    // Every pick by keyboard lists the descriptor's rows, also the row highlighted before a reload.
    connect(descriptors_, &ReportList::MarkMovedByKey, this, [this](int) { SelectDescriptor(); });
    connect(descriptors_, &ReportList::RightClicked, this, [this](int row, QPoint at) {
        SelectDescriptor();
        descriptors_->ShowRowMenu(row, at);
    });
    connect(thunks_, &ReportList::RightClicked, thunks_, &ReportList::ShowRowMenu);
    connect(originalFirstThunk_, &QRadioButton::clicked, this, &CImportTableDlg::LoadThunks);
    connect(firstThunk_, &QRadioButton::clicked, this, &CImportTableDlg::LoadThunks);
    connect(this, &ViewerDialog::RefreshClicked, this, &CImportTableDlg::LoadDescriptors);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Units().X(4), Units().Y(5), Units().X(4), Units().Y(4));
    layout->setSpacing(Units().Y(2));
    layout->addWidget(descriptors_, 1);
    layout->addWidget(thunks_, 1);
    layout->addWidget(MakeStatusGroup(0));
    auto* bottom = new QHBoxLayout;
    auto* radios = new QGroupBox(this);
    // As wide as its two buttons need: their labels must be read in full.
    radios->setFixedHeight(Units().Y(23));
    auto* radioRow = new QHBoxLayout(radios);
    radioRow->setContentsMargins(Units().X(7), Units().Y(5), Units().X(4), Units().Y(3));
    radioRow->setSpacing(Units().X(4));
    radioRow->addWidget(originalFirstThunk_);
    radioRow->addWidget(firstThunk_);
    bottom->addWidget(radios);
    bottom->addStretch(1);
    bottom->addLayout(MakeButtonRow());
    layout->addLayout(bottom);

    PlaceFirst();
    LoadDescriptors();
}

void CImportTableDlg::LoadDescriptors() {
    ImportDescriptorListing listing = ListImportDescriptors(ViewerFile::Open(Shell().CurrentFilePath), Shell().Sections);
    thunks_->SetRows(std::make_shared<ThunkRows>());
    rows_ = std::make_shared<ImportDescriptorRows>(std::move(listing.rows));
    descriptors_->SetRows(rows_);
    // First Thunk is chosen exactly when a listed descriptor has no Original First Thunk.
    firstThunk_->setChecked(listing.firstThunkChecked);
    originalFirstThunk_->setChecked(!listing.firstThunkChecked);
    StatusText = listing.status;
    ShowStatus(StatusText);
}

void CImportTableDlg::SelectDescriptor() {
    HighlightedRow = descriptors_->SelectionMark();
    descriptors_->SetHighlightedRow(HighlightedRow);
    LoadThunks();
}

void CImportTableDlg::LoadThunks() {
    std::string text = StatusText;
    const int row = descriptors_->SelectionMark();
    if (row < 0) {
        ShowStatus(text);  // the thunk list keeps its rows
        return;
    }
    const ThunkArray array = originalFirstThunk_->isChecked() ? ThunkArray::OriginalFirstThunk : ThunkArray::FirstThunk;
    ThunkListing listing = ListThunks(ViewerFile::Open(Shell().CurrentFilePath), Shell().Sections,
                                      rows_->Row(static_cast<size_t>(row)), array);
    thunks_->SetRows(std::make_shared<ThunkRows>(std::move(listing.rows)));
    ShowStatus(text + listing.statusSuffix);
}

ToolWindowFactory ImportTableWindow() {
    return {[](CMainFrame* owner) -> QDialog* { return new CImportTableDlg(owner); },
            [](QDialog* dialog) {
                if (auto* viewer = qobject_cast<CImportTableDlg*>(dialog)) viewer->LoadDescriptors();
            }};
}

}  // namespace vantle

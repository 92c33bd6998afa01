/*
 * Shows the import descriptors in the upper list and, for the picked one, its thunk entries in the
 * lower list. Two radio buttons choose whether the Original First Thunk or the First Thunk array
 * is listed. LoadDescriptors rebuilds the descriptor rows and sets the radios from the listing.
 * ListRowsOf reads the radio state each time it lists a descriptor, so the choice applies to every
 * later pick.
 */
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
    : TwoListViewer(owner, DialogKind::ImportTable, kTemplateId, QStringLiteral("[ Import Descriptor (导入表) ]"),
                    {441, 259},
                    {std::make_shared<ImportDescriptorRows>(), std::make_shared<ThunkRows>(), 1093, 1094, 156, 157}),
      originalFirstThunk_(new QRadioButton(QStringLiteral("查看[Original First Thunk]索引"), this)),
      firstThunk_(new QRadioButton(QStringLiteral("查看[First Thunk]索引"), this)),
      rows_(std::make_shared<ImportDescriptorRows>()) {
    originalFirstThunk_->setObjectName(QStringLiteral("id1061"));
    firstThunk_->setObjectName(QStringLiteral("id1062"));
    // Either radio reloads the lower list on click, so switching arrays takes effect at once for
    // the descriptor under the mark.
    connect(originalFirstThunk_, &QRadioButton::clicked, this, &CImportTableDlg::LoadThunks);
    connect(firstThunk_, &QRadioButton::clicked, this, &CImportTableDlg::LoadThunks);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Units().X(4), Units().Y(5), Units().X(4), Units().Y(4));
    layout->setSpacing(Units().Y(2));
    layout->addWidget(descriptors_, 1);
    layout->addWidget(lower_, 1);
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
    // rows_ is replaced before the lists are shown, because ListRowsOf indexes into it for every
    // later pick.
    rows_ = std::make_shared<ImportDescriptorRows>(std::move(listing.rows));
    // First Thunk is chosen exactly when a listed descriptor has no Original First Thunk.
    firstThunk_->setChecked(listing.firstThunkChecked);
    // Both buttons are set explicitly to opposite states, so exactly one shows as checked,
    // following the listing's choice.
    originalFirstThunk_->setChecked(!listing.firstThunkChecked);
    ShowDescriptors(rows_, std::make_shared<ThunkRows>(), std::move(listing.status));
}

std::pair<std::shared_ptr<const RowTable>, std::string> CImportTableDlg::ListRowsOf(size_t row) {
    // The array follows the radio at the time of the call: Original First Thunk when that button
    // is checked, First Thunk otherwise.
    const ThunkArray array = originalFirstThunk_->isChecked() ? ThunkArray::OriginalFirstThunk : ThunkArray::FirstThunk;
    // The file is reopened for each pick, so the thunks are read from it as it is now, through the
    // shell's current sections.
    ThunkListing listing = ListThunks(ViewerFile::Open(Shell().CurrentFilePath), Shell().Sections, rows_->Row(row), array);
    return {std::make_shared<ThunkRows>(std::move(listing.rows)), std::move(listing.statusSuffix)};
}

ToolWindowFactory ImportTableWindow() {
    return {[](CMainFrame* owner) -> QDialog* { return new CImportTableDlg(owner); },
            [](QDialog* dialog) {
                // The refresh callback relists the descriptors of an open window and resets the
                // radios; other dialog types are ignored.
                if (auto* viewer = qobject_cast<CImportTableDlg*>(dialog)) viewer->LoadDescriptors();
            }};
}

}  // namespace vantle

/*
 * Shows the delay-load descriptors of the open file in the upper list and the thunk entries of the
 * picked descriptor in the lower list. LoadDescriptors reads the file, keeps the descriptor rows
 * and the image base, and passes the rows to ShowDescriptors with an empty thunk table.
 * ListRowsOf, overriding the base class, turns a descriptor row index into that descriptor's thunk
 * rows and status suffix, using the stored rows and image base.
 */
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
    : TwoListViewer(owner, DialogKind::DelayImport, kTemplateId,
                    QStringLiteral("[ Delay Import Descriptor (延迟导入表) ]"), {441, 259},
                    {std::make_shared<DelayDescriptorRows>(), std::make_shared<ThunkRows>(), 1210, 1211, 156, 157}),
      rows_(std::make_shared<DelayDescriptorRows>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Units().X(4), Units().Y(5), Units().X(4), Units().Y(4));
    layout->setSpacing(Units().Y(2));
    layout->addWidget(descriptors_, 1);
    layout->addWidget(lower_, 1);
    layout->addWidget(MakeStatusGroup(0));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addLayout(MakeButtonRow());
    layout->addLayout(bottom);

    PlaceFirst();
    // Loading here fills the upper list as soon as the dialog exists, with the lower list empty
    // until a descriptor is picked.
    LoadDescriptors();
}

void CDelayImportDlg::LoadDescriptors() {
    DelayDescriptorListing listing = ListDelayDescriptors(ViewerFile::Open(Shell().CurrentFilePath), Shell().Sections);
    rows_ = std::make_shared<DelayDescriptorRows>(std::move(listing.rows));
    // Kept for ListRowsOf: delay thunk listing takes the image base along with the descriptor row.
    imageBase_ = listing.imageBase;
    ShowDescriptors(rows_, std::make_shared<ThunkRows>(), std::move(listing.status));
}

std::pair<std::shared_ptr<const RowTable>, std::string> CDelayImportDlg::ListRowsOf(size_t row) {
    // The file is opened again for each pick, so the thunks come from the file as it is at that
    // moment, read through the shell's current section list.
    ThunkListing listing =
        ListDelayThunks(ViewerFile::Open(Shell().CurrentFilePath), Shell().Sections, rows_->Row(row), imageBase_);
    return {std::make_shared<ThunkRows>(std::move(listing.rows)), std::move(listing.statusSuffix)};
}

ToolWindowFactory DelayImportWindow() {
    return {[](CMainFrame* owner) -> QDialog* { return new CDelayImportDlg(owner); },
            [](QDialog* dialog) {
                // The refresh callback for an open window rereads the descriptors; for a dialog of
                // any other type the cast gives null and nothing happens.
                if (auto* viewer = qobject_cast<CDelayImportDlg*>(dialog)) viewer->LoadDescriptors();
            }};
}

}  // namespace vantle

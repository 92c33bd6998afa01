/*
 * Builds the bound import viewer on the two-list base. The upper list shows the descriptor rows,
 * and for the descriptor picked, ListRowsOf supplies the forwarder rows of the lower list.
 * LoadDescriptors reads the open file afresh and replaces rows_, which ListRowsOf then indexes, so
 * the forwarders come from the descriptor table the upper list shows.
 */
#include "gui/viewers/CBoundImportDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/viewers/BoundImportRows.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/ReportList.h"

namespace vantle {

// The base and rows_ start with empty descriptor and forwarder tables; LoadDescriptors fills them
// at the end of the constructor.
CBoundImportDlg::CBoundImportDlg(CMainFrame* owner)
    : TwoListViewer(owner, DialogKind::BoundImport, kTemplateId,
                    QStringLiteral("[ Bound Import Descriptor (绑定导入表) ]"), {441, 237},
                    {std::make_shared<BoundImportRows>(BoundImportRows::Kind::Descriptors),
                     std::make_shared<BoundImportRows>(BoundImportRows::Kind::Forwarders), 1160, 1161, 148, 149}),
      rows_(std::make_shared<BoundImportRows>(BoundImportRows::Kind::Descriptors)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Units().X(4), Units().Y(5), Units().X(4), Units().Y(5));
    layout->setSpacing(Units().Y(2));
    layout->addWidget(descriptors_, 1);
    layout->addWidget(lower_, 1);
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
    rows_ = std::make_shared<BoundImportRows>(std::move(listing.rows));
    // A new empty forwarder table clears the lower list whenever the descriptors are reloaded.
    ShowDescriptors(rows_, std::make_shared<BoundImportRows>(BoundImportRows::Kind::Forwarders),
                    std::move(listing.status));
}

std::pair<std::shared_ptr<const RowTable>, std::string> CBoundImportDlg::ListRowsOf(size_t row) {
    ForwarderListing listing = ListForwarders(ViewerFile::Open(Shell().CurrentFilePath), Shell().Sections, *rows_, row);
    return {std::make_shared<BoundImportRows>(std::move(listing.rows)), std::move(listing.statusSuffix)};
}

// The first function makes a window. The second refreshes a window already open by reloading its
// descriptors, and does nothing for a dialog of another type.
ToolWindowFactory BoundImportWindow() {
    return {[](CMainFrame* owner) -> QDialog* { return new CBoundImportDlg(owner); },
            [](QDialog* dialog) {
                if (auto* viewer = qobject_cast<CBoundImportDlg*>(dialog)) viewer->LoadDescriptors();
            }};
}

}  // namespace vantle

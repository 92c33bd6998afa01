/*
 * Lists the base relocation blocks above and the entries of the picked block below. LoadBlocks
 * reads the whole listing once into listing_ and shows its blocks. SelectBlock runs on left click,
 * keyboard moves of the mark and right click. It builds the entry rows of the marked block from
 * listing_ without rereading the file, so the entries come from the same read as the blocks on
 * screen.
 */
#include "gui/viewers/CRelocationDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/app/CMainFrame.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/ReportList.h"

namespace vantle {

CRelocationDlg::CRelocationDlg(CMainFrame* owner)
    : ViewerDialog(owner, DialogKind::Relocations, kTemplateId, QString::fromUtf8(kRelocationCaption), {441, 259}),
      entries_(new ReportList(std::make_shared<RelocationEntryRows>(), this)),
      blocks_(new ReportList(std::make_shared<RelocationBlockRows>(), this)) {
    blocks_->setObjectName(QStringLiteral("id1510"));
    entries_->setObjectName(QStringLiteral("id1511"));
    blocks_->SetRowMenu(156, 32783, 32792);
    entries_->SetRowMenu(157, 32784, 32793);

    connect(blocks_, &ReportList::LeftClicked, this, &CRelocationDlg::SelectBlock);
    connect(blocks_, &ReportList::MarkMovedByKey, this, [this](int) { SelectBlock(); });
    // Selecting before the menu opens makes the block menu act on the block whose entries are
    // listed.
    connect(blocks_, &ReportList::RightClicked, this, [this](int row, QPoint at) {
        SelectBlock();
        blocks_->ShowRowMenu(row, at);
    });
    // The entry list only offers its row menu; picking an entry changes nothing else.
    connect(entries_, &ReportList::RightClicked, entries_, &ReportList::ShowRowMenu);
    connect(this, &ViewerDialog::RefreshClicked, this, &CRelocationDlg::LoadBlocks);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Units().X(4), Units().Y(5), Units().X(4), Units().Y(4));
    layout->setSpacing(Units().Y(2));
    layout->addWidget(blocks_, 1);
    layout->addWidget(entries_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(MakeStatusGroup(0), 1);
    bottom->addLayout(MakeButtonRow());
    layout->addLayout(bottom);

    PlaceFirst();
    LoadBlocks();
}

void CRelocationDlg::LoadBlocks() {
    // The whole listing is kept, not just its rows, because SelectBlock later draws each block's
    // entries from it.
    listing_ = ListRelocations(ViewerFile::Open(Shell().CurrentFilePath), Shell().Sections);
    // The entry list is emptied first so no entries of a block from the previous listing remain
    // under the new blocks.
    entries_->SetRows(std::make_shared<RelocationEntryRows>());
    blocks_->SetRows(std::make_shared<RelocationBlockRows>(listing_.blocks));
    ShowStatus(listing_.status);
}

void CRelocationDlg::SelectBlock() {
    const int row = blocks_->SelectionMark();
    blocks_->SetHighlightedRow(row);
    if (row < 0) return;  // the entry list keeps its rows
    // The entries are taken from the stored listing by block index, with no file access.
    entries_->SetRows(std::make_shared<RelocationEntryRows>(ListRelocationEntries(listing_, static_cast<size_t>(row))));
}

ToolWindowFactory RelocationWindow() {
    return {[](CMainFrame* owner) -> QDialog* { return new CRelocationDlg(owner); },
            [](QDialog* dialog) {
                // The refresh callback relists the blocks of an open window; other dialog types
                // are ignored.
                if (auto* viewer = qobject_cast<CRelocationDlg*>(dialog)) viewer->LoadBlocks();
            }};
}

}  // namespace vantle

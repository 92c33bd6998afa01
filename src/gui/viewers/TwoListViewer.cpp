/*
 * Implements what the two-list viewers share. The constructor creates both report lists from the
 * given row tables and routes clicks, key moves and right clicks of the upper list to
 * SelectDescriptor. SelectDescriptor records the highlight and calls LoadLower, which asks the
 * subclass's ListRowsOf for the lower rows and a status suffix. Subclasses fill the upper list
 * through ShowDescriptors inside their LoadDescriptors, which refresh also runs.
 */
#include "gui/viewers/TwoListViewer.h"

#include "core/viewers/RowTable.h"
#include "gui/platform/ReportList.h"

namespace vantle {

TwoListViewer::TwoListViewer(CMainFrame* owner, DialogKind kind, int templateId, const QString& title,
                             QSize templateSize, const Lists& lists)
    : ViewerDialog(owner, kind, templateId, title, templateSize),
      lower_(new ReportList(lists.lower, this)),
      descriptors_(new ReportList(lists.upper, this)) {
    descriptors_->setObjectName(QStringLiteral("id%1").arg(lists.upperId));
    lower_->setObjectName(QStringLiteral("id%1").arg(lists.lowerId));
    descriptors_->SetRowMenu(lists.upperMenu, 32783, 32792);
    lower_->SetRowMenu(lists.lowerMenu, 32784, 32793);

    connect(descriptors_, &ReportList::LeftClicked, this, &TwoListViewer::SelectDescriptor);
    // Every pick by keyboard lists the descriptor's rows, also the row highlighted before a reload.
    connect(descriptors_, &ReportList::MarkMovedByKey, this, [this](int) { SelectDescriptor(); });
    // Lists the clicked row's descriptor before its menu opens.
    connect(descriptors_, &ReportList::RightClicked, this, [this](int row, QPoint at) {
        SelectDescriptor();
        descriptors_->ShowRowMenu(row, at);
    });
    connect(lower_, &ReportList::RightClicked, lower_, &ReportList::ShowRowMenu);
    // Refresh reloads through the subclass's LoadDescriptors.
    connect(this, &ViewerDialog::RefreshClicked, this, [this] { LoadDescriptors(); });
}

void TwoListViewer::ShowDescriptors(std::shared_ptr<const RowTable> descriptors,
                                    std::shared_ptr<const RowTable> emptyLower, std::string status) {
    // The lower list is emptied before the new descriptors appear. StatusText is kept so LoadLower
    // can append suffixes to it.
    lower_->SetRows(std::move(emptyLower));
    descriptors_->SetRows(std::move(descriptors));
    StatusText = std::move(status);
    ShowStatus(StatusText);
}

void TwoListViewer::SelectDescriptor() {
    // Copies the selection mark, which may be -1 for none.
    HighlightedRow = descriptors_->SelectionMark();
    descriptors_->SetHighlightedRow(HighlightedRow);
    LoadLower();
}

void TwoListViewer::LoadLower() {
    const int row = descriptors_->SelectionMark();
    if (row < 0) {
        ShowStatus(StatusText);  // the lower list keeps its rows
        return;
    }
    auto [rows, suffix] = ListRowsOf(static_cast<size_t>(row));
    lower_->SetRows(std::move(rows));
    // The suffix is added to the saved count text, so the count stays in front and an earlier
    // descriptor's suffix is dropped.
    ShowStatus(StatusText + suffix);
}

}  // namespace vantle

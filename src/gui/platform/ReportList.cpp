/*
 * Presents a RowTable in a QTableView through RowTableModel, which asks the shared table for each
 * cell's text only when Qt needs it. The model can paint one chosen row in the palette's highlight
 * colours. ReportList adds fixed row heights, column widths from the table's column descriptions,
 * a two-item copy menu, and a mark that tracks the last selected row. The press, release and
 * selectionChanged handlers share two flags, so a click is reported as LeftClicked and only other
 * selection moves as MarkMovedByKey. A model reset clears both the highlight and the mark.
 */
#include "gui/platform/ReportList.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>

#include <climits>

#include "gui/platform/Clipboard.h"

namespace vantle {

RowTableModel::RowTableModel(std::shared_ptr<const RowTable> rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(std::move(rows)) {}

void RowTableModel::SetRows(std::shared_ptr<const RowTable> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    highlighted_ = -1;  // new rows carry no highlight
    endResetModel();
}

void RowTableModel::SetHighlightedRow(int row) {
    // The old row and the new row are each repainted when they are in range, so moving the
    // highlight also clears its previous row.
    const int old = highlighted_;
    highlighted_ = row;
    const int last = columnCount() - 1;
    if (old >= 0 && old < rowCount()) emit dataChanged(index(old, 0), index(old, last));
    if (row >= 0 && row < rowCount()) emit dataChanged(index(row, 0), index(row, last));
}

int RowTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    const size_t rows = rows_->RowCount();
    // Qt counts rows in int, so a table longer than INT_MAX rows shows only its first INT_MAX
    // rows.
    return rows > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(rows);
}

int RowTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_->ColumnCount());
}

QVariant RowTableModel::data(const QModelIndex& index, int role) const {
    // Indexes beyond the current row or column count give no data.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            // Tooltips carry the same text as the cell, so a cell cut off by its column width can
            // be read in full on hover.
            return QString::fromStdString(rows_->Cell(static_cast<size_t>(index.row()), static_cast<size_t>(index.column())));
        case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        case Qt::BackgroundRole:
            // The Active colour group is used whatever the focus, so the highlighted row looks
            // chosen even while the list lacks focus.
            if (index.row() == highlighted_) return QGuiApplication::palette().brush(QPalette::Active, QPalette::Highlight);
            return {};
        case Qt::ForegroundRole:
            if (index.row() == highlighted_)
                return QGuiApplication::palette().brush(QPalette::Active, QPalette::HighlightedText);
            return {};
        default: return {};
    }
}

QVariant RowTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    // Column titles are decoded as UTF-8.
    if (role == Qt::DisplayRole) return QString::fromUtf8(rows_->Columns()[static_cast<size_t>(section)].title);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

ReportList::ReportList(std::shared_ptr<const RowTable> rows, QWidget* parent)
    : QTableView(parent), model_(new RowTableModel(std::move(rows), this)) {
    setModel(model_);
    setShowGrid(true);
    setGridStyle(Qt::SolidLine);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Every row the same height: a million rows cost nothing to lay out.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is the font height plus four pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    QHeaderView* header = horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    const auto columns = model_->Rows().Columns();
    for (size_t c = 0; c < columns.size(); ++c) setColumnWidth(static_cast<int>(c), columns[c].width);
    // Every model reset, including the one SetRows causes, puts the mark back at -1.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { mark_ = -1; });
}

void ReportList::SetRows(std::shared_ptr<const RowTable> rows) {
    // A list whose rows change kind (the function table of another machine) takes the new
    // columns' widths; rows of the same kind keep the widths the user gave the columns.
    const bool newColumns = rows->Columns().data() != model_->Rows().Columns().data();
    model_->SetRows(std::move(rows));
    // For the same kind, the widths stay as the user left them.
    if (!newColumns) return;
    const auto columns = model_->Rows().Columns();
    for (size_t c = 0; c < columns.size(); ++c) setColumnWidth(static_cast<int>(c), columns[c].width);
}

void ReportList::SetRowMenu(int menuId, int copyRowCommand, int copyTableCommand) {
    menuId_ = menuId;
    copyRowCommand_ = copyRowCommand;
    copyTableCommand_ = copyTableCommand;
}

void ReportList::ShowRowMenu(int row, QPoint globalPos) {
    if (row < 0) return;
    QMenu menu(this);
    // The object names carry the numbers given to SetRowMenu, so the menu and its items can be
    // found by those names.
    menu.setObjectName(QStringLiteral("menu%1").arg(menuId_));
    menu.setTitle(QStringLiteral("菜单"));
    QAction* copyRow = menu.addAction(QStringLiteral("复制当前行 (&C)"));
    copyRow->setObjectName(QStringLiteral("id%1").arg(copyRowCommand_));
    QAction* copyTable = menu.addAction(QStringLiteral("复制整个表 (&A)"));
    copyTable->setObjectName(QStringLiteral("id%1").arg(copyTableCommand_));
    // exec blocks until the menu closes; a dismissed menu returns null and nothing is copied.
    QAction* chosen = menu.exec(globalPos);
    if (chosen == copyRow) CopyRow();
    else if (chosen == copyTable) CopyTable();
}

void ReportList::CopyRow() const {
    if (mark_ < 0 || mark_ >= model_->rowCount()) return;  // the clipboard keeps what it held
    // The clipboard's result is not checked.
    CopyTextToClipboard(Rows().RowText(static_cast<size_t>(mark_)));
}

void ReportList::CopyTable() const { CopyTextToClipboard(Rows().TableText()); }

void ReportList::mousePressEvent(QMouseEvent* event) {
    // The view's own handling selects the row under the mouse, right button included.
    pressing_ = true;
    // The flag is set before the base handling, so the selection change that handling causes is
    // not taken for a keyboard move.
    if (event->button() == Qt::LeftButton) leftButtonDown_ = true;
    QTableView::mousePressEvent(event);
    // pressing_ covers only the base call. leftButtonDown_ stays set until release, so it also
    // covers rows selected by dragging.
    pressing_ = false;
    if (event->button() == Qt::RightButton) {
        const QModelIndex hit = indexAt(event->position().toPoint());
        // The signal is emitted after the base handling, so the row under the mouse is already
        // selected and marked when a slot shows the menu.
        emit RightClicked(hit.isValid() ? hit.row() : -1, event->globalPosition().toPoint());
    }
}

void ReportList::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    // Only a release that follows a left press in this list counts, so a drag started elsewhere
    // and released here emits nothing.
    if (event->button() == Qt::LeftButton && leftButtonDown_) {
        leftButtonDown_ = false;
        emit LeftClicked();
    }
}

void ReportList::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTableView::selectionChanged(selected, deselected);
    // The mark follows the row the user selects; a row merely given the focus frame (as the view
    // does when it gets the focus) or a selection cleared leaves it where it is.
    const QModelIndexList rows = selected.indexes();
    if (rows.isEmpty()) return;
    // With whole-row selection, all the selected indexes share one row, and the first index gives
    // it.
    mark_ = rows.first().row();
    // A click (or a drag with the button held) ends in LeftClicked instead.
    if (!pressing_ && !leftButtonDown_) emit MarkMovedByKey(mark_);
}

}  // namespace vantle

#pragma once
// A report-style list over the rows of a core RowTable: grid lines, full-row select, fixed
// column widths in pixels, left-aligned cells, and the row menu with "复制当前行 (&C)" and
// "复制整个表 (&A)".
//
// The rows stay in the table; the model makes a cell's text when the view paints it, so a list
// of a million rows appears at once and scrolls smoothly.

#include <QAbstractTableModel>
#include <QPoint>
#include <QTableView>

#include <memory>

#include "core/viewers/RowTable.h"

namespace vantle {

class RowTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // `rows` gives the columns (an empty table of the list's kind will do).
    explicit RowTableModel(std::shared_ptr<const RowTable> rows, QObject* parent = nullptr);

    // Replaces every row (a model reset); no row is highlighted.
    void SetRows(std::shared_ptr<const RowTable> rows);
    const RowTable& Rows() const { return *rows_; }

    // The row painted as highlighted whatever the selection and focus, -1 for none.
    void SetHighlightedRow(int row);
    int HighlightedRow() const { return highlighted_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const RowTable> rows_;
    int highlighted_ = -1;
};

class ReportList : public QTableView {
    Q_OBJECT

public:
    // `rows` gives the columns and their widths.
    explicit ReportList(std::shared_ptr<const RowTable> rows, QWidget* parent = nullptr);

    // Replaces every row; the selection mark becomes -1.
    void SetRows(std::shared_ptr<const RowTable> rows);
    const RowTable& Rows() const { return model_->Rows(); }
    RowTableModel* Model() const { return model_; }

    // The row the user last selected by mouse or keyboard; -1 after the list was filled until
    // a row is selected.
    int SelectionMark() const { return mark_; }

    // The drop highlight: `row` stays painted as chosen while the focus is elsewhere.
    void SetHighlightedRow(int row) { model_->SetHighlightedRow(row); }
    int HighlightedRow() const { return model_->HighlightedRow(); }

    // The row menu: its resource number and the command ids of its two items.
    void SetRowMenu(int menuId, int copyRowCommand, int copyTableCommand);
    // Shows the row menu at `globalPos` unless `row` is -1 (a click on no row).
    void ShowRowMenu(int row, QPoint globalPos);

    // The text of the selection-mark row / of every row to the clipboard.
    void CopyRow() const;
    void CopyTable() const;

signals:
    // A left click anywhere in the list, rows or blank area (sent when the button is released).
    void LeftClicked();
    // A right click: the row hit (-1 for none) and where, on the screen.
    void RightClicked(int row, QPoint globalPos);
    // The selection mark moved to `row` other than by a click (the keyboard, or the program).
    void MarkMovedByKey(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    RowTableModel* model_;
    int mark_ = -1;
    bool leftButtonDown_ = false;  // between a left press in the list and its release
    bool pressing_ = false;        // inside the view's handling of a press
    int menuId_ = 0;
    int copyRowCommand_ = 0;
    int copyTableCommand_ = 0;
};

}  // namespace vantle

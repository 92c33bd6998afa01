/*
 * Extends the editor frame with fields in several columns inside a scroll area of their own, then
 * inserts a report list and a framed status line between the fields and the buttons. A subclass's
 * ReadPage calls SetListing to keep the rows and status it found. ShowPage, which LoadFields runs
 * after ReadPage, fills the fields, hides those the page lacks, and puts the kept rows and status
 * into the widgets. ClearFields resets the list to the empty table, while rows_ and statusText_
 * keep their values until the next SetListing.
 */
#include "gui/editors/CFieldListDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <set>

#include "gui/platform/FieldEdit.h"
#include "gui/platform/ReportList.h"

namespace vantle {

namespace {

constexpr int kFieldWidth = 74;  // sixteen digits

}  // namespace

CFieldListDlg::CFieldListDlg(CMainFrame* owner, DialogKind kind, int templateId, QSize templateUnits,
                             const EditorPage& allFields, int columns, int listId,
                             std::shared_ptr<const RowTable> emptyRows)
    : CEditorDlg(owner, kind, templateId, templateUnits),
      list_(new ReportList(emptyRows, this)),
      status_(new QLabel(this)),
      emptyRows_(emptyRows),
      rows_(std::move(emptyRows)) {
    // The fields in a box of their own that scrolls when the window is too low for them.
    auto* scroll = new QScrollArea(FieldsBox());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    auto* grid = new QGridLayout(inner);
    SetRowSpacing(grid);
    // Ceiling division: 37 fields in 2 columns gives perColumn 19, so indexes 0 to 18 fill the
    // first column and 19 to 36 the second; columns must be at least 1.
    const int perColumn = static_cast<int>((allFields.fields.size() + static_cast<size_t>(columns) - 1) /
                                           static_cast<size_t>(columns));
    int index = 0;
    for (const EditorField& field : allFields.fields) {
        const int row = index % perColumn;
        // Each column of fields takes three grid columns (left label, edit, right label), so index
        // 19 with perColumn 19 starts at grid column 3.
        const int column = 3 * (index / perColumn);
        FieldEdit* edit = MakeField(field, field.readOnly ? 0 : kFieldWidth);
        // MakeField parents the edit to FieldsBox; reparenting it to inner puts it inside the
        // scrolling widget, and the labels below are moved the same way.
        edit->setParent(inner);
        if (field.readOnly) {
            edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            // Read-only fields lose the edit's validator and align left, so any text the page
            // gives them is shown as it is.
            edit->setValidator(nullptr);
        }
        grid->addWidget(edit, row, column + 1);
        if (QLabel* label = LeftLabel(field.id)) {
            label->setParent(inner);
            grid->addWidget(label, row, column);
        }
        if (QLabel* label = RightLabel(field.id)) {
            label->setParent(inner);
            grid->addWidget(label, row, column + 2);
        }
        ++index;
    }
    // A stretch in the row after the last one keeps the rows at the top when the box is taller
    // than they need.
    grid->setRowStretch(perColumn, 1);
    scroll->setWidget(inner);
    auto* box = new QVBoxLayout(FieldsBox());
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(scroll);

    list_->setObjectName(QStringLiteral("id%1").arg(listId));
    list_->SetRowMenu(157, 32784, 32793);
    connect(list_, &ReportList::RightClicked, list_, &ReportList::ShowRowMenu);
    status_->setObjectName(QStringLiteral("id1075"));
    status_->setTextFormat(Qt::PlainText);
    // Ignored horizontal policy: a long status text does not widen the window.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* statusBox = new QGroupBox(this);
    auto* statusRow = new QHBoxLayout(statusBox);
    statusRow->setContentsMargins(Units().X(7), Units().Y(4), Units().X(7), Units().Y(3));
    statusRow->addWidget(status_);
    statusBox->setFixedHeight(Units().Y(23));
    // Below the fields, above the buttons.
    if (auto* column = qobject_cast<QVBoxLayout*>(this->layout())) {
        // The base layout holds the scroll area at index 0 and the buttons after it, so the list
        // and then the status box go between them, the list sharing spare height with stretch 1.
        column->insertWidget(1, list_, 1);
        column->insertWidget(2, statusBox);
    }
}

void CFieldListDlg::ClearFields() {
    CEditorDlg::ClearFields();
    // Only the widget is reset here; rows_ keeps the last SetListing value until ReadPage replaces
    // it.
    list_->SetRows(emptyRows_);
    status_->clear();
}

void CFieldListDlg::SetListing(std::shared_ptr<const RowTable> rows, std::string status) {
    rows_ = std::move(rows);
    statusText_ = std::move(status);
}

void CFieldListDlg::ShowPage(const EditorPage& page) {
    CEditorDlg::ShowPage(page);
    if (page.loaded) {
        // Only the fields this reading holds are shown.
        std::set<int> shown;
        for (const EditorField& field : page.fields) shown.insert(field.id);
        for (FieldEdit* edit : findChildren<FieldEdit*>()) {
            // findChildren also finds the edits nested in inner; the id comes from the object
            // name, so "id1000" gives 1000.
            const int id = edit->objectName().mid(2).toInt();
            const bool visible = shown.count(id) != 0;
            edit->setVisible(visible);
            if (QLabel* label = LeftLabel(id)) label->setVisible(visible);
            if (QLabel* label = RightLabel(id)) label->setVisible(visible);
        }
    }
    // A null rows_ falls back to the empty table.
    list_->SetRows(rows_ ? rows_ : emptyRows_);
    status_->setText(QString::fromStdString(statusText_));
}

}  // namespace vantle

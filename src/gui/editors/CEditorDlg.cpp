/*
 * Builds the frame shared by the header editors: a non-modal dialog that deletes itself when
 * closed, with its fields in a scrolling group box above a centred row of three buttons. A
 * subclass constructor lays out its fields with MakeField, MakeButton and MakePickerButton, which
 * record each widget in maps keyed by id. It then calls Initialise, which sizes the window and
 * runs the first LoadFields. LoadFields clears every field, opens the shell's current file when
 * there is a path, and passes the subclass's ReadPage result to ShowPage. Every way of closing
 * passes through done, which releases the owner's slot for this kind.
 */
#include "gui/editors/CEditorDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <limits>
#include <optional>

#include "gui/app/CMainFrame.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/FieldEdit.h"
#include "gui/platform/Fonts.h"
#include "gui/platform/WindowPlacement.h"

namespace vantle {

namespace {

// Object names are "id" followed by the number, so 1000 gives "id1000"; CFieldListDlg::ShowPage
// reads the number back by dropping the first two characters.
QString IdName(int id) { return QStringLiteral("id%1").arg(id); }

// The limit of a field without one.
constexpr int kNoLimit = std::numeric_limits<int>::max();

}  // namespace

CEditorDlg::CEditorDlg(CMainFrame* owner, DialogKind kind, int templateId, QSize templateUnits)
    : QDialog(owner),
      owner_(owner),
      kind_(kind),
      templateUnits_(templateUnits),
      units_(DialogFont()),
      fieldsBox_(new QGroupBox(this)) {
    setObjectName(QStringLiteral("dlg%1").arg(templateId));
    // Closing deletes the widget, so a later open builds a new editor rather than showing this one
    // again.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(DialogFont());
    setModal(false);
    setWindowFlags(kFixedDialogFlags);

    // Made in the order save, refresh, cancel with object names id1, id3 and id2; the loop below
    // adds them to the row in that same order.
    auto* save = MakeButton(1, QStringLiteral("保存(&S)"));
    auto* refresh = MakeButton(3, QStringLiteral("刷新(&R)"));
    auto* cancel = MakeButton(2, QStringLiteral("取消(&C)"));
    // The program only reads: the save button is there, and cannot be pressed.
    save->setDefault(true);
    save->setEnabled(false);
    // Refresh reruns LoadFields, which clears first, so no old value survives when the file is
    // gone or is no longer a PE image.
    connect(refresh, &QPushButton::clicked, this, &CEditorDlg::LoadFields);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {save, refresh, cancel}) {
        // Each button is at least 50 dialog units wide, converted to pixels by units_ from the
        // dialog font.
        button->setMinimumWidth(units_.X(50));
        buttons->addWidget(button);
    }
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(units_.X(4), units_.Y(4), units_.X(4), units_.Y(5));
    layout->setSpacing(units_.Y(4));
    // The fields scroll when the window is cut to a screen too small for the template (a large
    // scale factor); the buttons below them stay in view.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("fieldsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // With widgetResizable the box stretches to fill the visible area and scrolls only once its
    // minimum size exceeds it.
    scroll->setWidget(fieldsBox_);
    // Stretch 1 gives all spare height to the scroll area; the button row added after it keeps its
    // natural height at the bottom.
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
}

void CEditorDlg::Initialise() {
    // The template size in dialog units (282 by 135 for the file header) is turned into pixels
    // with the dialog font, and the window is centred before FixDialogSize fixes it.
    CenterOnScreen(this, units_.Size(templateUnits_.width(), templateUnits_.height()));
    FixDialogSize(this);
    // Initialise runs from the subclass constructor's body, so this virtual call already reaches
    // the subclass's ReadPage, which must be ready by then.
    LoadFields();
}

void CEditorDlg::done(int result) {
    // Cancel, Escape and the close box all end here: the slot is free for the next command.
    if (owner_ != nullptr) owner_->Slot(kind_).open = false;
    // A null owner skips the slot; the dialog still ends here.
    QDialog::done(result);
}

void CEditorDlg::SetRowSpacing(QLayout* layout) const {
    layout->setContentsMargins(units_.X(4), units_.Y(4), units_.X(4), units_.Y(3));
    layout->setSpacing(units_.X(2));
    // Only a grid has separate horizontal and vertical spacing; any other layout keeps the single
    // X(2) spacing set above.
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        grid->setHorizontalSpacing(units_.X(2));
        grid->setVerticalSpacing(units_.Y(2));
    }
}

// An id MakeField never made gives nullptr, so ShowPage and PickInto skip page fields this layout
// lacks.
FieldEdit* CEditorDlg::Field(int id) const {
    auto it = fields_.find(id);
    return it == fields_.end() ? nullptr : it->second;
}

QLabel* CEditorDlg::LeftLabel(int id) const {
    auto it = leftLabels_.find(id);
    return it == leftLabels_.end() ? nullptr : it->second;
}

QLabel* CEditorDlg::RightLabel(int id) const {
    auto it = rightLabels_.find(id);
    return it == rightLabels_.end() ? nullptr : it->second;
}

QPushButton* CEditorDlg::MakeButton(int id, const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(IdName(id));
    return button;
}

QPushButton* CEditorDlg::MakePickerButton(const PickerButton& picker) {
    QPushButton* button = MakeButton(picker.id, QStringLiteral("…"));
    button->setFixedWidth(units_.X(14));
    // Not auto-default, so giving it focus does not make Enter press it.
    button->setAutoDefault(false);
    // picker is captured by value, so the lambda keeps its own copy for as long as the connection
    // lasts.
    connect(button, &QPushButton::clicked, this, [this, picker] {
        PickInto(picker.fieldId, [this, picker](QString& value) { return picker.pick(this, value); });
    });
    return button;
}

FieldEdit* CEditorDlg::MakeField(const EditorField& field, int widthUnits) {
    auto* edit = new FieldEdit(fieldsBox_);
    edit->setObjectName(IdName(field.id));
    // A limit of 0 or below means no limit and becomes INT_MAX; ShowPage applies the same rule at
    // every reading.
    edit->SetLimit(field.limit > 0 ? field.limit : kNoLimit);
    edit->setReadOnly(field.readOnly);
    if (widthUnits > 0) edit->setFixedWidth(units_.X(widthUnits));
    // A second field with the same id replaces the first in the map, and Field then returns only
    // the newer edit.
    fields_[field.id] = edit;
    if (!field.leftLabel.empty()) {
        auto* label = new QLabel(QString::fromStdString(field.leftLabel), fieldsBox_);
        // The buddy makes the label's mnemonic move focus to the edit.
        label->setBuddy(edit);
        leftLabels_[field.id] = label;
    }
    // A right label is made even with empty text when rightLabelId is set, so a reading can fill
    // it later; its object name then comes from rightLabelId, not from the field's id.
    if (!field.rightLabel.empty() || field.rightLabelId != 0) {
        auto* label = new QLabel(QString::fromStdString(field.rightLabel), fieldsBox_);
        if (field.rightLabelId != 0) label->setObjectName(IdName(field.rightLabelId));
        rightLabels_[field.id] = label;
    }
    return edit;
}

void CEditorDlg::ClearFields() {
    for (auto& [id, edit] : fields_) edit->clear();
}

void CEditorDlg::LoadFields() {
    ClearFields();
    // An empty path means no file is open: file stays empty and ReadPage gets nullptr.
    const std::string& path = Shell().CurrentFilePath;
    std::optional<ImageFile> file;
    if (!path.empty()) file = ImageFile::Open(path);
    // file is destroyed when LoadFields returns, so the pointer ReadPage receives is valid only
    // during this call.
    ShowPage(ReadPage(file ? &*file : nullptr));
}

void CEditorDlg::ShowPage(const EditorPage& page) {
    setWindowTitle(QString::fromStdString(page.caption));
    // An unloaded page leaves limits, read-only states and labels as the last reading or the
    // constructor set them; the texts are already empty from ClearFields.
    if (!page.loaded) return;
    for (const EditorField& field : page.fields) {
        FieldEdit* edit = Field(field.id);
        if (edit == nullptr) continue;
        // The limit first: it is set anew at every reading, and a text is never cut by the
        // limit of the layout before.
        edit->SetLimit(field.limit > 0 ? field.limit : kNoLimit);
        edit->setReadOnly(field.readOnly);
        edit->setText(QString::fromStdString(field.text));
        // Cursor at 0 shows the start of a text longer than the edit is wide.
        edit->setCursorPosition(0);
        if (QLabel* label = RightLabel(field.id)) label->setText(QString::fromStdString(field.rightLabel));
    }
}

void CEditorDlg::PickInto(int fieldId, const std::function<bool(QString& valueText)>& pick) {
    FieldEdit* edit = Field(fieldId);
    if (edit == nullptr) return;
    QString value = edit->text();
    // The picker edits a copy; the field changes only when pick returns true, so a cancelled
    // picker leaves it untouched.
    if (pick(value)) edit->setText(value);
}

}  // namespace vantle

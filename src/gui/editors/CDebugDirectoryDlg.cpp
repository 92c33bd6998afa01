#include "gui/editors/CDebugDirectoryDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/editors/DebugDirectoryEditor.h"
#include "gui/app/ShellGlobals.h"
#include "gui/editors/CListPickerDlg.h"
#include "gui/platform/FieldEdit.h"
#include "gui/tools/CTimeStampDlg.h"

namespace vantle {

namespace {

constexpr int kFieldWidth = 50;
constexpr int kPathWidth = 152;

// The "…" buttons: their ids, the field each serves and the picker each runs.
constexpr PickerButton kPickerButtons[] = {
    {1082, 1001, CTimeStampDlg::Pick},
    {1096, 1004, RunPicker<CDebugTypeDlg>},
};

}  // namespace

CDebugDirectoryDlg::CDebugDirectoryDlg(CMainFrame* owner)
    : CEditorDlg(owner, DialogKind::DebugDirectory, kTemplateId, QSize(230, 191)) {
    const DebugDirectoryPage layout = DebugDirectoryEditor(nullptr, SectionList());

    // The entry's eight fields, and beside them the hint in a box of its own.
    auto* entry = new QGridLayout;
    SetRowSpacing(entry);
    entry->setContentsMargins(0, 0, 0, 0);
    entry->setVerticalSpacing(Units().Y(1));
    int row = 0;
    for (const EditorField& field : layout.fields) {
        if (field.id == kPdbOffsetFieldId || field.id == kPdbPathFieldId) continue;
        entry->addWidget(MakeField(field, kFieldWidth), row, 1);
        entry->addWidget(LeftLabel(field.id), row, 0);
        for (const PickerButton& b : kPickerButtons) {
            if (b.fieldId != field.id) continue;
            entry->addWidget(MakePickerButton(b), row, 2);
        }
        ++row;
    }
    entry->setColumnMinimumWidth(2, Units().X(14));

    auto* hintBox = new QGroupBox(QStringLiteral("友情提示"), FieldsBox());
    hint_ = new QLabel(hintBox);
    hint_->setObjectName(QStringLiteral("id1010"));
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    (new QVBoxLayout(hintBox))->addWidget(hint_);

    auto* upper = new QHBoxLayout(FieldsBox());
    SetRowSpacing(upper);
    upper->addLayout(entry);
    upper->addWidget(hintBox, 1);

    // The path of the program database, read-only: its file offset and the path itself.
    auto* pathBox = new QGroupBox(this);
    auto* paths = new QGridLayout(pathBox);
    SetRowSpacing(paths);
    for (const EditorField& field : layout.fields) {
        if (field.id != kPdbOffsetFieldId && field.id != kPdbPathFieldId) continue;
        const bool isPath = field.id == kPdbPathFieldId;
        FieldEdit* edit = MakeField(field, isPath ? kPathWidth : kFieldWidth);
        if (isPath) {
            // The path as the file holds it: left-aligned, its letters as they are.
            edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            edit->setValidator(nullptr);
        }
        const int at = isPath ? 1 : 0;
        paths->addWidget(LeftLabel(field.id), at, 0);
        paths->addWidget(edit, at, 1, Qt::AlignLeft);
    }
    paths->setColumnStretch(1, 1);
    // Below the entry's box, above the buttons.
    if (auto* column = qobject_cast<QVBoxLayout*>(this->layout())) column->insertWidget(1, pathBox);

    Initialise();
}

void CDebugDirectoryDlg::ClearFields() {
    CEditorDlg::ClearFields();
    hint_->clear();
}

EditorPage CDebugDirectoryDlg::ReadPage(const ImageFile* file) {
    DebugDirectoryPage page = DebugDirectoryEditor(file, Shell().Sections);
    hintText_ = QString::fromStdString(page.hint);
    return page;
}

void CDebugDirectoryDlg::ShowPage(const EditorPage& page) {
    CEditorDlg::ShowPage(page);
    // The hint is set at the end of every reading, a PE image or not.
    hint_->setText(hintText_);
}

}  // namespace vantle

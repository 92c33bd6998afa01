/*
 * Lays out the optional header fields column by column, fifteen rows to a column, each column
 * taking four grid columns, and puts the subsystem picker next to field 1022.
 */
#include "gui/editors/COptionalHeaderDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "core/editors/HeaderEditors.h"
#include "gui/editors/CSubsystemDlg.h"
#include "gui/platform/FieldEdit.h"

namespace vantle {

namespace {

constexpr int kFieldWidth = 80;      // sixteen digits fit
constexpr int kRowsPerColumn = 15;
constexpr int kSubsystemFieldId = 1022;
constexpr int kSubsystemButtonId = 1083;
constexpr int kColumnsPerSide = 4;   // label, field, size label, button

}  // namespace

COptionalHeaderDlg::COptionalHeaderDlg(CMainFrame* owner)
    : CEditorDlg(owner, DialogKind::OptionalHeader, kTemplateId, QSize(434, 245)) {
    auto* grid = new QGridLayout(FieldsBox());
    SetRowSpacing(grid);
    // The template's labels are those of the 32-bit layout.
    const EditorPage layout = OptionalHeaderEditor(nullptr);
    for (size_t i = 0; i < layout.fields.size(); ++i) {
        const EditorField& field = layout.fields[i];
        // Field 17 goes to row 2 and starts at grid column 4; thirty fields give two blocks of
        // four columns.
        const int row = static_cast<int>(i) % kRowsPerColumn;
        const int column = static_cast<int>(i) / kRowsPerColumn * kColumnsPerSide;
        grid->addWidget(MakeField(field, kFieldWidth), row, column + 1);
        grid->addWidget(LeftLabel(field.id), row, column);
        grid->addWidget(RightLabel(field.id), row, column + 2);
        // Only the subsystem field gets a button, placed in the block's fourth grid column.
        if (field.id == kSubsystemFieldId) {
            grid->addWidget(MakePickerButton({kSubsystemButtonId, kSubsystemFieldId, RunPicker<CSubsystemDlg>}), row,
                            column + 3);
        }
    }
    // Columns 3 and 7, the button columns of the two blocks, take the spare width, so the fields
    // keep their fixed 80 units.
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(7, 1);
    Initialise();
}

EditorPage COptionalHeaderDlg::ReadPage(const ImageFile* file) { return OptionalHeaderEditor(file); }

}  // namespace vantle

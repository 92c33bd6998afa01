/*
 * Builds the file header editor as a grid with one row per field of FileHeaderEditor(nullptr) and
 * a picker button in column 2 next to each field listed in kPickerButtons. Each reading calls the
 * same FileHeaderEditor with the open file.
 */
#include "gui/editors/CFileHeaderDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "core/editors/HeaderEditors.h"
#include "gui/editors/CCharacteristicsDlg.h"
#include "gui/editors/CListPickerDlg.h"
#include "gui/platform/FieldEdit.h"
#include "gui/tools/CTimeStampDlg.h"

namespace vantle {

namespace {

constexpr int kFieldWidth = 50;

// The "…" buttons: their ids, the field each serves and the picker each runs.
constexpr PickerButton kPickerButtons[] = {
    {1081, 1000, RunPicker<CMachineDlg>},
    {1082, 1002, CTimeStampDlg::Pick},
    {1083, 1006, RunPicker<CCharacteristicsDlg>},
};

}  // namespace

CFileHeaderDlg::CFileHeaderDlg(CMainFrame* owner)
    : CEditorDlg(owner, DialogKind::FileHeader, kTemplateId, QSize(282, 135)) {
    auto* grid = new QGridLayout(FieldsBox());
    SetRowSpacing(grid);
    // With no file, the page supplies only the field layout and labels; the texts come later from
    // ReadPage.
    const EditorPage layout = FileHeaderEditor(nullptr);
    int row = 0;
    for (const EditorField& field : layout.fields) {
        grid->addWidget(MakeField(field, kFieldWidth), row, 1);
        grid->addWidget(LeftLabel(field.id), row, 0);
        grid->addWidget(RightLabel(field.id), row, 3);
        // A picker whose fieldId matches this row's field is placed in column 2 of that row.
        for (const PickerButton& b : kPickerButtons) {
            if (b.fieldId != field.id) continue;
            grid->addWidget(MakePickerButton(b), row, 2);
        }
        ++row;
    }
    // Column 2 keeps the button width even in rows without a button, so the right labels line up,
    // and column 3 takes the spare width.
    grid->setColumnMinimumWidth(2, Units().X(14));
    grid->setColumnStretch(3, 1);
    Initialise();
}

EditorPage CFileHeaderDlg::ReadPage(const ImageFile* file) { return FileHeaderEditor(file); }

}  // namespace vantle

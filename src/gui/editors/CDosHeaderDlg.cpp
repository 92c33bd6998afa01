/*
 * Builds the DOS header editor as a grid with one row per field of the page DosHeaderEditor gives
 * without a file. Each row holds a left label, then the field followed by its size label. ReadPage
 * fills the fields from an open file.
 */
#include "gui/editors/CDosHeaderDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

#include "core/editors/HeaderEditors.h"
#include "gui/platform/FieldEdit.h"

namespace vantle {

namespace {

constexpr int kFieldWidth = 75;
// e_res2[10]: forty digits.
constexpr int kWideFieldId = 1017;
constexpr int kWideFieldWidth = 172;

}  // namespace

CDosHeaderDlg::CDosHeaderDlg(CMainFrame* owner)
    : CEditorDlg(owner, DialogKind::DosHeader, kTemplateId, QSize(328, 303)) {
    auto* grid = new QGridLayout(FieldsBox());
    SetRowSpacing(grid);
    const EditorPage layout = DosHeaderEditor(nullptr);
    int row = 0;
    for (const EditorField& field : layout.fields) {
        // Only field 1017 gets the wide width; every other field is 75 units.
        FieldEdit* edit = MakeField(field, field.id == kWideFieldId ? kWideFieldWidth : kFieldWidth);
        // The size label follows its field, so it moves right beside the wide one.
        auto* rest = new QHBoxLayout;
        rest->setSpacing(Units().X(2));
        rest->addWidget(edit);
        rest->addWidget(RightLabel(field.id));
        rest->addStretch(1);
        grid->addWidget(LeftLabel(field.id), row, 0);
        grid->addLayout(rest, row, 1);
        ++row;
    }
    // Column 1 takes the spare width, and each row's stretch keeps the field and its label on the
    // left.
    grid->setColumnStretch(1, 1);
    Initialise();
}

EditorPage CDosHeaderDlg::ReadPage(const ImageFile* file) { return DosHeaderEditor(file); }

}  // namespace vantle

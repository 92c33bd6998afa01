/*
 * Shows the export directory's fields as read-only edits in a two-column grid, with a list of the
 * exports below. The constructor builds the grid once from the field layout that ListExports
 * returns for no file, and stores each edit in fields_ under its field id. LoadExports then lists
 * the open file and writes each field's text into the edit with the same id, so the layout and the
 * filled listing must use the same ids. The time stamp field gets a button that opens the
 * converter and writes its result back into that field.
 */
#include "gui/viewers/CExportDirectoryDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/viewers/ExportRows.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/FieldEdit.h"
#include "gui/platform/ReportList.h"
#include "gui/tools/CTimeStampDlg.h"

namespace vantle {

namespace {

constexpr int kFieldWidth = 50;
constexpr int kDllNameWidth = 40;
constexpr int kExportListId = 1201;
constexpr int kTimeStampButtonId = 1082;
// The first six fields form the left column, the others the right one.
constexpr int kLeftRows = 6;

}  // namespace

CExportDirectoryDlg::CExportDirectoryDlg(CMainFrame* owner)
    : ViewerDialog(owner, DialogKind::ExportDirectory, kTemplateId, QString::fromUtf8(kExportDirectoryCaption),
                   {441, 262}),
      exports_(new ReportList(std::make_shared<ExportRows>(), this)) {
    exports_->setObjectName(QStringLiteral("id%1").arg(kExportListId));
    exports_->SetRowMenu(155, 32782, 32791);
    // The export list has no selection logic, so a right click only opens its row menu.
    connect(exports_, &ReportList::RightClicked, exports_, &ReportList::ShowRowMenu);
    connect(this, &ViewerDialog::RefreshClicked, this, &CExportDirectoryDlg::LoadExports);

    // The directory's fields in two columns of label, field and size label; the DLL name beside
    // Name, the converter's "…" beside TimeDateStamp.
    auto* fieldsBox = new QGroupBox(this);
    auto* grid = new QGridLayout(fieldsBox);
    grid->setContentsMargins(Units().X(7), Units().Y(4), Units().X(7), Units().Y(3));
    grid->setHorizontalSpacing(Units().X(4));
    grid->setVerticalSpacing(Units().Y(1));
    // The layout comes from a listing of no file, so the grid's fields, labels and limits exist
    // before any file is read.
    const ExportListing layout = ListExports(ViewerFile::None(), SectionList());
    // index counts only the fields placed in the two columns; the DLL name field skips the
    // increment, so it takes no grid slot of its own.
    int index = 0;
    for (const EditorField& field : layout.directory.fields) {
        auto* edit = new FieldEdit(fieldsBox);
        edit->setObjectName(QStringLiteral("id%1").arg(field.id));
        edit->setReadOnly(true);
        fields_[field.id] = edit;
        // The DLL name edit's row comes from the field ids, which is the offset of Name from the
        // first field id. It spans columns 3 and 4, beside Name's size label.
        if (field.id == kExportDllNameFieldId) {
            // The name as the file holds it: left-aligned, letters as they are, as wide as the
            // row leaves room for.
            edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            // Clears any validator the edit carries, so the name's text is shown without
            // restriction.
            edit->setValidator(nullptr);
            edit->setMinimumWidth(Units().X(kDllNameWidth));
            // An ignored horizontal policy lets the name take whatever width the row has instead
            // of forcing the dialog wider.
            edit->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            grid->addWidget(edit, kExportNameFieldId - kExportFirstFieldId, 3, 1, 2);
            continue;
        }
        edit->SetLimit(field.limit);
        edit->setFixedWidth(Units().X(kFieldWidth));
        // For example, index 2 goes to row 2, column 0 (label 0, edit 1, size label 2), and index
        // 7 goes to row 1, column 5 (label 5, edit 6, size label 7).
        const int row = index < kLeftRows ? index : index - kLeftRows;
        const int column = index < kLeftRows ? 0 : 5;
        auto* label = new QLabel(QString::fromStdString(field.leftLabel), fieldsBox);
        label->setBuddy(edit);
        grid->addWidget(label, row, column);
        grid->addWidget(edit, row, column + 1);
        grid->addWidget(new QLabel(QString::fromStdString(field.rightLabel), fieldsBox), row, column + 2);
        if (field.id == kExportTimeStampFieldId) {
            auto* pick = new QPushButton(QStringLiteral("…"), fieldsBox);
            pick->setObjectName(QStringLiteral("id%1").arg(kTimeStampButtonId));
            pick->setFixedWidth(Units().X(14));
            pick->setAutoDefault(false);
            // The lambda captures this field's edit, so the button changes only the time stamp. If
            // the converter is not confirmed, the text stays as it was.
            connect(pick, &QPushButton::clicked, this, [this, edit] {
                // The converter shows the stamp; its OK hands back the text it holds.
                QString value = edit->text();
                if (CTimeStampDlg::Pick(this, value)) edit->setText(value);
            });
            // Column 3 lies between the left column's size labels and the right column's labels,
            // so the button sits right after the field's size label.
            grid->addWidget(pick, row, 3, Qt::AlignLeft);
        }
        ++index;
    }
    // Column 4 takes the spare width, pushing the right column of fields away from the left one as
    // the dialog widens.
    grid->setColumnStretch(4, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Units().X(4), Units().Y(3), Units().X(4), Units().Y(4));
    column->setSpacing(Units().Y(2));
    column->addWidget(fieldsBox);
    column->addWidget(exports_, 1);
    column->addWidget(MakeStatusGroup(0));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addLayout(MakeButtonRow());
    column->addLayout(bottom);

    PlaceFirst();
    LoadExports();
}

FieldEdit* CExportDirectoryDlg::Field(int id) const {
    auto it = fields_.find(id);
    // An id with no edit, such as one the layout never listed, gives nullptr.
    return it == fields_.end() ? nullptr : it->second;
}

void CExportDirectoryDlg::LoadExports() {
    ExportListing listing = ListExports(ViewerFile::Open(Shell().CurrentFilePath), Shell().Sections);
    // Fields with no matching edit are skipped, so a listing with extra fields cannot fail here.
    for (const EditorField& field : listing.directory.fields)
        if (FieldEdit* edit = Field(field.id)) edit->setText(QString::fromStdString(field.text));
    exports_->SetRows(std::make_shared<ExportRows>(std::move(listing.rows)));
    ShowStatus(listing.status);
}

ToolWindowFactory ExportDirectoryWindow() {
    return {[](CMainFrame* owner) -> QDialog* { return new CExportDirectoryDlg(owner); },
            [](QDialog* dialog) {
                // The refresh callback reloads an open export window; other dialog types are
                // ignored.
                if (auto* viewer = qobject_cast<CExportDirectoryDlg*>(dialog)) viewer->LoadExports();
            }};
}

}  // namespace vantle

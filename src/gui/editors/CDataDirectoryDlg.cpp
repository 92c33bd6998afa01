/*
 * Lays out the data directory editor as a grid with one row per entry: the entry's label in column
 * 0, the RVA field in 1, the size field in 2 and up to three buttons after them. Where each field
 * goes comes from the page DataDirectoryEditor builds without a file, and the buttons come from
 * kRowButtons. A button that names a viewer kind opens it through the owner and follows the
 * enabled state of that kind's command; the others stay disabled. ReadPage supplies the same page
 * read from a file.
 */
#include "gui/editors/CDataDirectoryDlg.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <optional>

#include "core/editors/HeaderEditors.h"
#include "gui/app/CMainFrame.h"
#include "gui/platform/FieldEdit.h"

namespace vantle {

namespace {

// Both widths are dialog units, turned into pixels through Units().X.
constexpr int kFieldWidth = 50;
constexpr int kButtonWidth = 14;
// Ids from 1030 up are size fields and ids from 1000 are RVA fields. For example, 1005 is entry
// 5's RVA in column 1 and 1035 is its size in column 2, both in row 6.
constexpr int kFirstSizeId = 1030;

// The buttons of a row: "…" with the id 1101 + entry, and for the import table "L" and "H".
// A button that opens a viewer names its kind; the others stay disabled.
struct RowButton {
    int entry;
    int id;
    const char* text;
    std::optional<DialogKind> opens;
};
// Entries 8, 12 and 15 have no button.
const RowButton kRowButtons[] = {
    {0, 1101, "…", DialogKind::ExportDirectory},
    {1, 1102, "…", DialogKind::ImportTable},
    {1, 1122, "L", std::nullopt},
    {1, 1142, "H", std::nullopt},
    {2, 1103, "…", DialogKind::Resources},
    {3, 1104, "…", DialogKind::ExceptionDirectory},
    {4, 1105, "…", DialogKind{32794}},
    {5, 1106, "…", DialogKind::Relocations},
    {6, 1107, "…", DialogKind::DebugDirectory},
    {7, 1108, "…", std::nullopt},
    {9, 1110, "…", DialogKind::TlsDirectory},
    {10, 1111, "…", DialogKind::LoadConfig},
    {11, 1112, "…", DialogKind::BoundImport},
    {13, 1114, "…", DialogKind::DelayImport},
    {14, 1115, "…", DialogKind::ClrHeader},
};

}  // namespace

CDataDirectoryDlg::CDataDirectoryDlg(CMainFrame* owner)
    : CEditorDlg(owner, DialogKind::DataDirectory, kTemplateId, QSize(226, 279)) {
    auto* grid = new QGridLayout(FieldsBox());
    SetRowSpacing(grid);
    auto* rva = new QLabel(QStringLiteral("RVA"), FieldsBox());
    auto* size = new QLabel(QStringLiteral("大小"), FieldsBox());
    grid->addWidget(rva, 0, 1, Qt::AlignHCenter);
    grid->addWidget(size, 0, 2, Qt::AlignHCenter);

    // A null file gives the layout and ids only; the values come later through ReadPage.
    const EditorPage layout = DataDirectoryEditor(nullptr);
    for (const EditorField& field : layout.fields) {
        const bool isSize = field.id >= kFirstSizeId;
        const int entry = field.id - (isSize ? kFirstSizeId : 1000);
        FieldEdit* edit = MakeField(field, kFieldWidth);
        // Row 0 holds the column headings, so entry n sits in row n + 1.
        grid->addWidget(edit, entry + 1, isSize ? 2 : 1);
        if (QLabel* label = LeftLabel(field.id)) grid->addWidget(label, entry + 1, 0);
    }
    for (const RowButton& b : kRowButtons) {
        QPushButton* button = MakeButton(b.id, QString::fromUtf8(b.text));
        button->setFixedWidth(Units().X(kButtonWidth));
        button->setAutoDefault(false);
        // The "…" buttons of a row stand first, "L" and "H" after them.
        const int column = b.id < 1120 ? 3 : b.id < 1140 ? 4 : 5;
        grid->addWidget(button, b.entry + 1, column);
        if (!b.opens) {
            button->setEnabled(false);
            continue;
        }
        const DialogKind kind = *b.opens;
        connect(button, &QPushButton::clicked, this, [this, kind] { Owner()->OpenToolWindow(kind); });
        // Enabled exactly while the viewer has a window in the program: its command says so.
        QAction* command = Owner() ? Owner()->Action(CommandOf(kind)) : nullptr;
        button->setEnabled(command != nullptr && command->isEnabled());
        if (command != nullptr)
            connect(command, &QAction::changed, button, [button, command] { button->setEnabled(command->isEnabled()); });
    }
    // The empty column 6 takes any extra width, keeping the fields and buttons packed to the left.
    grid->setColumnStretch(6, 1);
    Initialise();
}

EditorPage CDataDirectoryDlg::ReadPage(const ImageFile* file) { return DataDirectoryEditor(file); }

}  // namespace vantle

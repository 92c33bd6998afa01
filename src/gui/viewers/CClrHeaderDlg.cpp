/*
 * Builds the .NET header viewer and fills it from the open file: a grid of read-only header
 * fields, a text pane with the metadata details, and the AssemblyRef and TypeDef lists. The
 * constructor makes one edit per entry of ClrHeaderFieldLayout and records it, its left label and,
 * for Flags, a label for the flag names in three maps keyed by field id. LoadHeader later matches
 * each field the reader returns to those maps by id, so a field whose id the layout lacks is not
 * shown. The Refresh button and the window factory both rerun LoadHeader.
 */
#include "gui/viewers/CClrHeaderDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/clr/ClrRows.h"
#include "core/image/ImageReader.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/FieldEdit.h"
#include "gui/platform/ReportList.h"

namespace vantle {

namespace {

constexpr int kFieldWidth = 40;
constexpr int kDetailsPaneId = 1602;
constexpr int kReferenceListId = 1603;
constexpr int kTypeListId = 1604;
// The first six lines of fields form the left column, the others the right one.
constexpr int kLeftRows = 6;

}  // namespace

CClrHeaderDlg::CClrHeaderDlg(CMainFrame* owner)
    : ViewerDialog(owner, DialogKind::ClrHeader, kTemplateId, QString::fromUtf8(kClrHeaderCaption), {520, 300}),
      details_(MakeTextPane(kDetailsPaneId)),
      references_(new ReportList(std::make_shared<AssemblyRefRows>(), this)),
      types_(new ReportList(std::make_shared<TypeDefRows>(), this)) {
    references_->setObjectName(QStringLiteral("id%1").arg(kReferenceListId));
    references_->SetRowMenu(156, 32783, 32792);
    types_->setObjectName(QStringLiteral("id%1").arg(kTypeListId));
    types_->SetRowMenu(157, 32784, 32793);
    for (ReportList* list : {references_, types_}) connect(list, &ReportList::RightClicked, list, &ReportList::ShowRowMenu);
    connect(this, &ViewerDialog::RefreshClicked, this, &CClrHeaderDlg::LoadHeader);

    // The header's fields: one line per field, a directory's size beside its RVA, the flags'
    // names after Flags; six lines in the left column, six in the right.
    auto* fieldsBox = new QGroupBox(this);
    auto* grid = new QGridLayout(fieldsBox);
    grid->setContentsMargins(Units().X(7), Units().Y(4), Units().X(7), Units().Y(3));
    grid->setHorizontalSpacing(Units().X(4));
    grid->setVerticalSpacing(Units().Y(1));
    int line = -1;
    int fieldColumn = 0;
    for (const EditorField& field : ClrHeaderFieldLayout()) {
        auto* edit = new FieldEdit(fieldsBox);
        edit->setObjectName(QStringLiteral("id%1").arg(field.id));
        edit->setReadOnly(true);
        edit->SetLimit(field.limit);
        edit->setFixedWidth(Units().X(kFieldWidth));
        fields_[field.id] = edit;
        if (!field.leftLabel.empty()) {
            ++line;
            fieldColumn = 1;
        }
        const int row = line < kLeftRows ? line : line - kLeftRows;
        const int side = line < kLeftRows ? 0 : 5;
        if (!field.leftLabel.empty()) {
            auto* label = new QLabel(QString::fromStdString(field.leftLabel), fieldsBox);
            label->setBuddy(edit);
            leftLabels_[field.id] = label;
            grid->addWidget(label, row, side);
        }
        grid->addWidget(edit, row, side + fieldColumn++);
        if (field.leftLabel == "Flags:") {  // its names, as wide as the line leaves room for
            auto* names = new QLabel(fieldsBox);
            names->setTextFormat(Qt::PlainText);
            // Ignoring the width hint keeps long flag names from widening the grid; they get only
            // the two columns the line leaves.
            names->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            rightLabels_[field.id] = names;
            grid->addWidget(names, row, side + 2, 1, 2);
        }
    }
    // Column 4 lies empty between the left half (columns 0 to 3) and the right half, which starts
    // at 5; stretching it pushes the two halves apart.
    grid->setColumnStretch(4, 1);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(Units().X(4));
    middle->addWidget(details_, 2);
    middle->addWidget(references_, 3);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Units().X(4), Units().Y(3), Units().X(4), Units().Y(4));
    column->setSpacing(Units().Y(2));
    column->addWidget(fieldsBox);
    column->addLayout(middle, 1);
    column->addWidget(types_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(MakeStatusGroup(0), 1);
    bottom->addLayout(MakeButtonRow());
    column->addLayout(bottom);

    PlaceFirst();
    LoadHeader();
}

FieldEdit* CClrHeaderDlg::Field(int id) const {
    auto it = fields_.find(id);
    return it == fields_.end() ? nullptr : it->second;
}

QLabel* CClrHeaderDlg::FieldLabel(int id) const {
    auto it = leftLabels_.find(id);
    return it == leftLabels_.end() ? nullptr : it->second;
}

void CClrHeaderDlg::LoadHeader() {
    const ViewerFile file = ViewerFile::Open(Shell().CurrentFilePath);
    ClrListing listing = ReadClr(file, Shell().Sections);
    // With no header from the reader, the layout's own entries are written instead, so every field
    // and label is overwritten rather than keeping what the previous file left.
    const std::vector<EditorField> header = listing.header.empty() ? ClrHeaderFieldLayout() : listing.header;
    for (const EditorField& field : header) {
        if (FieldEdit* edit = Field(field.id)) edit->setText(QString::fromStdString(field.text));
        if (QLabel* label = FieldLabel(field.id)) label->setText(QString::fromStdString(field.leftLabel));
        if (auto it = rightLabels_.find(field.id); it != rightLabels_.end())
            it->second->setText(QString::fromStdString(field.rightLabel));
    }
    // Both lists are replaced on every load, even when the file has no CLR data.
    references_->SetRows(std::make_shared<AssemblyRefRows>(std::move(listing.references)));
    types_->SetRows(std::make_shared<TypeDefRows>(std::move(listing.types)));
    if (listing.present) {
        SetPaneText(details_, listing.text.substr(listing.detailsFrom));
        ShowStatus(listing.referencesStatus + "  " + listing.typesStatus);
    } else {
        // A PE image without a COM descriptor directory says so; no file, or not a PE image, leaves
        // the window empty.
        const bool image = file.Image() != nullptr && IsPeFile(*file.Image());
        details_->setPlainText(image ? QString::fromUtf8(kNotDotNetAssembly) : QString());
        ShowStatus(image ? kNotDotNetAssembly : listing.referencesStatus + "  " + listing.typesStatus);
    }
}

// The first function makes a window. The second rereads the header of a window already open, and
// does nothing for a dialog of another type.
ToolWindowFactory ClrHeaderWindow() {
    return {[](CMainFrame* owner) -> QDialog* { return new CClrHeaderDlg(owner); },
            [](QDialog* dialog) {
                if (auto* viewer = qobject_cast<CClrHeaderDlg*>(dialog)) viewer->LoadHeader();
            }};
}

}  // namespace vantle

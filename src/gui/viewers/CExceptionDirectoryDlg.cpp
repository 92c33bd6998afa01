/*
 * Lists the runtime function entries of the exception directory in an upper list and shows the
 * unwind information of the picked entry in a text pane below. LoadFunctions rebuilds the shared
 * rows_ table from the open file and empties the pane. SelectFunction runs on left click, keyboard
 * moves of the mark and right click. It rereads the file and formats the unwind data for the
 * marked row from rows_, so a pick is read against the rows of the last listing.
 */
#include "gui/viewers/CExceptionDirectoryDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/exceptions/UnwindInfo.h"
#include "core/image/AddressTranslator.h"
#include "core/image/ImageReader.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/ReportList.h"

namespace vantle {

namespace {

constexpr int kFunctionListId = 1600;
constexpr int kUnwindPaneId = 1601;

}  // namespace

CExceptionDirectoryDlg::CExceptionDirectoryDlg(CMainFrame* owner)
    : ViewerDialog(owner, DialogKind::ExceptionDirectory, kTemplateId, QString::fromUtf8(kExceptionDirectoryCaption),
                   {441, 300}),
      functions_(new ReportList(std::make_shared<RuntimeFunctionRows>(), this)),
      unwind_(MakeTextPane(kUnwindPaneId)) {
    functions_->setObjectName(QStringLiteral("id%1").arg(kFunctionListId));
    functions_->SetRowMenu(156, 32783, 32792);

    // A left click and a keyboard move of the mark both take the same path, so the pane follows
    // the mark however it moves.
    connect(functions_, &ReportList::LeftClicked, this, &CExceptionDirectoryDlg::SelectFunction);
    connect(functions_, &ReportList::MarkMovedByKey, this, [this](int) { SelectFunction(); });
    // Selecting before the menu opens makes the menu act on the row whose unwind information is
    // now shown.
    connect(functions_, &ReportList::RightClicked, this, [this](int row, QPoint at) {
        SelectFunction();
        functions_->ShowRowMenu(row, at);
    });
    connect(this, &ViewerDialog::RefreshClicked, this, &CExceptionDirectoryDlg::LoadFunctions);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Units().X(4), Units().Y(5), Units().X(4), Units().Y(4));
    layout->setSpacing(Units().Y(2));
    layout->addWidget(functions_, 1);
    layout->addWidget(unwind_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(MakeStatusGroup(0), 1);
    bottom->addLayout(MakeButtonRow());
    layout->addLayout(bottom);

    PlaceFirst();
    LoadFunctions();
}

void CExceptionDirectoryDlg::LoadFunctions() {
    RuntimeFunctionListing listing = ListRuntimeFunctions(ViewerFile::Open(Shell().CurrentFilePath), Shell().Sections);
    // The pane is emptied first so it never shows the unwind text of an entry from the previous
    // listing.
    unwind_->clear();
    rows_ = std::make_shared<const RuntimeFunctionRows>(std::move(listing.rows));
    functions_->SetRows(rows_);
    ShowStatus(listing.status);
}

void CExceptionDirectoryDlg::SelectFunction() {
    const int row = functions_->SelectionMark();
    functions_->SetHighlightedRow(row);
    // Both no mark and a stale mark return here: a mark of -1, or 5 in a 3-row table.
    if (row < 0 || static_cast<size_t>(row) >= rows_->RowCount()) return;  // the pane keeps its text
    // The unwind records are read from the file as it is now, through the sections it was listed with.
    const ViewerFile file = ViewerFile::Open(Shell().CurrentFilePath);
    const ImageFile* image = file.Image();
    // When the file can no longer be read as an image, the pane is emptied rather than left
    // showing the previous entry.
    if (image == nullptr) {
        unwind_->clear();
        return;
    }
    // Built from the shell's section list and the image, it is what UnwindInfoText uses to locate
    // the unwind records of the row.
    const AddressTranslator translator(Shell().Sections, *image);
    SetPaneText(unwind_, UnwindInfoText(*image, translator, GetMachine(*image), *rows_, static_cast<size_t>(row)));
}

ToolWindowFactory ExceptionDirectoryWindow() {
    return {[](CMainFrame* owner) -> QDialog* { return new CExceptionDirectoryDlg(owner); },
            [](QDialog* dialog) {
                // The refresh callback relists the functions of an open window; any other dialog
                // type is ignored.
                if (auto* viewer = qobject_cast<CExceptionDirectoryDlg*>(dialog)) viewer->LoadFunctions();
            }};
}

}  // namespace vantle

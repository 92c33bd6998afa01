#pragma once
// The exception directory viewer: one row per entry of the function table in the upper list and,
// for the one picked, its unwind information below, as `vantle-cli exceptions --function N`
// prints it.

#include <memory>

#include "core/exceptions/RuntimeFunctionRows.h"
#include "gui/viewers/ViewerDialog.h"

class QPlainTextEdit;

namespace vantle {

class ReportList;

class CExceptionDirectoryDlg : public ViewerDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 157;

    explicit CExceptionDirectoryDlg(CMainFrame* owner);

    // Empties the unwind pane, fills the function list anew from the file, sets the status line.
    void LoadFunctions();
    // Moves the highlight to the selection-mark row and shows its unwind information.
    void SelectFunction();

    ReportList* Functions() const { return functions_; }
    QPlainTextEdit* UnwindPane() const { return unwind_; }

private:
    ReportList* functions_;
    QPlainTextEdit* unwind_;
    std::shared_ptr<const RuntimeFunctionRows> rows_;
};

ToolWindowFactory ExceptionDirectoryWindow();

}  // namespace vantle

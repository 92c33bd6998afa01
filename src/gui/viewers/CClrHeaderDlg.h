#pragma once
// The .NET header viewer: the CLR header's fields read-only in the editors' manner above; below
// them the metadata root, its streams, the table row counts, the assembly and the module as
// `vantle-cli clr` prints them, beside the AssemblyRef list, and the TypeDef list at the bottom.

#include <map>
#include <memory>

#include "gui/viewers/ViewerDialog.h"

class QLabel;
class QPlainTextEdit;

namespace vantle {

class FieldEdit;
class ReportList;

class CClrHeaderDlg : public ViewerDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 158;

    explicit CClrHeaderDlg(CMainFrame* owner);

    // Reads the file now open afresh: the fields, the text, both lists and the status line.
    void LoadHeader();

    // The header field with the id `id` (1610 on), nullptr for none.
    FieldEdit* Field(int id) const;
    QLabel* FieldLabel(int id) const;
    QPlainTextEdit* DetailsPane() const { return details_; }
    ReportList* References() const { return references_; }
    ReportList* Types() const { return types_; }

private:
    QPlainTextEdit* details_;
    ReportList* references_;
    ReportList* types_;
    std::map<int, FieldEdit*> fields_;
    std::map<int, QLabel*> leftLabels_;
    std::map<int, QLabel*> rightLabels_;
};

ToolWindowFactory ClrHeaderWindow();

}  // namespace vantle

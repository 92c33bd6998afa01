#pragma once
// The import table viewer: the import descriptors in the upper list and, for the one picked,
// the entries of its Original First Thunk or First Thunk array in the lower list.

#include <memory>
#include <string>

#include "gui/viewers/ViewerDialog.h"

class QRadioButton;

namespace vantle {

class ImportDescriptorRows;
class ReportList;

class CImportTableDlg : public ViewerDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 143;

    explicit CImportTableDlg(CMainFrame* owner);

    // Empties both lists, fills the descriptor list anew from the file and sets the radio
    // buttons and the status line.
    void LoadDescriptors();
    // Fills the thunk list for the descriptor row under the selection mark.
    void LoadThunks();
    // Moves the highlight to the selection-mark row, then LoadThunks.
    void SelectDescriptor();

    ReportList* Descriptors() const { return descriptors_; }
    ReportList* Thunks() const { return thunks_; }

    // The descriptor row that carries the highlight, -1 for none; kept across loads.
    int HighlightedRow = -1;
    // The descriptor count text, "[导入表]数目：N".
    std::string StatusText;

private:
    ReportList* thunks_;
    ReportList* descriptors_;
    QRadioButton* originalFirstThunk_;
    QRadioButton* firstThunk_;
    std::shared_ptr<const ImportDescriptorRows> rows_;
};

ToolWindowFactory ImportTableWindow();

}  // namespace vantle

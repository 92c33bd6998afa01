#pragma once
// The import table viewer: the import descriptors in the upper list and, for the one picked,
// the entries of its Original First Thunk or First Thunk array in the lower list.

#include <memory>
#include <string>

#include "gui/viewers/TwoListViewer.h"

class QRadioButton;

namespace vantle {

class ImportDescriptorRows;

class CImportTableDlg : public TwoListViewer {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 143;

    explicit CImportTableDlg(CMainFrame* owner);

    // Empties both lists, fills the descriptor list anew from the file and sets the radio
    // buttons and the status line.
    void LoadDescriptors() override;
    // Fills the thunk list for the descriptor row under the selection mark.
    void LoadThunks() { LoadLower(); }

    ReportList* Thunks() const { return lower_; }

private:
    std::pair<std::shared_ptr<const RowTable>, std::string> ListRowsOf(size_t row) override;

    QRadioButton* originalFirstThunk_;
    QRadioButton* firstThunk_;
    std::shared_ptr<const ImportDescriptorRows> rows_;
};

ToolWindowFactory ImportTableWindow();

}  // namespace vantle

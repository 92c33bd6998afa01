#pragma once
// The delay import viewer: the delay-load descriptors in the upper list and, for the one picked,
// the entries of its import name table in the lower list.

#include <memory>
#include <string>

#include "gui/viewers/ViewerDialog.h"

namespace vantle {

class DelayDescriptorRows;
class ReportList;

class CDelayImportDlg : public ViewerDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 149;

    explicit CDelayImportDlg(CMainFrame* owner);

    // Empties both lists, fills the descriptor list anew from the file and sets the status line.
    void LoadDescriptors();
    // Fills the lower list for the descriptor row under the selection mark.
    void LoadThunks();
    // Moves the highlight to the selection-mark row, then LoadThunks.
    void SelectDescriptor();

    ReportList* Descriptors() const { return descriptors_; }
    ReportList* Thunks() const { return thunks_; }

    // The descriptor row that carries the highlight, -1 for none; kept across loads.
    int HighlightedRow = -1;
    // The descriptor count text, "[延迟导入表]数目：N".
    std::string StatusText;

private:
    ReportList* thunks_;
    ReportList* descriptors_;
    std::shared_ptr<const DelayDescriptorRows> rows_;
    uint64_t imageBase_ = 0;
};

ToolWindowFactory DelayImportWindow();

}  // namespace vantle

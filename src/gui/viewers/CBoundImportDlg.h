#pragma once
// The bound import viewer: the bound import descriptors in the upper list and, for the one
// picked, its forwarder records in the lower list.

#include <memory>
#include <string>

#include "gui/viewers/ViewerDialog.h"

namespace vantle {

class BoundImportRows;
class ReportList;

class CBoundImportDlg : public ViewerDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 147;

    explicit CBoundImportDlg(CMainFrame* owner);

    // Empties both lists, fills the descriptor list anew from the file, sets the status line.
    void LoadDescriptors();
    // Fills the forwarder list for the descriptor row under the selection mark.
    void LoadForwarders();
    // Moves the highlight to the selection-mark row, then LoadForwarders.
    void SelectDescriptor();

    ReportList* Descriptors() const { return descriptors_; }
    ReportList* Forwarders() const { return forwarders_; }

    // The descriptor row that carries the highlight, -1 for none; kept across loads.
    int HighlightedRow = -1;
    // The descriptor count text, "[绑定导入表]数目：N".
    std::string StatusText;

private:
    ReportList* forwarders_;
    ReportList* descriptors_;
    std::shared_ptr<const BoundImportRows> rows_;
};

ToolWindowFactory BoundImportWindow();

}  // namespace vantle

#pragma once
// The bound import viewer: the bound import descriptors in the upper list and, for the one
// picked, its forwarder records in the lower list.

#include <memory>
#include <string>

#include "gui/viewers/TwoListViewer.h"

namespace vantle {

class BoundImportRows;

class CBoundImportDlg : public TwoListViewer {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 147;

    explicit CBoundImportDlg(CMainFrame* owner);

    void LoadDescriptors() override;
    // Fills the forwarder list for the descriptor row under the selection mark.
    void LoadForwarders() { LoadLower(); }

    ReportList* Forwarders() const { return lower_; }

private:
    std::pair<std::shared_ptr<const RowTable>, std::string> ListRowsOf(size_t row) override;

    std::shared_ptr<const BoundImportRows> rows_;
};

ToolWindowFactory BoundImportWindow();

}  // namespace vantle

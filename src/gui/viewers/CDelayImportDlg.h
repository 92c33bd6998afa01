#pragma once
// The delay import viewer: the delay-load descriptors in the upper list and, for the one picked,
// the entries of its import name table in the lower list.

#include <memory>
#include <string>

#include "gui/viewers/TwoListViewer.h"

namespace vantle {

class DelayDescriptorRows;

class CDelayImportDlg : public TwoListViewer {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 149;

    explicit CDelayImportDlg(CMainFrame* owner);

    void LoadDescriptors() override;
    // Fills the lower list for the descriptor row under the selection mark.
    void LoadThunks() { LoadLower(); }

    ReportList* Thunks() const { return lower_; }

private:
    std::pair<std::shared_ptr<const RowTable>, std::string> ListRowsOf(size_t row) override;

    std::shared_ptr<const DelayDescriptorRows> rows_;
    uint64_t imageBase_ = 0;
};

ToolWindowFactory DelayImportWindow();

}  // namespace vantle

#pragma once
// The base relocation viewer: the blocks of the base relocation table in the upper list and, for
// the one picked, its entries in the lower list.

#include <memory>
#include <string>

#include "core/loader/RelocationRows.h"
#include "gui/viewers/ViewerDialog.h"

namespace vantle {

class ReportList;

class CRelocationDlg : public ViewerDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 150;

    explicit CRelocationDlg(CMainFrame* owner);

    // Empties both lists, fills the block list anew from the file, sets the status line.
    void LoadBlocks();
    // Moves the highlight to the selection-mark row of the block list and lists its entries.
    void SelectBlock();

    ReportList* Blocks() const { return blocks_; }
    ReportList* Entries() const { return entries_; }

private:
    ReportList* entries_;
    ReportList* blocks_;
    RelocationListing listing_;
};

ToolWindowFactory RelocationWindow();

}  // namespace vantle

#pragma once
// The section table viewer: the section records of the last report, one row each, and the
// number of sections the file holds now.

#include "gui/viewers/ViewerDialog.h"

namespace vantle {

class ReportList;

class CSectionTableDlg : public ViewerDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 141;

    explicit CSectionTableDlg(CMainFrame* owner);

    // Empties the list and fills it anew from the section list, and sets the status line.
    void LoadSections();

    ReportList* List() const { return list_; }

private:
    ReportList* list_;
};

// How the main window makes and reloads the viewer.
ToolWindowFactory SectionTableWindow();

}  // namespace vantle

#pragma once
// The security features report: one row per mitigation, whether the image has it and the flag or
// field that says so.

#include "gui/viewers/ViewerDialog.h"

namespace vantle {

class ReportList;

class CMitigationsDlg : public ViewerDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 156;

    explicit CMitigationsDlg(CMainFrame* owner);

    // Reads the file now open and lists its security features.
    void LoadFeatures();

    ReportList* Features() const { return features_; }

private:
    ReportList* features_;
};

ToolWindowFactory MitigationsWindow();

}  // namespace vantle

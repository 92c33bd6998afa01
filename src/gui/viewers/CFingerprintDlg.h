#pragma once
// The fingerprint window: the file's digests, the authentihash, the import hash, the checksum,
// the Rich header and each section's and the overlay's digests and entropy, one row each.

#include "gui/viewers/ViewerDialog.h"

namespace vantle {

class ReportList;

class CFingerprintDlg : public ViewerDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 155;
    static constexpr int kCommand = 32795;

    explicit CFingerprintDlg(CMainFrame* owner);

    // Reads the file now open once and shows its fingerprint.
    void LoadFingerprint();

    ReportList* List() const { return list_; }

private:
    ReportList* list_;
};

ToolWindowFactory FingerprintWindow();

}  // namespace vantle

#pragma once
// The signature viewer: the rows of the certificate table and of each Authenticode signature
// (digests, signer, time stamp, trust), and the certificate chains as a tree, each certificate
// under the one that issued it.

#include "gui/viewers/ViewerDialog.h"

class QTreeView;
class QStandardItemModel;

namespace vantle {

class ReportList;
struct SignatureListing;

class CSignatureDlg : public ViewerDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 154;
    static constexpr int kCommand = 32794;

    explicit CSignatureDlg(CMainFrame* owner);

    // Reads the signatures of the file now open and shows them.
    void LoadSignatures();

    ReportList* List() const { return list_; }
    QTreeView* ChainTree() const { return chain_; }

private:
    void ShowChains(const SignatureListing& listing);

    ReportList* list_;
    QTreeView* chain_;
    QStandardItemModel* chainModel_;
};

ToolWindowFactory SignatureWindow();

}  // namespace vantle

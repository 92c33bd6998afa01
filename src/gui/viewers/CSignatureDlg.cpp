/*
 * Builds the signature viewer: a report list of label/value rows above a read-only tree of
 * certificate chains, then the status group and the shared buttons. LoadSignatures reads the file
 * now open, fills the list, sets the status and hands the same listing to ShowChains, which
 * rebuilds the tree from scratch. Construction, the refresh button and the factory's reload all go
 * through LoadSignatures.
 */
#include "gui/viewers/CSignatureDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/image/ImageReader.h"
#include "core/image/TextFormat.h"
#include "core/signature/SignatureRows.h"
#include "core/viewers/LabelValueRows.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/BusyCursor.h"
#include "gui/platform/ReportList.h"

namespace vantle {

CSignatureDlg::CSignatureDlg(CMainFrame* owner)
    : ViewerDialog(owner, DialogKind{kCommand}, kTemplateId, QStringLiteral("[ Security Directory (数字签名) ]"),
                   {420, 260}),
      list_(new ReportList(std::make_shared<LabelValueRows>(), this)),
      chain_(new QTreeView(this)),
      chainModel_(new QStandardItemModel(this)) {
    list_->setObjectName(QStringLiteral("id1400"));
    list_->SetRowMenu(155, 32782, 32791);
    connect(list_, &ReportList::RightClicked, list_, &ReportList::ShowRowMenu);
    chain_->setObjectName(QStringLiteral("id1401"));
    chain_->setModel(chainModel_);
    chain_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    chain_->setHeaderHidden(true);
    connect(this, &ViewerDialog::RefreshClicked, this, &CSignatureDlg::LoadSignatures);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Units().X(4), Units().Y(5), Units().X(4), Units().Y(5));
    layout->setSpacing(Units().Y(2));
    // Stretch 3 against the chain tree's 1: the list takes three quarters of any extra height.
    layout->addWidget(list_, 3);
    auto* chainLabel = new QLabel(QStringLiteral("证书链:"), this);
    layout->addWidget(chainLabel);
    layout->addWidget(chain_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(MakeStatusGroup(190), 1);
    bottom->addStretch(0);
    bottom->addLayout(MakeButtonRow());
    bottom->addSpacing(Units().X(13));
    layout->addLayout(bottom);

    PlaceFirst();
    LoadSignatures();
}

void CSignatureDlg::LoadSignatures() {
    // Shows the busy cursor for as long as this load runs.
    BusyCursor busy;
    SignatureListing listing;
    // The not-signed text stays the status for a PE file whose listing holds no signatures.
    std::string status = "未签名";
    // A file that cannot be opened or is not PE gets an empty list and an empty status. The
    // listing stays default-constructed with no signatures, so ShowChains then only clears the
    // tree.
    if (auto file = ImageFile::Open(Shell().CurrentFilePath); file && IsPeFile(*file)) {
        listing = ReadSignatures(*file, Shell().Sections);
        // With two signatures, for example, the status shows the count 2.
        if (!listing.signatures.empty()) status = Format("[数字签名]数目：%zu", listing.signatures.size());
        // The rows are built from the listing even when it holds no signatures.
        list_->SetRows(std::make_shared<LabelValueRows>(SignatureRows(listing)));
    } else {
        list_->SetRows(std::make_shared<LabelValueRows>());
        status.clear();
    }
    ShowStatus(status);
    ShowChains(listing);
}

void CSignatureDlg::ShowChains(const SignatureListing& listing) {
    // Drops the earlier load's items before anything is added.
    chainModel_->clear();
    for (size_t i = 0; i < listing.signatures.size(); ++i) {
        const SignatureReport& s = listing.signatures[i];
        // One top-level item per signature: its label, the digest algorithm in brackets, then the
        // verdict.
        auto* top = new QStandardItem(QString::fromStdString(SignatureLabel(i) + " (" + s.digestAlgorithm + ")：" + s.verdict));
        chainModel_->appendRow(top);
        // The root first, each certificate under its issuer, the signer last.
        QStandardItem* parent = top;
        // The chain is stored signer first. For a chain of signer, intermediate and root, the tree
        // nests root, then intermediate under it, then signer under that.
        for (auto link = s.chain.rbegin(); link != s.chain.rend(); ++link) {
            auto* item = new QStandardItem(QString::fromStdString(link->certificate.subject + "  (有效期 " +
                                                                  link->certificate.notBefore + " 至 " +
                                                                  link->certificate.notAfter + ")"));
            parent->appendRow(item);
            // Each new item becomes the parent of the next, so a chain forms one descending line
            // rather than siblings.
            parent = item;
        }
    }
    // Every level is opened, so whole chains show without clicks.
    chain_->expandAll();
}

ToolWindowFactory SignatureWindow() {
    return {[](CMainFrame* owner) -> QDialog* { return new CSignatureDlg(owner); },
            [](QDialog* dialog) {
                if (auto* viewer = qobject_cast<CSignatureDlg*>(dialog)) viewer->LoadSignatures();
            }};
}

}  // namespace vantle

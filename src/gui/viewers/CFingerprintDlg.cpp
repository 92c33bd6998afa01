/*
 * Shows a fingerprint of the open file as label and value rows in one list, with the number of
 * sections on the status line. LoadFingerprint opens the file itself. If the file is not a PE
 * file, it empties the list and the status. Otherwise it builds the fingerprint from the image and
 * the shell's section list and converts it to rows.
 */
#include "gui/viewers/CFingerprintDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/image/ImageReader.h"
#include "core/image/TextFormat.h"
#include "core/signature/FingerprintRows.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/BusyCursor.h"
#include "gui/platform/ReportList.h"

namespace vantle {

CFingerprintDlg::CFingerprintDlg(CMainFrame* owner)
    : ViewerDialog(owner, DialogKind{kCommand}, kTemplateId, QStringLiteral("[ 文件指纹 (哈希) ]"), {420, 240}),
      list_(new ReportList(std::make_shared<LabelValueRows>(), this)) {
    list_->setObjectName(QStringLiteral("id1410"));
    list_->SetRowMenu(155, 32782, 32791);
    connect(list_, &ReportList::RightClicked, list_, &ReportList::ShowRowMenu);
    connect(this, &ViewerDialog::RefreshClicked, this, &CFingerprintDlg::LoadFingerprint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Units().X(4), Units().Y(5), Units().X(4), Units().Y(5));
    layout->setSpacing(Units().Y(1));
    layout->addWidget(list_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(MakeStatusGroup(190), 1);
    bottom->addStretch(0);
    bottom->addLayout(MakeButtonRow());
    bottom->addSpacing(Units().X(13));
    layout->addLayout(bottom);

    PlaceFirst();
    LoadFingerprint();
}

void CFingerprintDlg::LoadFingerprint() {
    // The busy cursor is held for the whole load, which reads the file and computes every digest
    // in it.
    BusyCursor busy;
    auto file = ImageFile::Open(Shell().CurrentFilePath);
    // A file that fails to open or is not a PE file leaves an empty list and a blank status, never
    // the previous file's rows.
    if (!file || !IsPeFile(*file)) {
        list_->SetRows(std::make_shared<LabelValueRows>());
        ShowStatus("");
        return;
    }
    const Fingerprint fingerprint = MakeFingerprint(*file, Shell().Sections);
    list_->SetRows(std::make_shared<LabelValueRows>(FingerprintRows(fingerprint)));
    // The status counts the sections in the fingerprint, so it matches the section rows in the
    // list.
    ShowStatus(Format("[文件指纹]区段数目：%zu", fingerprint.file.sections.size()));
}

ToolWindowFactory FingerprintWindow() {
    return {[](CMainFrame* owner) -> QDialog* { return new CFingerprintDlg(owner); },
            [](QDialog* dialog) {
                // The refresh callback recomputes the fingerprint of an open window; other dialog
                // types are ignored.
                if (auto* window = qobject_cast<CFingerprintDlg*>(dialog)) window->LoadFingerprint();
            }};
}

}  // namespace vantle

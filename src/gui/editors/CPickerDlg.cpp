#include "gui/editors/CPickerDlg.h"

#include <QPushButton>

#include "gui/platform/Fonts.h"
#include "gui/platform/WindowPlacement.h"

namespace vantle {

CPickerDlg::CPickerDlg(QWidget* owner, int templateId, const QString& caption, QSize templateUnits,
                       const QString& valueText)
    : QDialog(owner), valueText_(valueText), units_(DialogFont()) {
    setObjectName(QStringLiteral("dlg%1").arg(templateId));
    setWindowTitle(caption);
    setFont(DialogFont());
    setModal(true);
    setWindowFlags(kFixedDialogFlags);
    ok_ = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok_->setObjectName(QStringLiteral("id1"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel_->setObjectName(QStringLiteral("id2"));
    for (QPushButton* button : {ok_, cancel_}) button->setMinimumWidth(units_.X(50));
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The platform's placement for a modal dialog: centred over its owner when it is shown.
    resize(units_.Size(templateUnits.width(), templateUnits.height()));
}

void CPickerDlg::showEvent(QShowEvent* event) {
    // The picker's layout is complete by now: fixed at its template size (or what its texts need),
    // never larger than the screen.
    if (!sizeFixed_) {
        sizeFixed_ = true;
        FixDialogSize(this);
    }
    QDialog::showEvent(event);
}

}  // namespace vantle

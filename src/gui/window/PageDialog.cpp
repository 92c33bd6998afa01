/*
 * Builds a tab page named "dlg" plus its template id, in the dialog font. The template's OK and
 * Cancel buttons (objects id1 and id2) are made but hidden, and their clicks reach the page's
 * accept and reject.
 */
#include "gui/window/PageDialog.h"

#include <QPushButton>

#include "gui/platform/Fonts.h"

namespace vantle {

PageDialog::PageDialog(int templateId, QWidget* parent) : QDialog(parent, Qt::Widget), templateId_(templateId) {
    // A child of the tab control, not a window of its own.
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("dlg%1").arg(templateId));
    setFont(DialogFont());
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("id1"));
    // Auto-default is off for both buttons, so neither becomes the default button.
    ok->setAutoDefault(false);
    ok->hide();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("id2"));
    cancel->setAutoDefault(false);
    cancel->hide();
    connect(ok, &QPushButton::clicked, this, &PageDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &PageDialog::reject);
}

}  // namespace vantle

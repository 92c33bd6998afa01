/*
 * Implements the base of the viewer windows: a non-modal tool window that deletes itself on close.
 * It offers a status label, a status group, a row of three buttons and read-only text panes, all
 * sized in dialog units of the dialog font. Subclasses build their layouts from these parts, call
 * PlaceFirst to centre the window at the template size, and report through ShowStatus. Closing in
 * any way runs done, which marks the owner's slot for this kind as closed.
 */
#include "gui/viewers/ViewerDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "gui/app/CMainFrame.h"
#include "gui/platform/Fonts.h"
#include "gui/platform/WindowPlacement.h"

namespace vantle {

ViewerDialog::ViewerDialog(CMainFrame* owner, DialogKind kind, int templateId, const QString& title,
                           QSize templateSize)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      owner_(owner),
      kind_(kind),
      templateSize_(templateSize),
      units_(DialogFont()) {
    setObjectName(QStringLiteral("dlg%1").arg(templateId));
    setWindowTitle(title);
    setFont(DialogFont());
    setModal(false);
    // Closing destroys the dialog; done clears the owner's open flag on the way.
    setAttribute(Qt::WA_DeleteOnClose);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("id1075"));
    // Status text is never read as rich text, whatever characters it holds.
    status_->setTextFormat(Qt::PlainText);
    // A long status text never widens the window.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QGroupBox* ViewerDialog::MakeStatusGroup(int widthUnits) {
    auto* group = new QGroupBox(this);
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(units_.X(7), units_.Y(4), units_.X(7), units_.Y(3));
    // There is one status label. A second call would move it into the newer group, since adding a
    // widget reparents it.
    layout->addWidget(status_);
    // As wide as the template has it, narrower only on a screen too small for the window.
    if (widthUnits > 0) group->setMaximumWidth(units_.X(widthUnits));
    // The group's height is fixed, so the list above takes any extra height.
    group->setFixedHeight(units_.Y(23));
    return group;
}

QHBoxLayout* ViewerDialog::MakeButtonRow() {
    auto* row = new QHBoxLayout;
    row->setSpacing(units_.X(9));
    struct Button {
        int id;
        const char* text;
    };
    // The buttons run in the order save, refresh, cancel; each is connected by its id below.
    for (Button b : {Button{1, "保存(&S)"}, Button{3, "刷新(&R)"}, Button{2, "取消(&C)"}}) {
        auto* button = new QPushButton(QString::fromUtf8(b.text), this);
        button->setObjectName(QStringLiteral("id%1").arg(b.id));
        button->setFixedSize(units_.Size(50, 14));
        // With auto-default off, a focused button does not become the default, and Enter goes only
        // to the disabled save button.
        button->setAutoDefault(false);
        row->addWidget(button);
        switch (b.id) {
            case 1:
                // The default button, created disabled: the program writes nothing.
                button->setDefault(true);
                button->setEnabled(false);
                connect(button, &QPushButton::clicked, this, &QDialog::accept);
                break;
            case 3: connect(button, &QPushButton::clicked, this, &ViewerDialog::RefreshClicked); break;
            // Cancel, id 2, rejects, which also ends in done.
            default: connect(button, &QPushButton::clicked, this, &QDialog::reject); break;
        }
    }
    return row;
}

QString ViewerDialog::ShownStatus() const { return status_->text(); }

void ViewerDialog::ShowStatus(const std::string& text) { status_->setText(QString::fromStdString(text)); }

QPlainTextEdit* ViewerDialog::MakeTextPane(int id) {
    auto* pane = new QPlainTextEdit(this);
    pane->setObjectName(QStringLiteral("id%1").arg(id));
    pane->setReadOnly(true);
    pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    pane->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return pane;
}

void ViewerDialog::SetPaneText(QPlainTextEdit* pane, const std::string& text) {
    QString shown = QString::fromStdString(text);
    // "a\r\nb\r\n" becomes "a\nb": line ends are unified, then a single trailing newline is
    // chopped.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (shown.endsWith(QLatin1Char('\n'))) shown.chop(1);  // no empty line after the last
    pane->setPlainText(shown);
}

void ViewerDialog::PlaceFirst() { CenterOnScreen(this, TemplatePixelSize()); }

void ViewerDialog::done(int result) {
    // owner_ may be null. The slot is marked closed before the base class finishes closing the
    // dialog.
    if (owner_) owner_->Slot(kind_).open = false;
    QDialog::done(result);
}

}  // namespace vantle

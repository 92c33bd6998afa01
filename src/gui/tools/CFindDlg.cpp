#include "gui/tools/CFindDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

#include "gui/app/CMainFrame.h"
#include "gui/app/CVantleView.h"
#include "gui/app/FindThread.h"
#include "gui/app/ShellGlobals.h"
#include "gui/app/StructurePage.h"
#include "gui/platform/DialogUnits.h"
#include "gui/platform/Fonts.h"
#include "gui/platform/MessageBoxes.h"
#include "gui/platform/WindowPlacement.h"

namespace vantle {

namespace {

QString IdName(int id) { return QStringLiteral("id%1").arg(id); }

// The find dialog now in the frame's slot, if one is open.
CFindDlg* DialogInSlot(CMainFrame* frame) {
    DialogSlot& slot = frame->Slot(DialogKind::Find);
    return slot.open ? qobject_cast<CFindDlg*>(slot.dialog.data()) : nullptr;
}

}  // namespace

CFindDlg::CFindDlg(CMainFrame* owner)
    : QDialog(owner),
      owner_(owner) {
    setObjectName(QStringLiteral("dlg%1").arg(kTemplateId));
    setWindowTitle(QStringLiteral("[ 查找 ]"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(DialogFont());
    const DialogUnits du(font());
    auto place = [&du](QWidget* widget, int x, int y, int width, int height) {
        widget->setGeometry(du.Rect(x, y, width, height));
    };

    place(new QLabel(QStringLiteral("查找内容："), this), 7, 9, 44, 9);
    text_ = new QLineEdit(this);
    text_->setObjectName(IdName(1089));
    place(text_, 52, 7, 143, 13);

    // Every search compares lower-cased texts: the box is ticked and cannot be changed.
    ignoreCase_ = new QCheckBox(this);
    ignoreCase_->setObjectName(IdName(1046));
    ignoreCase_->setChecked(true);
    ignoreCase_->setEnabled(false);
    place(ignoreCase_, 7, 38, 10, 10);
    place(new QLabel(QStringLiteral("不区分大小写"), this), 19, 39, 56, 9);

    auto* directionBox = new QGroupBox(QStringLiteral("方向"), this);
    place(directionBox, 104, 24, 91, 31);
    up_ = new QRadioButton(QStringLiteral("向上(&U)"), this);
    up_->setObjectName(IdName(1061));
    place(up_, 110, 37, 40, 11);
    down_ = new QRadioButton(QStringLiteral("向下(&D)"), this);
    down_->setObjectName(IdName(1062));
    place(down_, 152, 37, 40, 11);
    auto* direction = new QButtonGroup(this);
    direction->addButton(up_);
    direction->addButton(down_);
    down_->setChecked(true);

    findNext_ = new QPushButton(QStringLiteral("查找下一个(&F)"), this);
    findNext_->setObjectName(IdName(1));
    findNext_->setDefault(true);
    place(findNext_, 202, 7, 52, 14);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(IdName(2));
    // Enter always means "查找下一个", even after disabling the search controls has moved the
    // focus onto this button.
    cancel->setAutoDefault(false);
    place(cancel, 202, 25, 52, 14);

    connect(findNext_, &QPushButton::clicked, this, &CFindDlg::OnFindNext);
    connect(cancel, &QPushButton::clicked, this, &CFindDlg::reject);
    // Choosing a direction puts the keyboard back into the text.
    for (QRadioButton* button : {up_, down_})
        connect(button, &QRadioButton::clicked, this, [this] { text_->setFocus(); });

    // The template's widths fit the platform's font. With another font a control widens to its
    // text rather than cutting it ("查找下一个(&F)", "向上(&U)"); what stands to its right moves
    // along, and the dialog grows by as much.
    auto widen = [](QWidget* widget) { widget->resize(std::max(widget->width(), widget->sizeHint().width()), widget->height()); };
    widen(up_);
    down_->move(std::max(down_->x(), up_->geometry().right() + 1 + du.X(2)), down_->y());
    widen(down_);
    const int boxGrown = std::max(0, down_->geometry().right() + 1 + du.X(3) - (directionBox->geometry().right() + 1));
    directionBox->resize(directionBox->width() + boxGrown, directionBox->height());
    const int buttonWidth = std::max({findNext_->width(), findNext_->sizeHint().width(), cancel->sizeHint().width()});
    const int buttonsGrown = buttonWidth - findNext_->width();
    for (QPushButton* button : {findNext_, cancel}) {
        button->setGeometry(button->x() + boxGrown, button->y(), buttonWidth, button->height());
    }
    CenterOnScreen(this, du.Size(261, 63) + QSize(boxGrown + buttonsGrown, 0));
    setFixedSize(size());
    text_->setFocus();
}

CFindDlg::~CFindDlg() = default;

void CFindDlg::SetSearchControlsEnabled(bool enabled) {
    for (QWidget* control : {static_cast<QWidget*>(text_), static_cast<QWidget*>(findNext_),
                             static_cast<QWidget*>(up_), static_cast<QWidget*>(down_)})
        control->setEnabled(enabled);
    // Back into the text, at once or when the dialog is next activated.
    if (enabled) text_->setFocus();
}

void CFindDlg::OnFindNext() {
    StructurePage* page = Shell().TheStructurePage;
    if (page == nullptr || !findNext_->isEnabled()) return;
    SetSearchControlsEnabled(false);
    CMainFrame* frame = owner_;
    frame->Finder().Start(
        page, text_->text(), !up_->isChecked(), frame,
        [frame] {
            QWidget* parent = DialogInSlot(frame);
            ShowMessageBox(parent != nullptr ? parent : frame, QStringLiteral("所要查找的内容不可以为空！"));
        },
        [frame] {
            // Whichever dialog is in the slot when the search ends: the one that started it may
            // have been cancelled and another opened since.
            if (CFindDlg* dialog = DialogInSlot(frame)) dialog->SetSearchControlsEnabled(true);
        });
    if (CVantleView* view = frame->View()) view->ShowStructurePage();
}

void CFindDlg::reject() {
    if (StructurePage* page = Shell().TheStructurePage) {
        page->SearchRunning = false;
        page->ClearHighlight();
    }
    DialogSlot& slot = owner_->Slot(DialogKind::Find);
    if (slot.dialog == this) slot.open = false;
    QDialog::reject();
}

}  // namespace vantle

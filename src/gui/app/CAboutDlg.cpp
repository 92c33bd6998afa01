#include "gui/app/CAboutDlg.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/Version.h"
#include "gui/platform/DialogUnits.h"
#include "gui/platform/Fonts.h"
#include "gui/platform/WindowPlacement.h"

namespace vantle {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), text_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("dlg%1").arg(kTemplateId));
    setWindowTitle(QStringLiteral("关于 Vantle"));
    setModal(true);
    // The dialog font, as in every dialog of the program: its Latin letters half as wide as its
    // Chinese characters, so the description's lines indented with blanks line up.
    setFont(DialogFont());
    const DialogUnits units(font());
    // A fixed size (as far as the screen holds it): the box cannot be resized or maximised.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(FitToScreen(this, units.Size(272, 181)));

    text_->setObjectName(QStringLiteral("id1095"));
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Typing is possible, but what is typed dies with the box.
    QString shown = Description();
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text_->setPlainText(shown);
    text_->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    const int margin = units.X(7);
    layout->setContentsMargins(margin, units.Y(7), margin, units.Y(7));
    layout->addWidget(text_);
}

QString CAboutDlg::Description() {
    return QStringLiteral(
               "软件名称：Vantle\r\n"
               "软件版本：" VANTLE_VERSION "\r\n"
               "\r\n"
               "识别类型：32位PE文件;64位PE文件;超小畸形PE文件.\r\n"
               "\r\n"
               "查看功能：文件基本信息;文件结构解析;\r\n"
               "          DOS头;文件头;可选头;目录表;区段表;\r\n"
               "          导入表;调试信息表;绑定导入表等.\r\n"
               "\r\n"
               "计算功能：[时间戳/日历时间]转换;[VA/RVA/RAW]转换.\r\n") +
           // Where to report problems, when the build names an address.
           (QStringLiteral(VANTLE_CONTACT_EMAIL).isEmpty()
                ? QString()
                : QStringLiteral("\r\n问题反馈：") + QStringLiteral(VANTLE_CONTACT_EMAIL) + QStringLiteral("\r\n"));
}

void CAboutDlg::Run(QWidget* owner) {
    CAboutDlg dialog(owner);
    dialog.exec();
}

bool CAboutDlg::eventFilter(QObject* watched, QEvent* event) {
    // The box has no buttons: Enter ends it, even inside the text.
    if (watched == text_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace vantle

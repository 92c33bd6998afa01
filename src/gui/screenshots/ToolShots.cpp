// The address converter, folded and unfolded with a result, and the find dialog over a report
// whose hits are coloured.

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>

#include "gui/app/CMainFrame.h"
#include "gui/app/CVantleView.h"
#include "gui/app/Commands.h"
#include "gui/app/ShellGlobals.h"
#include "gui/app/StructurePage.h"
#include "gui/platform/TextView.h"
#include "gui/screenshots/Shots.h"
#include "gui/tools/CAddressConverterDlg.h"
#include "gui/tools/CFindDlg.h"
#include "support/PeBuilder.h"

namespace vantle::shots {

namespace {

int CaptionHeight(const QWidget* window) { return window->fontMetrics().height() + 8; }

// `window` drawn with a plain caption bar, as a window manager would frame it, onto `canvas`
// with its top-left corner at `at`.
void DrawFramed(QPixmap& canvas, QWidget* window, QPoint at) {
    const QPixmap inside = window->grab();
    QPainter painter(&canvas);
    const int caption = CaptionHeight(window);
    const QRect outer(at, QSize(inside.width() + 2, inside.height() + caption + 1));
    painter.fillRect(outer, QColor(0x3B, 0x5B, 0x8C));
    painter.setPen(Qt::white);
    painter.setFont(window->font());
    painter.drawText(QRect(at.x() + 8, at.y(), outer.width() - 16, caption), Qt::AlignVCenter | Qt::AlignLeft,
                     window->windowTitle());
    painter.drawPixmap(at + QPoint(1, caption), inside);
}

}  // namespace

bool SaveToolShots(CMainFrame* frame, const QString& folder) {
    bool ok = true;
    // The sample opened as File > Open opens it (the pictures before may have left another file).
    const vantle::test::TempFile sample(SampleImage(), "sample.exe");
    frame->View()->SetFileChooser([&sample](QWidget*) { return QString::fromStdString(sample.Path()); });
    frame->Action(cmd::kFileOpen)->trigger();
    frame->View()->SetFileChooser([](QWidget*) { return QString(); });
    QApplication::processEvents();

    // The converter with the RVA of the code's first bytes, folded and then unfolded.
    frame->Action(32780)->trigger();
    auto* converter = qobject_cast<CAddressConverterDlg*>(frame->LastAddressConverter());
    if (converter == nullptr) return false;
    converter->findChild<QLineEdit*>(QStringLiteral("id1001"))->setText(QStringLiteral("1008"));
    converter->findChild<QPushButton*>(QStringLiteral("id1"))->click();
    QApplication::processEvents();
    ok = Save(converter, folder, QStringLiteral("address-converter")) && ok;
    converter->findChild<QPushButton*>(QStringLiteral("id1046"))->click();
    QApplication::processEvents();
    ok = Save(converter, folder, QStringLiteral("address-converter-formula")) && ok;
    converter->close();

    // The find dialog after a few presses: every hit red, one selected, shown in mid-view.
    frame->Action(32786)->trigger();
    auto* find = qobject_cast<CFindDlg*>(frame->Slot(DialogKind::Find).dialog.data());
    if (find == nullptr) return false;
    find->findChild<QLineEdit*>(QStringLiteral("id1089"))->setText(QStringLiteral("size"));
    auto* findNext = find->findChild<QPushButton*>(QStringLiteral("id1"));
    for (int press = 0; press < 4; ++press) {
        findNext->click();
        QElapsedTimer waited;
        waited.start();
        while (!findNext->isEnabled() && waited.elapsed() < 10000) QApplication::processEvents();
    }
    QApplication::processEvents();
    TextView* view = Shell().TheStructurePage->TextControl();
    const int64_t line = view->LineOfPosition(view->SelectionStart());
    view->verticalScrollBar()->setValue(static_cast<int>(line) - view->VisibleLineCount() / 3);
    QApplication::processEvents();
    QPixmap shot = frame->grab();
    DrawFramed(shot, find, QPoint(shot.width() - find->width() - 24, shot.height() - find->height() - 120));
    ok = SavePixmap(shot, folder, QStringLiteral("find-dialog")) && ok;
    find->reject();
    QApplication::processEvents();
    return ok;
}

}  // namespace vantle::shots

// The address converter, folded and unfolded with a result, and the find dialog over a report
// whose hits are coloured.

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "gui/app/CMainFrame.h"
#include "gui/screenshots/Shots.h"
#include "gui/tools/CAddressConverterDlg.h"

namespace vantle::shots {

bool SaveToolShots(CMainFrame* frame, const QString& folder) {
    bool ok = true;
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
    QApplication::processEvents();
    return ok;
}

}  // namespace vantle::shots

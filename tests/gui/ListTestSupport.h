#pragma once
// Driving the viewers' lists in GUI tests: clicks on a row or the blank area, the row menu seen
// and answered by a key, the clipboard read back.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include "GuiTestSupport.h"
#include "gui/platform/ReportList.h"

namespace vantle::test {

inline QString Clipboard() { return QGuiApplication::clipboard()->text(); }

inline QPoint RowCentre(ReportList* list, int row) { return list->visualRect(list->model()->index(row, 1)).center(); }

// Below the last row, inside the list.
inline QPoint BlankArea(ReportList* list) { return {20, list->viewport()->height() - 4}; }

inline void Click(ReportList* list, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(list->viewport(), button, Qt::NoModifier, at);
    Settle();
}

// Right-clicks `at`; when a menu shows, records its name and items and types `key` into it.
struct MenuSeen {
    bool shown = false;
    QString name;
    QStringList items;
};

inline MenuSeen RightClick(ReportList* list, QPoint at, Qt::Key key = Qt::Key_Escape) {
    MenuSeen seen;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        seen.shown = true;
        seen.name = menu->objectName();
        for (QAction* a : menu->actions()) seen.items << a->text() + QStringLiteral("#") + a->objectName();
        QTest::keyClick(menu, key);
    });
    QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, at);
    Settle();
    return seen;
}

}  // namespace vantle::test

#pragma once
// Helpers of the editor, picker and converter tests: opening a file through the file menu,
// reading the fields of an editor, and acting on a modal picker while its "…" button runs it.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <string>

#include "gui/app/CMainFrame.h"
#include "gui/app/CVantleView.h"
#include "gui/platform/FieldEdit.h"
#include "GuiTestSupport.h"

namespace vantle::test {

// Opens `path` as File > Open does.
inline void OpenThroughMenu(CMainFrame* frame, const std::string& path) {
    frame->View()->SetFileChooser([path](QWidget*) { return QString::fromStdString(path); });
    frame->Action(57601)->trigger();
    Settle();
}

inline QString FieldText(const QWidget* dialog, int id) {
    auto* field = Find<FieldEdit>(dialog, QStringLiteral("id%1").arg(id));
    return field ? field->text() : QStringLiteral("<none>");
}

// Runs `act` on the modal dialog named `name` once it shows (the caller then starts it, by a
// click on its button). Should `act` leave it open, it is cancelled, so a test never hangs.
inline void WhenModalShows(const QString& name, std::function<void(QDialog*)> act, int triesLeft = 200) {
    QTimer::singleShot(5, [name, act, triesLeft] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (modal == nullptr || modal->objectName() != name) {
            if (triesLeft > 0) WhenModalShows(name, act, triesLeft - 1);
            else ADD_FAILURE() << "no modal " << name.toStdString();
            return;
        }
        act(modal);
        if (modal->isVisible()) modal->reject();
    });
}

}  // namespace vantle::test

/*
 * Shows warning boxes titled with the application's display name, or passes the parent and text to
 * an answerer held in one function-local static. The answerer can be swapped at any time.
 */
#include "gui/platform/MessageBoxes.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <utility>

namespace vantle {

namespace {

// Used on the user-interface thread only.
MessageBoxAnswerer& Answerer() {
    // Starts empty, so the real box is shown until an answerer is set.
    static MessageBoxAnswerer answerer;
    return answerer;
}

}  // namespace

void ShowMessageBox(QWidget* parent, const QString& text) {
    if (const MessageBoxAnswerer& answerer = Answerer()) {
        answerer(parent, text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.exec();
}

MessageBoxAnswerer SetMessageBoxAnswerer(MessageBoxAnswerer answerer) {
    // std::exchange installs the new answerer and returns the old one in a single step.
    return std::exchange(Answerer(), std::move(answerer));
}

}  // namespace vantle

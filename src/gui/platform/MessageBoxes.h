#pragma once
// The program's message boxes: a text and an OK button, modal over the window that shows it.
//
// Every box goes through ShowMessageBox, so tests (and anything else that must not block on a
// box) can put in an answerer that is told the box instead of a real box being shown. Boxes are
// shown on the user-interface thread only; a worker thread posts the call there.

#include <QString>
#include <QWidget>

#include <functional>

namespace vantle {

// Told the parent and the text of every box instead of showing it.
using MessageBoxAnswerer = std::function<void(QWidget* parent, const QString& text)>;

// Shows the box (or tells the answerer) and returns when it has been answered.
void ShowMessageBox(QWidget* parent, const QString& text);

// Puts in an answerer in place of the real box; an empty one brings the real box back. Returns
// the answerer it replaces.
MessageBoxAnswerer SetMessageBoxAnswerer(MessageBoxAnswerer answerer);

}  // namespace vantle

#pragma once
// First sizes and places of windows, kept on the screen.
//
// Every window's first size comes from its template; on a small screen or at a large scale
// factor that size may not fit. These functions cut it to the screen's available area.

#include <QSize>
#include <QWidget>

namespace vantle {

// `wanted` (the window's own area, without the frame the window manager adds) cut to what the
// available geometry of the window's screen can show.
QSize FitToScreen(const QWidget* window, QSize wanted);

// Resizes `window` to FitToScreen(window, wanted) and centres it on its screen's available
// geometry (the desktop, not its owner).
void CenterOnScreen(QWidget* window, QSize wanted);

}  // namespace vantle

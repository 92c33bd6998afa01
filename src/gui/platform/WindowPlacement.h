#pragma once
// First sizes and places of windows, kept on the screen.
//
// Every window's first size comes from its template; on a small screen or at a large scale
// factor that size may not fit. These functions cut it to the screen's available area (the
// screen less panels and docks). All sizes are in the toolkit's device-independent pixels, the
// unit the screen's available geometry is given in at any scale factor.

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace vantle {

// The available geometry of the screen `window` is on (before it is shown: the screen it will
// be shown on).
QRect AvailableArea(const QWidget* window);

// The frame the window manager draws around `window`: the real one once the window system has
// told it, an allowance for a title bar and borders before that.
QMargins FrameAllowance(const QWidget* window);

// `wanted` (the window's own area, without the frame the window manager adds) cut to what the
// available geometry of the window's screen can show with the frame.
QSize FitToScreen(const QWidget* window, QSize wanted);

// Resizes `window` to FitToScreen(window, wanted) and centres it, frame and all, on its screen's
// available geometry (the desktop, not its owner), never above or left of it. A minimum size
// that the screen cannot hold is lowered to what it can, so the window can take that size.
void CenterOnScreen(QWidget* window, QSize wanted);

// Moves `window` so that its frame lies inside the available area, as far as it fits: the right
// and bottom edges first, then the left and top ones, so the title bar always stays on screen.
void BringFrameInside(QWidget* window);

// Once the window manager has framed `window` (its frame's size is known only then), moves the
// window so that its frame, title bar included, lies inside the available area: a title bar
// above the screen's edge could be neither dragged nor closed. Done once per showing.
void KeepFrameOnScreen(QWidget* window);

// The title bar of a fixed-size dialog: a close button only, no minimise or maximise.
inline constexpr Qt::WindowFlags kFixedDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// Fixes `window` at its present size cut to the screen (never larger than the screen), as a
// dialog that cannot be resized, maximised or minimised.
void FixDialogSize(QWidget* window);

}  // namespace vantle

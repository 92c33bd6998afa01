#pragma once
// Work that waits until a window is on the screen.
//
// Showing a window only asks the window system to map it; the window appears and is painted
// when the system says it is exposed. Long work started before that keeps the user looking at
// nothing (or at an empty frame). Work handed to RunWhenShown runs on the user-interface thread
// right after the window's first exposure has been painted.

#include <functional>

class QWidget;

namespace vantle {

// Runs `work` once `window` (a top-level widget, shown now or later) has been exposed and
// painted; soon, through the event loop, when it already is. Nothing runs if the window is
// destroyed first.
void RunWhenShown(QWidget* window, std::function<void()> work);

}  // namespace vantle

#pragma once
// The application's icon, the same pictures the desktop's icon theme gets at install time.

#include <QIcon>

namespace vantle {

// Every size from 16 to 256 pixels, so the window manager, the task bar and the title bars
// of the dialogs each pick the one that fits.
QIcon AppIcon();

}  // namespace vantle

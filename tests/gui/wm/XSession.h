#pragma once
// A private X session for the window manager tests: Xvfb on a display number of its own and
// openbox managing it, started before the application object exists and stopped when the
// tests end. What the window manager made of a window is read back with xprop and xwininfo.

#include <QRect>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <string>
#include <sys/types.h>

namespace vantle::test {

class XSession {
public:
    // Starts Xvfb with one screen of `width` × `height` and openbox on it, and points DISPLAY at
    // it. Ready() says whether both came up; Failure() what went wrong.
    XSession(int width, int height);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool Ready() const { return failure_.empty(); }
    const std::string& Failure() const { return failure_; }

private:
    pid_t server_ = -1;
    pid_t manager_ = -1;
    std::string failure_;
};

// The frame the window manager drew around a top-level window, from the client window's
// position (xwininfo) grown by _NET_FRAME_EXTENTS, in device pixels; nothing until the window is
// mapped and framed.
std::optional<QRect> WindowManagerFrame(const QWidget* window);

// The client area of a top-level window as the X server has it, in device pixels.
std::optional<QRect> ClientGeometry(const QWidget* window);

// The desktop's available area, _NET_WORKAREA of the root window, in device pixels.
std::optional<QRect> WorkArea();

// What the window manager lets the user do with the window (_NET_WM_ALLOWED_ACTIONS).
QStringList AllowedActions(const QWidget* window);

// The title bar buttons the window asks the window manager for: the decorations of its
// _MOTIF_WM_HINTS (0x20 minimise, 0x40 maximise), nothing when it sets none.
std::optional<unsigned> MotifDecorations(const QWidget* window);

// Waits, letting the application run, until the window is framed and has stopped moving.
bool WaitUntilFramed(const QWidget* window);

}  // namespace vantle::test

// The desktop program under a real X server with a real window manager, as a user meets it:
// Xvfb with one 1920 × 1080 screen, openbox managing it, and the toolkit's scale factor given
// by --scale N (1 or 2; 2 is a HiDPI laptop). The offscreen platform of the other suites has
// neither frames nor a window manager; here every window's frame is real.
//
//   vantle_gui_wm_tests --scale N [gtest options]

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "gui/app/CVantleApp.h"
#include "gui/app/ShellGlobals.h"
#include "gui/wm/XSession.h"

int main(int argc, char** argv) {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    ::testing::InitGoogleTest(&argc, argv);
    std::string scale = "1";
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--scale") == 0) scale = argv[i + 1];

    vantle::test::XSession session(1920, 1080);
    if (!session.Ready()) {
        std::fprintf(stderr, "no X session: %s\n", session.Failure().c_str());
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_SCALE_FACTOR", scale.c_str(), 1);
    unsetenv("QT_SCREEN_SCALE_FACTORS");
    unsetenv("QT_ENABLE_HIGHDPI_SCALING");
    unsetenv("WAYLAND_DISPLAY");

    int result = 0;
    {
        vantle::CVantleApp app(argc, argv);
        vantle::ShellGlobals globals;
        result = RUN_ALL_TESTS();
    }
    return result;
}

// The desktop program on a small screen at a scale factor of 2, as on a HiDPI laptop: Qt's
// offscreen platform with two screens of its own (a small one, which is the primary screen, and
// a large one beside it), set up before the application object exists.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "gui/app/CVantleApp.h"
#include "gui/app/ShellGlobals.h"
#include "gui/scaled/ScaledScreens.h"

int main(int argc, char** argv) {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    ::testing::InitGoogleTest(&argc, argv);

    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("vantle-screens-" + std::to_string(getpid()) + ".json");
    {
        std::ofstream out(config);
        out << vantle::test::ScreensConfiguration();
    }
    const std::string platform = "offscreen:configfile=" + config.string();
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    setenv("QT_SCALE_FACTOR", "2", 1);
    unsetenv("QT_SCREEN_SCALE_FACTORS");
    unsetenv("QT_ENABLE_HIGHDPI_SCALING");

    int result = 0;
    {
        vantle::CVantleApp app(argc, argv);
        vantle::ShellGlobals globals;
        result = RUN_ALL_TESTS();
    }
    std::filesystem::remove(config);
    return result;
}

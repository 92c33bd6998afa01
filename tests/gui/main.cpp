// The desktop program's tests run against one application object and its shared state, as the
// program has them; each test starts and ends its own main window.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "gui/app/CVantleApp.h"
#include "gui/app/ShellGlobals.h"

int main(int argc, char** argv) {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    vantle::CVantleApp app(argc, argv);
    vantle::ShellGlobals globals;
    return RUN_ALL_TESTS();
}

// vantle: the desktop program.
//
//   vantle [FILE]
//   vantle --help | --version

#include "gui/app/CVantleApp.h"
#include "gui/app/ShellGlobals.h"
#include "gui/app/StartOptions.h"

int main(int argc, char** argv) {
    // The informational options need no window (nor a display).
    if (const std::optional<int> status = vantle::RunInfoOption(argc, argv, stdout)) return *status;
    // The application object first, then the shared state; they go in the reverse order.
    vantle::CVantleApp app(argc, argv);
    vantle::ShellGlobals globals;
    if (!app.InitInstance(app.CommandLine())) return 1;
    const int code = app.exec();
    return app.ExitInstance(code);
}

// vantle: the desktop program.
//
//   vantle [FILE]

#include "gui/app/CVantleApp.h"
#include "gui/app/ShellGlobals.h"

int main(int argc, char** argv) {
    // The application object first, then the shared state; they go in the reverse order.
    vantle::CVantleApp app(argc, argv);
    vantle::ShellGlobals globals;
    if (!app.InitInstance(app.CommandLine())) return 1;
    const int code = app.exec();
    return app.ExitInstance(code);
}

/*
 * Keeps the one ShellGlobals in a file-scope pointer. Shell() and a second constructor both abort
 * rather than go on, while HasShell lets destructors check without aborting.
 */
#include "gui/app/ShellGlobals.h"

#include <cstdio>
#include <cstdlib>

namespace vantle {

namespace {
ShellGlobals* theShell = nullptr;
}

ShellGlobals::ShellGlobals() {
    if (theShell != nullptr) {
        std::fputs("vantle: a second ShellGlobals object\n", stderr);
        std::abort();
    }
    theShell = this;
}

ShellGlobals::~ShellGlobals() { theShell = nullptr; }

ShellGlobals& Shell() {
    if (theShell == nullptr) {
        std::fputs("vantle: no ShellGlobals object\n", stderr);
        std::abort();
    }
    return *theShell;
}

bool HasShell() { return theShell != nullptr; }

}  // namespace vantle

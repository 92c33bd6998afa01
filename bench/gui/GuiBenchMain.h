#pragma once
// The main of a GUI benchmark program: the application set up as the program sets it up
// (offscreen unless QT_QPA_PLATFORM says otherwise), then `registerMore` for benchmarks made at
// run time, the benchmarks, and `beforeExit` while the application still stands.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QtGlobal>

#include "gui/app/CVantleApp.h"
#include "gui/app/ShellGlobals.h"

namespace vantle::bench {

template <typename Register, typename BeforeExit>
int RunGuiBenchmarks(int& argc, char** argv, Register registerMore, BeforeExit beforeExit) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    CVantleApp app(argc, argv);
    ShellGlobals globals;
    app.InitInstance({app.CommandLine().front()});
    registerMore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    beforeExit();
    return app.ExitInstance();
}

inline int RunGuiBenchmarks(int& argc, char** argv) {
    return RunGuiBenchmarks(argc, argv, [] {}, [] {});
}

}  // namespace vantle::bench

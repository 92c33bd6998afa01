// How long the header editors take to open, and to reload when another file is opened, in a
// real main window (offscreen): each iteration opens the window through its command's slot (or
// reloads every open editor, as File > Open does) and paints it.
//
// Images: a PE32 and a PE32+ of the usual kind, and the costliest input for the debug viewer:
// a 64 MiB file whose debug directory claims 0xFFFFFFF0 bytes without a CodeView entry, so the
// viewer looks through every entry the file holds before it shows the first.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>

#include <string>

#include "GuiBenchMain.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/CVantleApp.h"
#include "gui/app/CVantleView.h"
#include "gui/app/ShellGlobals.h"
#include "gui/app/StructurePage.h"
#include "support/DebugImage.h"
#include "support/PeBuilder.h"

namespace {

using namespace vantle;

CMainFrame* Frame() { return Shell().MainFrame; }

const test::TempFile& Image32() {
    static const test::TempFile file(
        test::DebugImage(false, {{13, "POGO"}, {2, test::CodeViewRecord("C:\\build\\Release\\app.pdb")}}).Bytes(),
        "app32.exe");
    return file;
}

const test::TempFile& Image64() {
    static const test::TempFile file(
        test::DebugImage(true, {{2, test::CodeViewRecord("C:\\build\\x64\\Release\\app.pdb")}, {16, ""}}).Bytes(),
        "app64.dll");
    return file;
}

const test::TempFile& HugeDebugDirectory() {
    static const test::TempFile file = [] {
        constexpr uint32_t kSize = 64u << 20;
        test::PeBuilder pe = test::PeBuilder::Pe64();
        pe.AddSection({".data", kSize, 0x1000, kSize, 0x400, 0xC0000040});
        pe.DataDirectory(6, 0x1000, 0xFFFFFFF0);
        pe.Resize(0x400 + size_t{kSize});
        return test::TempFile(pe.Bytes(), "huge-debug.exe");
    }();
    return file;
}

// Opens `path` as File > Open does, without the file dialog: report, then the open editors.
void OpenFile(const std::string& path) {
    Shell().CurrentFilePath = path;
    Shell().TheStructurePage->BuildStructureReport();
    Frame()->View()->RefreshOpenDialogs();
}

void CloseAll() {
    for (const ToolWindowEntry& entry : ToolWindowList())
        if (QDialog* d = Frame()->Slot(DialogKind{entry.command}).dialog) d->close();
    QApplication::processEvents();
}

void OpenEditor(benchmark::State& state, DialogKind kind, const std::string& path) {
    CloseAll();
    OpenFile(path);
    for (auto _ : state) {
        Frame()->OpenToolWindow(kind);
        QDialog* dialog = Frame()->Slot(kind).dialog;
        dialog->grab();
        state.PauseTiming();
        dialog->close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

const struct {
    const char* name;
    DialogKind kind;
} kEditors[] = {
    {"DosHeader", DialogKind::DosHeader},           {"FileHeader", DialogKind::FileHeader},
    {"OptionalHeader", DialogKind::OptionalHeader}, {"DataDirectory", DialogKind::DataDirectory},
    {"DebugDirectory", DialogKind::DebugDirectory},
};

// All five open; another file opened: every one reloads and is painted.
void ReloadEveryEditor(benchmark::State& state) {
    CloseAll();
    OpenFile(Image32().Path());
    for (const auto& e : kEditors) Frame()->OpenToolWindow(e.kind);
    QApplication::processEvents();
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        Shell().CurrentFilePath = (flip = !flip) ? Image64().Path() : Image32().Path();
        state.ResumeTiming();
        Frame()->View()->RefreshOpenDialogs();
        for (const auto& e : kEditors) Frame()->Slot(e.kind).dialog->grab();
    }
    CloseAll();
}
BENCHMARK(ReloadEveryEditor)->Unit(benchmark::kMillisecond);

// The debug viewer's reload alone on the costliest file.
void ReloadDebugViewerOnHugeDirectory(benchmark::State& state) {
    CloseAll();
    OpenFile(HugeDebugDirectory().Path());
    Frame()->OpenToolWindow(DialogKind::DebugDirectory);
    for (auto _ : state) Frame()->ReloadToolWindow(DialogKind::DebugDirectory);
    CloseAll();
}
BENCHMARK(ReloadDebugViewerOnHugeDirectory)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    auto registerEditors = [] {
        for (const auto& e : kEditors) {
            for (bool is64 : {false, true}) {
                const DialogKind kind = e.kind;
                benchmark::RegisterBenchmark((std::string("OpenEditor/") + e.name + (is64 ? "/PE32+" : "/PE32")).c_str(),
                                             [kind, is64](benchmark::State& state) {
                                                 OpenEditor(state, kind, is64 ? Image64().Path() : Image32().Path());
                                             })
                    ->Unit(benchmark::kMillisecond);
            }
        }
    };
    return vantle::bench::RunGuiBenchmarks(argc, argv, registerEditors, [] { CloseAll(); });
}

// How long the main window takes to show a huge structure report, to search it and to copy it.
//
// A file with 65535 sections gives a report of 983,235 lines (some 82 MB). The benchmarks show
// a synthetic text of that order in the structure page of a real main window (offscreen), open a
// 65535-section image the way File > Open does, search the text for a frequent word, and select
// and copy the whole report of that image as Ctrl+A, Ctrl+C do.
//
// The find dialog's benchmarks press its button as the user does and run the event loop until
// the search has ended, while a 1 ms heartbeat timer records the longest time the loop went
// without turning: how long the window stopped answering. They also measure how soon a cancel
// is visible (red gone, dialog closed) while a long search runs.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "core/image/TextFormat.h"
#include "gui/app/CMainFrame.h"
#include "GuiBenchMain.h"
#include "gui/app/CVantleApp.h"
#include "gui/app/CVantleView.h"
#include "gui/app/FileInfoPage.h"
#include "gui/app/ShellGlobals.h"
#include "gui/app/StructurePage.h"
#include "gui/platform/TextView.h"
#include "gui/tools/CFindDlg.h"
#include "gui/app/FindThread.h"
#include "support/PeBuilder.h"

namespace {

using namespace vantle;

constexpr int kSections = 65535;
// Lines per section in the synthetic text: 65535 x 20 is about 1.3 million lines.
constexpr int kLinesPerSection = 20;

// A text shaped like the section part of the report: lines of about 55 characters, some Chinese.
const std::string& SyntheticReport() {
    static const std::string text = [] {
        std::string out;
        out.reserve(size_t{kSections} * kLinesPerSection * 60);
        for (int s = 0; s < kSections; ++s) {
            AppendFormat(out, "[%05d] Section Header 区段头 .s%05d\r\n", s + 1, s);
            for (int l = 1; l < kLinesPerSection; ++l)
                AppendFormat(out, "  %08Xh  VirtualAddress  : %08X  (节区RVA)\r\n", 0x178 + s * 40 + l,
                             0x1000u + static_cast<unsigned>(s) * 0x1000u);
        }
        out += kBannerNoEol;
        return out;
    }();
    return text;
}

std::vector<uint8_t> HugeImage() {
    test::PeBuilder pe = test::PeBuilder::Pe32();
    pe.Nt32(0x54, 0x400 + kSections * 40);  // SizeOfHeaders covers the table
    for (uint32_t i = 0; i < kSections; ++i) {
        char name[9];
        std::snprintf(name, sizeof name, ".s%05u", i);
        pe.AddSection({name, 0x1000, 0x1000 + i * 0x1000, 0, 0, 0x60000020});
    }
    return pe.Bytes();
}

CMainFrame* Frame() { return Shell().MainFrame; }

void ShowSyntheticReport(benchmark::State& state) {
    StructurePage* page = Shell().TheStructurePage;
    Frame()->View()->ShowStructurePage();
    for (auto _ : state) {
        state.PauseTiming();
        std::string text = SyntheticReport();
        state.ResumeTiming();
        page->SetReportText(std::move(text));
        Frame()->grab();
    }
    state.counters["lines"] = static_cast<double>(std::count(SyntheticReport().begin(), SyntheticReport().end(), '\n') + 1);
    state.counters["MB"] = static_cast<double>(SyntheticReport().size()) / 1e6;
}
BENCHMARK(ShowSyntheticReport)->Unit(benchmark::kMillisecond)->Iterations(5);

void ScrollSyntheticReport(benchmark::State& state) {
    StructurePage* page = Shell().TheStructurePage;
    Frame()->View()->ShowStructurePage();
    page->SetReportText(SyntheticReport());
    int64_t line = 0;
    for (auto _ : state) {
        line = (line + 40013) % 1300000;
        page->TextControl()->SetSelection(page->TextControl()->LineStartPosition(line),
                                          page->TextControl()->LineStartPosition(line));
        Frame()->grab();
    }
}
BENCHMARK(ScrollSyntheticReport)->Unit(benchmark::kMillisecond);

void OpenHugeImage(benchmark::State& state) {
    static const test::TempFile file(HugeImage(), "huge.exe");
    for (auto _ : state) {
        Shell().CurrentFilePath = file.Path();
        Shell().TheStructurePage->BuildStructureReport();
        Shell().TheFileInfoPage->ShowFileInfoText(FileInfoMode::FileInfo);
        Frame()->grab();
    }
    state.counters["report_MB"] = static_cast<double>(Shell().TheStructurePage->ReportText()->size()) / 1e6;
}
BENCHMARK(OpenHugeImage)->Unit(benchmark::kMillisecond)->Iterations(3);

void FindInSyntheticReport(benchmark::State& state) {
    StructurePage* page = Shell().TheStructurePage;
    page->SetReportText(SyntheticReport());
    for (auto _ : state) {
        page->SearchRunning = true;
        page->FindAndHighlight(QStringLiteral("Section"), true);
        page->SearchRunning = false;
        QApplication::processEvents();
        Frame()->grab();
        state.PauseTiming();
        page->ClearHighlight();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["hits"] = kSections;
}
BENCHMARK(FindInSyntheticReport)->Unit(benchmark::kMillisecond)->Iterations(5);

// Runs the event loop until `done` holds (checked every millisecond). Returns the time taken, and
// in `longestStall` the longest time between two turns of the heartbeat, both in milliseconds.
double RunUntil(const std::function<bool()>& done, double& longestStall) {
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (done()) loop.quit();
    });
    heartbeat.start();
    if (!done()) loop.exec();
    longestStall = static_cast<double>(longest) / 1e6;
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The report of the 65535-section image, shown in the structure page.
void ShowHugeReport() {
    static const test::TempFile file(HugeImage(), "huge.exe");
    if (Shell().CurrentFilePath == file.Path()) return;
    Shell().CurrentFilePath = file.Path();
    Shell().TheStructurePage->BuildStructureReport();
    QApplication::processEvents();
}

CFindDlg* OpenFindDialog() {
    Frame()->Action(32786)->trigger();
    return qobject_cast<CFindDlg*>(Frame()->Slot(DialogKind::Find).dialog.data());
}

void CloseFindDialog(CFindDlg* dialog) {
    dialog->reject();
    Frame()->Finder().Stop();
    QApplication::processEvents();
}

// The heartbeat alone for one second with the huge report shown and nothing else to do: the
// longest stall that the machine's load alone causes, to read the stalls below against.
void EventLoopIdle(benchmark::State& state) {
    ShowHugeReport();
    double stall = 0;
    for (auto _ : state) {
        QElapsedTimer waited;
        waited.start();
        state.SetIterationTime(RunUntil([&waited] { return waited.elapsed() >= 1000; }, stall) / 1e3);
    }
    state.counters["longest_stall_ms"] = stall;
}
BENCHMARK(EventLoopIdle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Find on the real report of the 65535-section image: "VirtualSize" occurs once per section
// (65,535 hits), "  [" about a million times. Timed from the press of the button until every hit
// is red, the first selected and the controls are back.
void FindDialogOnHugeReport(benchmark::State& state, const char* pattern) {
    ShowHugeReport();
    double stall = 0;
    double longestStall = 0;
    double pressMs = 0;
    for (auto _ : state) {
        CFindDlg* dialog = OpenFindDialog();
        dialog->findChild<QLineEdit*>(QStringLiteral("id1089"))->setText(QString::fromUtf8(pattern));
        auto* button = dialog->findChild<QPushButton*>(QStringLiteral("id1"));
        QElapsedTimer press;
        press.start();
        button->click();
        const double pressed = static_cast<double>(press.nsecsElapsed()) / 1e6;
        const double ms = pressed + RunUntil([button] { return button->isEnabled(); }, stall);
        state.SetIterationTime(ms / 1e3);
        pressMs = std::max(pressMs, pressed);
        longestStall = std::max({longestStall, stall, pressed});
        state.counters["hits"] = Shell().TheStructurePage->HitCount();
        state.PauseTiming();
        CloseFindDialog(dialog);
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = longestStall;
    state.counters["press_ms"] = pressMs;
}
BENCHMARK_CAPTURE(FindDialogOnHugeReport, VirtualSize, "VirtualSize")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(FindDialogOnHugeReport, BlanksAndBracket, "  [")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Cancel 30 ms into the search for "  [": timed from the press of "取消(&C)" until the dialog
// is gone, nothing is red and the count pane is back to its first text. `worker_end_ms` is how
// long the search went on after the press before its thread ended.
void CancelDuringFind(benchmark::State& state) {
    ShowHugeReport();
    TextView* view = Shell().TheStructurePage->TextControl();
    double workerEnd = 0;
    double stall = 0;
    for (auto _ : state) {
        CFindDlg* dialog = OpenFindDialog();
        dialog->findChild<QLineEdit*>(QStringLiteral("id1089"))->setText(QStringLiteral("  ["));
        dialog->findChild<QPushButton*>(QStringLiteral("id1"))->click();
        QElapsedTimer waited;
        waited.start();
        RunUntil([&waited] { return waited.elapsed() >= 30; }, stall);
        if (!Shell().TheStructurePage->SearchRunning) state.SkipWithError("the search ended before the cancel");
        QPointer<CFindDlg> gone = dialog;
        QElapsedTimer clock;
        clock.start();
        dialog->findChild<QPushButton*>(QStringLiteral("id2"))->click();
        // Closed is what the user sees: the window is gone from the screen (it is deleted later).
        RunUntil([&] { return (gone.isNull() || !gone->isVisible()) && view->ColoredRangeCount() == 0 &&
                              Frame()->FindCountText() == QStringLiteral("查找: [统计]"); },
                 stall);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        Frame()->Finder().Stop();
        workerEnd = std::max(workerEnd, static_cast<double>(clock.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["worker_end_ms"] = workerEnd;
}
BENCHMARK(CancelDuringFind)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Resident memory of the process in MB.
double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096 / 1e6;
}

// The report of the 65535-section image in the structure page, ready to be selected.
TextView* HugeReportView() {
    static const test::TempFile file(HugeImage(), "huge-copy.exe");
    if (Shell().CurrentFilePath != file.Path() || Shell().TheStructurePage->ReportText()->size() < 1000000) {
        Shell().CurrentFilePath = file.Path();
        Shell().TheStructurePage->BuildStructureReport();
    }
    return Shell().TheStructurePage->TextControl();
}

// Ctrl+A, Ctrl+C on the whole report: what the user waits for before the window answers again.
void SelectAllAndCopyHugeReport(benchmark::State& state) {
    TextView* view = HugeReportView();
    QApplication::clipboard()->clear();
    const double before = ResidentMegabytes();
    for (auto _ : state) {
        view->SelectAll();
        view->Copy();
    }
    state.counters["report_MB"] = static_cast<double>(view->Text()->size()) / 1e6;
    state.counters["rss_growth_MB"] = ResidentMegabytes() - before;
}
BENCHMARK(SelectAllAndCopyHugeReport)->Unit(benchmark::kMillisecond)->Iterations(3);

// The copied report read back from the clipboard as another program pasting it gets it.
void PasteCopiedHugeReport(benchmark::State& state) {
    TextView* view = HugeReportView();
    view->SelectAll();
    view->Copy();
    qsizetype characters = 0;
    for (auto _ : state) {
        const QString text = QApplication::clipboard()->text();
        characters = text.size();
        benchmark::DoNotOptimize(characters);
    }
    state.counters["characters"] = static_cast<double>(characters);
}
BENCHMARK(PasteCopiedHugeReport)->Unit(benchmark::kMillisecond)->Iterations(3);

// The copied report as the bytes a program pasting through the X11 clipboard gets (UTF-8).
void PasteCopiedHugeReportBytes(benchmark::State& state) {
    TextView* view = HugeReportView();
    view->SelectAll();
    view->Copy();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray data = QApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain"));
        bytes = data.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(PasteCopiedHugeReportBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

// For comparison: the same text in Qt's plain text editor.
void PlainTextEditBaseline(benchmark::State& state) {
    for (auto _ : state) {
        QPlainTextEdit edit;
        edit.setReadOnly(true);
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        edit.resize(760, 480);
        edit.show();
        edit.setPlainText(QString::fromStdString(SyntheticReport()));
        edit.grab();
    }
}
BENCHMARK(PlainTextEditBaseline)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return vantle::bench::RunGuiBenchmarks(argc, argv); }

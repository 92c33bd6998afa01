// How long the main window takes to show a huge structure report, to search it and to copy it.
//
// A file with 65535 sections gives a report of 983,235 lines (some 82 MB). The benchmarks show
// a synthetic text of that order in the structure page of a real main window (offscreen), open a
// 65535-section image the way File > Open does, search the text for a frequent word, and select
// and copy the whole report of that image as Ctrl+A, Ctrl+C do.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>

#include <QClipboard>
#include <QMimeData>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/image/TextFormat.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/CVantleApp.h"
#include "gui/app/CVantleView.h"
#include "gui/app/FileInfoPage.h"
#include "gui/app/ShellGlobals.h"
#include "gui/app/StructurePage.h"
#include "gui/platform/TextView.h"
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

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    CVantleApp app(argc, argv);
    ShellGlobals globals;
    app.InitInstance({app.CommandLine().front()});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return app.ExitInstance();
}

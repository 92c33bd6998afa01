// The import viewer with huge thunk arrays: from picking the descriptor (as a click does) to the
// first rows painted, for 100,000 and 1,000,000 entries imported by name, the heap the rows
// take (the list's own and the view's), and a jump to the middle of the list. The export viewer
// of a DLL exporting 100,000 and 1,000,000 functions: from the load to the first rows painted.
// The exception directory and .NET header viewers over 200,000 functions and 100,000 types.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QScrollBar>

#include <malloc.h>

#include <map>
#include <memory>
#include <string>

#include "core/report/StructureReport.h"
#include "gui/app/CMainFrame.h"
#include "GuiBenchMain.h"
#include "gui/app/CVantleApp.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/ReportList.h"
#include "gui/viewers/CClrHeaderDlg.h"
#include "gui/viewers/CExceptionDirectoryDlg.h"
#include "gui/viewers/CExportDirectoryDlg.h"
#include "gui/viewers/CImportTableDlg.h"
#include "support/ClrImage.h"
#include "support/ExceptionImage.h"
#include "support/ExportImage.h"
#include "gui/viewers/CRelocationDlg.h"
#include "support/ImportImage.h"
#include "support/LoaderImage.h"
#include "support/PeBuilder.h"

namespace {

using namespace vantle;

size_t HeapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The import viewer open over an image whose one descriptor imports `count` functions by name.
CImportTableDlg* ViewerFor(size_t count) {
    static std::map<size_t, std::unique_ptr<test::TempFile>> images;
    auto& image = images[count];
    if (!image) image = std::make_unique<test::TempFile>(test::ManyImportsImage(count), "imports.exe");
    Shell().CurrentFilePath = image->Path();
    {
        auto file = ImageFile::Open(image->Path());
        CollectSectionList(&*file, Shell().Sections);
    }
    CMainFrame* frame = Shell().MainFrame;
    frame->OpenToolWindow(DialogKind::ImportTable);
    auto* dialog = qobject_cast<CImportTableDlg*>(frame->Slot(DialogKind::ImportTable).dialog.data());
    dialog->LoadDescriptors();
    QApplication::processEvents();
    return dialog;
}

void PickToFirstPaint(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    CImportTableDlg* dialog = ViewerFor(count);
    ReportList* descriptors = dialog->Descriptors();
    size_t heap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        dialog->LoadDescriptors();  // empties the thunk list
        QApplication::processEvents();
        const size_t before = HeapInUse();
        state.ResumeTiming();
        // The selection a click makes: the selection mark moves and the descriptor is picked.
        descriptors->selectionModel()->setCurrentIndex(descriptors->model()->index(0, 0),
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        dialog->Thunks()->grab();   // the first rows painted
        state.PauseTiming();
        heap = HeapInUse() - before;
        state.ResumeTiming();
    }
    const auto rows = static_cast<size_t>(dialog->Thunks()->model()->rowCount());
    if (rows != count) state.SkipWithError(("wrong number of rows: " + std::to_string(rows) + " " + dialog->ShownStatus().toStdString()).c_str());
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["heap_bytes_per_row"] = static_cast<double>(heap) / static_cast<double>(rows);
}
BENCHMARK(PickToFirstPaint)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

void JumpToTheMiddle(benchmark::State& state) {
    CImportTableDlg* dialog = ViewerFor(1000000);
    dialog->Descriptors()->selectionModel()->setCurrentIndex(dialog->Descriptors()->model()->index(0, 0),
                                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ReportList* thunks = dialog->Thunks();
    QScrollBar* bar = thunks->verticalScrollBar();
    int at = 0;
    for (auto _ : state) {
        at = at == bar->maximum() / 2 ? bar->maximum() / 3 : bar->maximum() / 2;
        bar->setValue(at);
        thunks->grab();
    }
}
BENCHMARK(JumpToTheMiddle)->Unit(benchmark::kMillisecond);

// The export viewer over a DLL exporting `count` functions by name: a load (Refresh) to the
// first rows painted, and the heap the list then holds.
void ExportsLoadToFirstPaint(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    static std::map<size_t, std::unique_ptr<test::TempFile>> images;
    auto& image = images[count];
    if (!image) image = std::make_unique<test::TempFile>(test::ManyExportsImage(count), "exports.dll");
    Shell().CurrentFilePath = image->Path();
    {
        auto file = ImageFile::Open(image->Path());
        CollectSectionList(&*file, Shell().Sections);
    }
    CMainFrame* frame = Shell().MainFrame;
    frame->OpenToolWindow(DialogKind::ExportDirectory);
    auto* dialog = qobject_cast<CExportDirectoryDlg*>(frame->Slot(DialogKind::ExportDirectory).dialog.data());
    size_t heap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Shell().CurrentFilePath.clear();
        dialog->LoadExports();  // an empty list
        Shell().CurrentFilePath = image->Path();
        QApplication::processEvents();
        const size_t before = HeapInUse();
        state.ResumeTiming();
        dialog->LoadExports();
        dialog->Exports()->grab();  // the first rows painted
        state.PauseTiming();
        heap = HeapInUse() - before;
        state.ResumeTiming();
    }
    const auto rows = static_cast<size_t>(dialog->Exports()->model()->rowCount());
    if (rows != count) state.SkipWithError("wrong number of rows");
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["heap_bytes_per_row"] = static_cast<double>(heap) / static_cast<double>(rows);
}
BENCHMARK(ExportsLoadToFirstPaint)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
// The relocation viewer: from picking a block to its first entries painted, for a block of 2000
// entries among 500 and for one block of a million.
void PickBlockToFirstPaint(benchmark::State& state) {
    const auto blocks = static_cast<uint32_t>(state.range(0));
    const auto perBlock = static_cast<uint32_t>(state.range(1));
    test::TempFile image(test::ManyRelocationsImage(blocks, perBlock).Bytes(), "relocations.exe");
    Shell().CurrentFilePath = image.Path();
    {
        auto file = ImageFile::Open(image.Path());
        CollectSectionList(&*file, Shell().Sections);
    }
    CMainFrame* frame = Shell().MainFrame;
    frame->OpenToolWindow(DialogKind::Relocations);
    auto* dialog = qobject_cast<CRelocationDlg*>(frame->Slot(DialogKind::Relocations).dialog.data());
    dialog->LoadBlocks();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        dialog->LoadBlocks();  // empties the entry list
        QApplication::processEvents();
        state.ResumeTiming();
        dialog->Blocks()->selectionModel()->setCurrentIndex(dialog->Blocks()->model()->index(0, 0),
                                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        dialog->Entries()->grab();
    }
    const auto rows = static_cast<uint32_t>(dialog->Entries()->model()->rowCount());
    if (rows != perBlock) state.SkipWithError(("wrong number of rows: " + std::to_string(rows)).c_str());
    state.counters["rows"] = rows;
    dialog->close();
    QApplication::processEvents();
}
BENCHMARK(PickBlockToFirstPaint)->Args({500, 2000})->Args({1, 1000000})->Unit(benchmark::kMillisecond)->Iterations(5);

// The exception directory viewer over 200,000 functions and the .NET header viewer over an
// assembly of 100,000 types: from a load (Refresh) to the first rows painted.
template <class Dialog>
Dialog* OpenOver(const std::string& path, DialogKind kind) {
    Shell().CurrentFilePath = path;
    {
        auto file = ImageFile::Open(path);
        CollectSectionList(&*file, Shell().Sections);
    }
    CMainFrame* frame = Shell().MainFrame;
    frame->OpenToolWindow(kind);
    return qobject_cast<Dialog*>(frame->Slot(kind).dialog.data());
}

void ExceptionsLoadToFirstPaint(benchmark::State& state) {
    const auto count = static_cast<uint32_t>(state.range(0));
    test::TempFile image(test::ManyFunctionsImage(count).Bytes(), "functions.dll");
    auto* dialog = OpenOver<CExceptionDirectoryDlg>(image.Path(), DialogKind::ExceptionDirectory);
    for (auto _ : state) {
        state.PauseTiming();
        Shell().CurrentFilePath.clear();
        dialog->LoadFunctions();  // an empty list
        Shell().CurrentFilePath = image.Path();
        QApplication::processEvents();
        state.ResumeTiming();
        dialog->LoadFunctions();
        dialog->Functions()->grab();  // the first rows painted
    }
    const auto rows = static_cast<uint32_t>(dialog->Functions()->model()->rowCount());
    if (rows != count) state.SkipWithError(("wrong number of rows: " + std::to_string(rows)).c_str());
    state.counters["rows"] = rows;
    dialog->close();
    QApplication::processEvents();
}
BENCHMARK(ExceptionsLoadToFirstPaint)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(5);

void ClrLoadToFirstPaint(benchmark::State& state) {
    const auto count = static_cast<uint32_t>(state.range(0));
    test::TempFile image(test::ManyTypesAssembly(count).Bytes(), "types.dll");
    auto* dialog = OpenOver<CClrHeaderDlg>(image.Path(), DialogKind::ClrHeader);
    for (auto _ : state) {
        state.PauseTiming();
        Shell().CurrentFilePath.clear();
        dialog->LoadHeader();  // empty lists
        Shell().CurrentFilePath = image.Path();
        QApplication::processEvents();
        state.ResumeTiming();
        dialog->LoadHeader();
        dialog->grab();  // the whole window painted: fields, text and the first rows of both lists
    }
    const auto rows = static_cast<uint32_t>(dialog->Types()->model()->rowCount());
    if (rows != count + 1) state.SkipWithError(("wrong number of rows: " + std::to_string(rows)).c_str());
    state.counters["rows"] = rows;
    dialog->close();
    QApplication::processEvents();
}
BENCHMARK(ClrLoadToFirstPaint)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return vantle::bench::RunGuiBenchmarks(argc, argv); }

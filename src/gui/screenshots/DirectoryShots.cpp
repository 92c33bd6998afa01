// Pictures of the exception directory viewer over an x64 DLL whose functions have unwind codes,
// a handler and a chain, and of the .NET header viewer over a small library compiled by mcs
// (over a generated assembly where mcs is missing).

#include <QApplication>
#include <QFile>
#include <QProcess>

#include <string>
#include <vector>

#include "gui/app/CMainFrame.h"
#include "gui/app/CVantleView.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/ReportList.h"
#include "gui/screenshots/Shots.h"
#include "gui/viewers/CExceptionDirectoryDlg.h"
#include "support/ClrImage.h"
#include "support/ExceptionImage.h"
#include "support/PeBuilder.h"

namespace vantle::shots {

namespace {

using test::PeBuilder;
using test::Words;

std::string Bytes(std::initializer_list<uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// Twelve functions of a DLL: a frame function with a handler, leaf-like ones that save registers
// and allocate, and one chained to the first.
std::vector<uint8_t> UnwindDll() {
    std::string xdata = Bytes({0x19, 0x12, 8, 0x35,       // version 1, EHANDLER|UHANDLER; RBP, offset 3 * 16
                               0x12, 0x03,                 // SET_FPREG
                               0x0E, 0x01, 0x48, 0x00,     // ALLOC_LARGE 0x48 * 8
                               0x08, 0xF0, 0x06, 0xE0,     // PUSH_NONVOL R15, R14
                               0x04, 0x70, 0x02, 0x60,     // PUSH_NONVOL RDI, RSI
                               0x01, 0x50}) +              // PUSH_NONVOL RBP
                        Words({0x1900, 0x2200});            // the handler and its data
    std::vector<test::FunctionWords> entries = {{0x1000, 0x10A4, 0x2000}};
    const uint32_t chained = static_cast<uint32_t>(0x2000 + xdata.size());
    xdata += Bytes({0x21, 0x00, 0x00, 0x00}) + Words({0x1000, 0x10A4, 0x2000});
    entries.push_back({0x10A4, 0x10E0, chained});
    uint32_t begin = 0x10F0;
    for (uint32_t i = 0; i < 10; ++i) {
        const uint32_t record = static_cast<uint32_t>(0x2000 + xdata.size());
        const uint8_t size = static_cast<uint8_t>(0x20 + 8 * (i % 4));
        const uint8_t alloc = static_cast<uint8_t>(((size - 8) / 8) << 4 | 0x02);
        // ALLOC_SMALL, then PUSH_NONVOL of RDI or RSI, RBX and RBP.
        xdata += Bytes({0x01, 0x0A, 0x04, 0x00, 0x0A, alloc, 0x06, static_cast<uint8_t>(i % 2 ? 0x70 : 0x60), 0x02, 0x30,
                        0x01, 0x50});
        entries.push_back({begin, begin + 0x30 + 0x10 * i, record});
        begin += 0x40 + 0x10 * i;
    }
    return test::ExceptionImage(0x8664, entries, xdata).Bytes();
}

constexpr const char kLibrary[] = R"(
using System;
using System.Reflection;
[assembly: AssemblyVersion("3.1.4.1")]
namespace Shapes.Core {
  public interface IShape { double Area(); }
  public struct Point { public int X, Y; }
  public enum Kind { Round, Square }
  public class Circle : IShape {
    public double R;
    public double Area() { return Math.PI * R * R; }
    public class Builder { public class Step {} }
  }
  public class Box<T> where T : IShape { public T Item; }
}
namespace Shapes { public static class Names { public static string Of(object o) { return System.Xml.XmlConvert.EncodeName(o.ToString()); } } }
public class Global {}
)";

// The library compiled by mcs into `folder`; empty when it cannot be.
std::vector<uint8_t> CompiledLibrary(const std::string& folder) {
    const QString source = QString::fromStdString(folder + "/shapes.cs");
    const QString output = QString::fromStdString(folder + "/shapes.dll");
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(kLibrary);
    file.close();
    QProcess mcs;
    mcs.start(QStringLiteral("mcs"), {QStringLiteral("-target:library"), QStringLiteral("-r:System.Xml.dll"),
                                      QStringLiteral("-out:") + output, source});
    if (!mcs.waitForFinished(60000) || mcs.exitStatus() != QProcess::NormalExit || mcs.exitCode() != 0) return {};
    QFile dll(output);
    if (!dll.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = dll.readAll();
    return {bytes.begin(), bytes.end()};
}

void Open(CMainFrame* frame, const std::string& path) {
    frame->View()->ProcessCommandLine({"vantle", path});
    QApplication::processEvents();
}

bool Shoot(CMainFrame* frame, DialogKind kind, const QString& folder, const QString& name) {
    frame->OpenToolWindow(kind);
    QApplication::processEvents();
    QDialog* dialog = frame->Slot(kind).dialog.data();
    if (dialog == nullptr) return false;
    if (auto* exceptions = qobject_cast<CExceptionDirectoryDlg*>(dialog)) {
        exceptions->Functions()->setFocus();
        exceptions->Functions()->selectRow(0);
        exceptions->SelectFunction();
    }
    QApplication::processEvents();
    const bool ok = Save(dialog, folder, name);
    dialog->close();
    QApplication::processEvents();
    return ok;
}

}  // namespace

bool SaveDirectoryShots(CMainFrame* frame, const QString& folder) {
    const std::string previous = Shell().CurrentFilePath;
    test::TempFile dll(UnwindDll(), "unwind64.dll");
    std::vector<uint8_t> library = CompiledLibrary(dll.Dir());
    if (library.empty()) library = test::ManyTypesAssembly(40).Bytes();
    test::TempFile assembly(library, "shapes.dll");
    bool ok = true;

    Open(frame, dll.Path());
    ok = Shoot(frame, DialogKind::ExceptionDirectory, folder, QStringLiteral("exceptions")) && ok;
    Open(frame, assembly.Path());
    ok = Shoot(frame, DialogKind::ClrHeader, folder, QStringLiteral("clr-header")) && ok;
    if (!previous.empty()) Open(frame, previous);
    QApplication::processEvents();
    return ok;
}

}  // namespace vantle::shots

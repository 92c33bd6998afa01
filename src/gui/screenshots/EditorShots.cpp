// Pictures of the header editors, their pickers and the time stamp converter, with a 32-bit
// sample open and then a 64-bit one with debug information.

#include <QAction>
#include <QApplication>
#include <QString>

#include "gui/app/CMainFrame.h"
#include "gui/app/CVantleView.h"
#include "gui/app/Commands.h"
#include "gui/editors/CCharacteristicsDlg.h"
#include "gui/editors/CListPickerDlg.h"
#include "gui/editors/CSubsystemDlg.h"
#include "gui/screenshots/Shots.h"
#include "gui/tools/CTimeStampDlg.h"
#include "support/DebugImage.h"
#include "support/PeBuilder.h"

namespace vantle::shots {

namespace {

using vantle::test::PeBuilder;

// A 64-bit driver-like image with a CodeView record naming its program database.
std::vector<uint8_t> Sample64() {
    PeBuilder pe = vantle::test::DebugImage(
        true, {{2, vantle::test::CodeViewRecord("D:\\build\\x64\\Release\\sample.pdb")}, {13, "POGO"}});
    pe.TimeDateStamp(0x5F3A1C2B).EntryPoint(0x1010).Subsystem(3).FileCharacteristics(0x0022);
    pe.Nt32(0x50, 0x3000);                  // SizeOfImage
    pe.Nt64(0x60, 0x100000).Nt64(0x68, 0x1000);  // stack reserve and commit
    pe.Nt64(0x70, 0x100000).Nt64(0x78, 0x1000);  // heap reserve and commit
    return pe.Bytes();
}

QDialog* Open(CMainFrame* frame, DialogKind kind) {
    frame->OpenToolWindow(kind);
    QApplication::processEvents();
    return frame->Slot(kind).dialog;
}

bool Shoot(QWidget* window, const QString& folder, const QString& name) {
    window->show();
    window->raise();
    QApplication::processEvents();
    return Save(window, folder, name);
}

}  // namespace

bool SaveEditorShots(CMainFrame* frame, const QString& folder, const QString& suffix) {
    bool ok = true;
    const struct {
        DialogKind kind;
        const char* name;
    } editors[] = {
        {DialogKind::DosHeader, "editor-dos-header"},
        {DialogKind::FileHeader, "editor-file-header"},
        {DialogKind::OptionalHeader, "editor-optional-header-pe32"},
        {DialogKind::DataDirectory, "editor-data-directories"},
    };
    for (const auto& e : editors) {
        QDialog* dialog = Open(frame, e.kind);
        ok = dialog != nullptr && Shoot(dialog, folder, QString::fromLatin1(e.name) + suffix) && ok;
    }
    QWidget* fileHeader = frame->Slot(DialogKind::FileHeader).dialog;

    // The pickers over the file header editor, as its "…" buttons run them.
    CMachineDlg machine(fileHeader, QStringLiteral("014C"));
    ok = Shoot(&machine, folder, QStringLiteral("picker-machine") + suffix) && ok;
    CCharacteristicsDlg characteristics(fileHeader, QStringLiteral("2102"));
    ok = Shoot(&characteristics, folder, QStringLiteral("picker-characteristics") + suffix) && ok;
    CTimeStampDlg stampPicker(fileHeader, CTimeStampDlg::kStampToCalendar, true, QStringLiteral("5F3A1C2B"));
    ok = Shoot(&stampPicker, folder, QStringLiteral("picker-time-stamp") + suffix) && ok;

    // The converters of the Tools menu.
    frame->OpenConverter(cmd::kTimeStampToDate);
    ok = Shoot(frame->LastTimeStampConverter(), folder, QStringLiteral("converter-stamp-to-date") + suffix) && ok;
    frame->OpenConverter(cmd::kDateToTimeStamp);
    ok = Shoot(frame->LastTimeStampConverter(), folder, QStringLiteral("converter-date-to-stamp") + suffix) && ok;

    // Another file opened: every open editor reloads; the 64-bit layout of the optional header.
    vantle::test::TempFile sample64(Sample64(), "sample64.sys");
    frame->View()->SetFileChooser([&](QWidget*) { return QString::fromStdString(sample64.Path()); });
    frame->Action(cmd::kFileOpen)->trigger();
    QApplication::processEvents();
    ok = Shoot(frame->Slot(DialogKind::OptionalHeader).dialog, folder, QStringLiteral("editor-optional-header-pe32plus") + suffix) &&
         ok;
    QWidget* optionalHeader = frame->Slot(DialogKind::OptionalHeader).dialog;
    CSubsystemDlg subsystem(optionalHeader, QStringLiteral("0003"));
    ok = Shoot(&subsystem, folder, QStringLiteral("picker-subsystem") + suffix) && ok;

    QDialog* debug = Open(frame, DialogKind::DebugDirectory);
    ok = debug != nullptr && Shoot(debug, folder, QStringLiteral("editor-debug-directory") + suffix) && ok;
    CDebugTypeDlg debugType(debug, QStringLiteral("00000002"));
    ok = Shoot(&debugType, folder, QStringLiteral("picker-debug-type") + suffix) && ok;
    frame->View()->SetFileChooser([](QWidget*) { return QString(); });
    return ok;
}

}  // namespace vantle::shots

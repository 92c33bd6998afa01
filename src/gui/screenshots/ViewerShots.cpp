// Pictures of the section, import and bound import viewers over a PE32 program that imports
// from several DLLs and was bound against them, and over a PE32+ DLL; of the export and delay
// import viewers over a PE32+ DLL that exports and delay-loads.

#include <QApplication>
#include <QTableView>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/app/CMainFrame.h"
#include "gui/app/CVantleView.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/ReportList.h"
#include "gui/screenshots/Shots.h"
#include "gui/viewers/CBoundImportDlg.h"
#include "gui/viewers/CDelayImportDlg.h"
#include "gui/viewers/CExportDirectoryDlg.h"
#include "gui/viewers/CImportTableDlg.h"
#include "gui/viewers/CSectionTableDlg.h"
#include "support/ExportImage.h"
#include "support/ImportImage.h"
#include "support/PeBuilder.h"

namespace vantle::shots {

namespace {

using test::ImportedDll;
using test::ImportedFunction;
using test::PeBuilder;

// The import list shared by the 32-bit and 64-bit samples: five DLLs, some of whose entries have
// an empty name and carry only their third number.
std::vector<ImportedDll> Imports(bool is64) {
    std::vector<ImportedDll> dlls = {
        {"KERNEL32.dll",
         {{"GetModuleHandleA", 0x0177}, {"GetProcAddress", 0x01A2}, {"LoadLibraryA", 0x023C}, {"CreateFileW", 0x00C3},
          {"ReadFile", 0x02B5}, {"CloseHandle", 0x0043}, {"GetLastError", 0x01F0}, {"ExitProcess", 0x0120},
          {"HeapAlloc", 0x0217}, {"HeapFree", 0x021B}, {"MultiByteToWideChar", 0x0279}}},
        {"USER32.dll", {{"MessageBoxA", 0x01BD}, {"GetDlgItemTextA", 0x0129}, {"", 0, 0x0010}, {"wsprintfA", 0x02D2}}},
        {"ADVAPI32.dll", {{"RegOpenKeyExA", 0x0203}, {"RegQueryValueExA", 0x0211}, {"RegCloseKey", 0x01F1}}},
        {"COMCTL32.dll", {{"", 0, 0x0011}, {"", 0, 0x0019}}},
        {"MSVCRT.dll", {{"malloc", 0x0291}, {"free", 0x0153}, {"_snprintf", 0x00D4}, {"memcpy", 0x02A0}}},
    };
    // Erasing from index 3 drops COMCTL32 and MSVCRT, so the 64-bit DLL imports from KERNEL32,
    // USER32 and ADVAPI32 only.
    if (is64) dlls.erase(dlls.begin() + 3, dlls.end());
    return dlls;
}

// A 32-bit program bound against its DLLs: the import address tables of KERNEL32 and USER32
// hold the bound addresses, and KERNEL32 forwards to NTDLL.
std::vector<uint8_t> BoundProgram() {
    PeBuilder pe = PeBuilder::Pe32();
    pe.TimeDateStamp(0x5F3A1C2B).EntryPoint(0x1010);
    pe.AddSection({".text", 0x0E00, 0x1000, 0x0E00, 0x400, 0x60000020}, std::string(0x10, '\x90'));
    std::vector<ImportedDll> dlls = Imports(false);
    // One bound address per imported function, in the same order: KERNEL32's first is 0x7C800000 +
    // 0x1D7B = 0x7C801D7B and its second 0x7C803AF6; USER32's start at 0x77D40000 + 0x2A31 =
    // 0x77D42A31.
    for (size_t k = 0; k < dlls[0].functions.size(); ++k) dlls[0].boundAddresses.push_back(0x7C800000 + 0x1D7B * (k + 1));
    for (size_t k = 0; k < dlls[1].functions.size(); ++k) dlls[1].boundAddresses.push_back(0x77D40000 + 0x2A31 * (k + 1));
    // Only the two DLLs given bound addresses get this stamp; the other three keep whatever
    // ImportedDll starts with.
    dlls[0].timeDateStamp = dlls[1].timeDateStamp = 0xFFFFFFFF;
    test::AddImportSection(pe, dlls, 0x2000, 0x1200);
    pe.AddSection({".data", 0x0300, 0x3000, 0x0200, 0x1600, 0xC0000040});
    pe.AddSection({".rsrc", 0x0200, 0x4000, 0x0200, 0x1800, 0x40000040});
    pe.Resize(0x1A00);
    // The bound list names four DLLs, not five: COMCTL32 is imported but has no bound entry, and
    // only KERNEL32 lists a forwarder.
    test::AddBoundImports(pe,
                          {{"KERNEL32.dll", 0x48025287, {{"NTDLL.DLL", 0x4802A12C}}},
                           {"USER32.dll", 0x4802A11B, {}},
                           {"ADVAPI32.dll", 0x4802A0F8, {}},
                           {"MSVCRT.dll", 0x48025CEC, {}}},
                          0x2A0);
    return pe.Bytes();
}

// A 64-bit DLL with the three-DLL import list and no bound imports, so the import viewer can also
// be shown over a PE32+ file.
std::vector<uint8_t> Dll64() {
    PeBuilder pe = PeBuilder::Pe64();
    pe.FileCharacteristics(0x2022).EntryPoint(0x1000);
    pe.AddSection({".text", 0x0E00, 0x1000, 0x0E00, 0x400, 0x60000020});
    test::AddImportSection(pe, Imports(true), 0x2000, 0x1200);
    pe.AddSection({".pdata", 0x0100, 0x3000, 0x0200, 0x1600, 0x40000040});
    pe.Resize(0x1800);
    return pe.Bytes();
}

// A PE32+ DLL exporting by name, by ordinal only and by forwarder, and delay-loading three DLLs,
// one of them through an old-form descriptor.
std::vector<uint8_t> ExportingDll() {
    PeBuilder pe = PeBuilder::Pe64();
    pe.FileCharacteristics(0x2022).EntryPoint(0x1000).TimeDateStamp(0x5F3A1C2B);
    pe.AddSection({".text", 0x0E00, 0x1000, 0x0E00, 0x400, 0x60000020});
    test::ExportSpec spec;
    spec.dllName = "engine.dll";
    spec.base = 1;
    spec.timeDateStamp = 0x5F3A1C2B;
    spec.majorVersion = 2;
    const char* names[] = {"CreateEngine", "DestroyEngine", "EngineGetVersion", "EngineLoadScene",
                           "EngineRender", "EngineResize", "EngineSetOption", "EngineStep"};
    // Entries 0 to 7 are code addresses 0x40 apart, from 0x1010 up to 0x1010 + 0x40 × 7 = 0x11D0;
    // with base 1, an entry's ordinal is its index plus 1, giving ordinals 1 to 8.
    for (uint32_t i = 0; i < 8; ++i) spec.entries.push_back({0x1010 + 0x40 * i, {}});
    spec.entries.push_back({0x1300, {}});  // by ordinal only
    spec.entries.push_back({0, {}});       // unused
    // The two forwarders sit at indices 10 and 11, which are ordinals 11 and 12, and have no
    // address of their own.
    spec.entries.push_back({0, "KERNEL32.HeapAlloc"});
    spec.entries.push_back({0, "NTDLL.RtlFreeHeap"});
    for (uint16_t i = 0; i < 8; ++i) spec.names.emplace_back(names[i], i);
    // These two names point at the forwarders, so both can be found by name, while indices 8 and 9
    // have no name.
    spec.names.emplace_back("EngineAlloc", uint16_t{10});
    spec.names.emplace_back("EngineFree", uint16_t{11});
    // The name list is sorted only after all ten names are in, before it is written.
    std::sort(spec.names.begin(), spec.names.end());
    test::AddExportSection(pe, spec, 0x2000, 0x1200);
    // Three delay-loaded DLLs. Only LEGACY.dll passes the extra values 0 and true, and
    // XINPUT1_4.dll has one entry with an empty name.
    test::AddDelayImportSection(pe,
                                {{"d3d11.dll", {{"D3D11CreateDevice", 0x0003}, {"D3D11CreateDeviceAndSwapChain", 0x0004}}},
                                 {"XINPUT1_4.dll", {{"XInputGetState", 0x0002}, {"", 0, 0x0064}}},
                                 {"LEGACY.dll", {{"LegacyInit", 0x0001}}, 0, true}},
                                0x3000, 0x1400);
    return pe.Bytes();
}

void Open(CMainFrame* frame, const std::string& path) {
    frame->View()->ProcessCommandLine({"vantle", path});
    QApplication::processEvents();
}

// The viewer of `kind` at its template size, whatever the size of the screen it renders on.
template <class Dialog>
Dialog* OpenViewer(CMainFrame* frame, DialogKind kind) {
    frame->OpenToolWindow(kind);
    // Null when the slot is empty or holds another type of window; the caller then skips that
    // picture and leaves ok as it was.
    auto* dialog = qobject_cast<Dialog*>(frame->Slot(kind).dialog.data());
    if (dialog != nullptr) dialog->resize(dialog->TemplatePixelSize());
    QApplication::processEvents();
    return dialog;
}

void Pick(ReportList* list, int row) {
    // Gives the list the focus before selecting, then runs pending events so that whatever follows
    // the selection is drawn before the picture is taken.
    list->setFocus();
    list->selectRow(row);
    QApplication::processEvents();
}

}  // namespace

bool SaveViewerShots(CMainFrame* frame, const QString& folder) {
    // The file open before, to be opened again at the end when there was one.
    const std::string previous = Shell().CurrentFilePath;
    // The temporary files last until the function returns, so they still exist while they are open
    // and while the previous file is reopened.
    test::TempFile program(BoundProgram(), "bound.exe");
    test::TempFile dll(Dll64(), "library64.dll");
    bool ok = true;

    Open(frame, program.Path());
    if (auto* sections = OpenViewer<CSectionTableDlg>(frame, DialogKind::SectionTable)) {
        // Save is placed before && so a failed earlier picture does not stop the later ones.
        ok = Save(sections, folder, QStringLiteral("viewer-sections")) && ok;
        sections->close();
    }
    if (auto* imports = OpenViewer<CImportTableDlg>(frame, DialogKind::ImportTable)) {
        // Row 0 selects the first descriptor before the picture is taken.
        Pick(imports->Descriptors(), 0);
        ok = Save(imports, folder, QStringLiteral("viewer-imports")) && ok;
        imports->close();
    }
    if (auto* bound = OpenViewer<CBoundImportDlg>(frame, DialogKind::BoundImport)) {
        Pick(bound->Descriptors(), 0);
        ok = Save(bound, folder, QStringLiteral("viewer-bound-imports")) && ok;
        bound->close();
    }
    Open(frame, dll.Path());
    if (auto* imports = OpenViewer<CImportTableDlg>(frame, DialogKind::ImportTable)) {
        // Row 1 is the second of this DLL's three descriptors.
        Pick(imports->Descriptors(), 1);
        ok = Save(imports, folder, QStringLiteral("viewer-imports-pe64")) && ok;
        imports->close();
    }
    // Made only now, just before it is opened, and kept to the end like the other files.
    test::TempFile exporting(ExportingDll(), "engine.dll");
    Open(frame, exporting.Path());
    if (auto* exports = OpenViewer<CExportDirectoryDlg>(frame, DialogKind::ExportDirectory)) {
        ok = Save(exports, folder, QStringLiteral("viewer-exports")) && ok;
        exports->close();
    }
    if (auto* delay = OpenViewer<CDelayImportDlg>(frame, DialogKind::DelayImport)) {
        Pick(delay->Descriptors(), 0);
        ok = Save(delay, folder, QStringLiteral("viewer-delay-imports")) && ok;
        delay->close();
    }
    // Reopens only when a file was open before; otherwise the last sample stays open.
    if (!previous.empty()) Open(frame, previous);
    QApplication::processEvents();
    return ok;
}

}  // namespace vantle::shots

// Pictures of the relocation, TLS, load configuration and security feature windows over a
// hardened PE32+ DLL (relocations, TLS callbacks, a load configuration with CFG, the CET entry)
// and an old PE32 program (SafeSEH, no ASLR or DEP).

#include <QApplication>

#include <string>
#include <vector>

#include "gui/app/CMainFrame.h"
#include "gui/app/CVantleView.h"
#include "gui/app/ShellGlobals.h"
#include "gui/editors/CFieldListDlg.h"
#include "gui/platform/ReportList.h"
#include "gui/screenshots/Shots.h"
#include "gui/viewers/CMitigationsDlg.h"
#include "gui/viewers/CRelocationDlg.h"
#include "support/LoaderImage.h"
#include "support/PeBuilder.h"

namespace vantle::shots {

namespace {

using test::AddRelocations;
using test::DataRaw;
using test::LoaderImage;
using test::PeBuilder;
using test::RelocBlockSpec;
using test::SetLoadConfigField;

// Relocation blocks over both pages of .data, `perBlock` entries each of `type`.
std::vector<RelocBlockSpec> Blocks(uint16_t type, unsigned perBlock) {
    // Each entry ORs `type` with an offset of 0x40 + 8 * i in its page, so 23 entries run from
    // 0x40 to 0xF0. An odd count gets a zero entry appended, so the block stays a multiple of four
    // bytes: 23 becomes 24, and 9 becomes 10.
    std::vector<RelocBlockSpec> blocks;
    for (uint32_t page : {0x1000u, 0x2000u}) {
        RelocBlockSpec b{page, {}};
        for (unsigned i = 0; i < perBlock; ++i) b.entries.push_back(static_cast<uint16_t>(type | (0x40 + 8 * i)));
        if (b.entries.size() % 2) b.entries.push_back(0);
        blocks.push_back(std::move(b));
    }
    return blocks;
}

std::vector<uint8_t> HardenedDll() {
    PeBuilder pe = LoaderImage(true);
    pe.FileCharacteristics(0x2022).Nt16(0x5E, 0x40 | 0x20 | 0x100 | 0x4000 | 0x1000 | 0x80);
    AddRelocations(pe, Blocks(0xA000, 23));
    const uint64_t base = 0x140000000ull;
    // These are the slots the first relocation block names: entry i, at 0x40 + 8 * i on page
    // 0x1000, finds base + 0x1800 + 0x20 * i.
    for (uint32_t i = 0; i < 23; ++i) pe.Set64(DataRaw(0x1040 + 8 * i), base + 0x1800 + 0x20 * i);
    // TLS with three callbacks.
    const uint32_t tls = DataRaw(0x1400);
    // These are the TLS directory's raw data start and end and its index slot. At 0x18 comes the
    // callback array at 0x1440, and at 0x24 the characteristics.
    pe.Set64(tls, base + 0x1600).Set64(tls + 8, base + 0x1640).Set64(tls + 0x10, base + 0x1680);
    pe.Set64(tls + 0x18, base + 0x1440).Set32(tls + 0x24, 0x00500000);
    // The three callbacks are base + 0x1A00, 0x1A30 and 0x1A60. The same addresses open the CFG
    // function table below.
    for (uint32_t i = 0; i < 3; ++i) pe.Set64(DataRaw(0x1440 + 8 * i), base + 0x1A00 + 0x30 * i);
    pe.DataDirectory(9, 0x1400, 0x28);
    // A load configuration of the whole known size, with a CFG function table of 5-byte entries.
    const uint32_t config = DataRaw(0x1C00);
    // Size and the length given to data directory 10 below are both 0x148.
    SetLoadConfigField(pe, config, "Size", 0x148);
    SetLoadConfigField(pe, config, "SecurityCookie", base + 0x1F00);
    SetLoadConfigField(pe, config, "GuardCFCheckFunctionPointer", base + 0x1F10);
    SetLoadConfigField(pe, config, "GuardCFDispatchFunctionPointer", base + 0x1F18);
    SetLoadConfigField(pe, config, "GuardCFFunctionTable", base + 0x1B00);
    SetLoadConfigField(pe, config, "GuardCFFunctionCount", 12);
    SetLoadConfigField(pe, config, "GuardFlags", 0x10417500);
    // Each entry is a 4-byte RVA followed by a 1-byte flag. For i = 0 to 11 the RVAs run from
    // 0x1A00 to 0x1C10 in steps of 0x30, and entries 0, 3, 6 and 9 carry flag 1.
    for (uint32_t i = 0; i < 12; ++i) pe.Set32(DataRaw(0x1B00 + 5 * i), 0x1A00 + 0x30 * i).Set8(DataRaw(0x1B04 + 5 * i), i % 3 == 0 ? 1 : 0);
    // The extended DLL characteristics: CET compatible.
    pe.Set32(DataRaw(0x1E00) + 0x0C, 20).Set32(DataRaw(0x1E00) + 0x10, 4).Set32(DataRaw(0x1E00) + 0x18, DataRaw(0x1E40));
    // The single debug directory entry at 0x1E00 has type 20, 4 bytes of data, and a raw pointer
    // to 0x1E40, where this 1 is its data.
    pe.Set32(DataRaw(0x1E40), 1);
    // Data directory 6 covers just that one 28-byte entry.
    pe.DataDirectory(6, 0x1E00, 28);
    pe.DataDirectory(10, 0x1C00, 0x148);
    return pe.Bytes();
}

std::vector<uint8_t> OldProgram() {
    PeBuilder pe = LoaderImage(false);
    // The DLL characteristics word at 0x5E is cleared to zero.
    pe.FileCharacteristics(0x010F).Nt16(0x5E, 0);
    AddRelocations(pe, Blocks(0x3000, 9));
    const uint32_t config = DataRaw(0x1C00);
    SetLoadConfigField(pe, config, "Size", 0x48);
    SetLoadConfigField(pe, config, "SecurityCookie", 0x401F00);
    SetLoadConfigField(pe, config, "SEHandlerTable", 0x401B00);
    SetLoadConfigField(pe, config, "SEHandlerCount", 3);
    // These are three SafeSEH handler RVAs, 0x1A00, 0x1A40 and 0x1A80, as many as SEHandlerCount
    // gives.
    for (uint32_t i = 0; i < 3; ++i) pe.Set32(DataRaw(0x1B00 + 4 * i), 0x1A00 + 0x40 * i);
    pe.DataDirectory(10, 0x1C00, 0x40);
    return pe.Bytes();
}

// processEvents lets the open finish before any window is asked for.
void Open(CMainFrame* frame, const std::string& path) {
    frame->View()->ProcessCommandLine({"vantle", path});
    QApplication::processEvents();
}

QDialog* OpenWindow(CMainFrame* frame, DialogKind kind) {
    frame->OpenToolWindow(kind);
    QApplication::processEvents();
    return frame->Slot(kind).dialog.data();
}

// The first block is selected as a user would select it, so the relocation picture shows a chosen
// block.
bool Shoot(CMainFrame* frame, DialogKind kind, const QString& folder, const QString& name) {
    QDialog* dialog = OpenWindow(frame, kind);
    if (dialog == nullptr) return false;
    if (auto* relocations = qobject_cast<CRelocationDlg*>(dialog)) {
        relocations->Blocks()->setFocus();
        relocations->Blocks()->selectRow(0);
        relocations->SelectBlock();
    }
    QApplication::processEvents();
    const bool ok = Save(dialog, folder, name);
    // Each window is closed after its picture, so the security window opens afresh over the second
    // file.
    dialog->close();
    QApplication::processEvents();
    return ok;
}

}  // namespace

bool SaveLoaderShots(CMainFrame* frame, const QString& folder) {
    const std::string previous = Shell().CurrentFilePath;
    test::TempFile dll(HardenedDll(), "hardened64.dll");
    test::TempFile program(OldProgram(), "old.exe");
    bool ok = true;

    Open(frame, dll.Path());
    // Shoot comes first in each `&&`, so every picture is still taken after one of them fails.
    ok = Shoot(frame, DialogKind::Relocations, folder, QStringLiteral("loader-relocations")) && ok;
    ok = Shoot(frame, DialogKind::TlsDirectory, folder, QStringLiteral("loader-tls")) && ok;
    ok = Shoot(frame, DialogKind::LoadConfig, folder, QStringLiteral("loader-load-config")) && ok;
    ok = Shoot(frame, DialogKind::Mitigations, folder, QStringLiteral("loader-security-hardened")) && ok;
    Open(frame, program.Path());
    ok = Shoot(frame, DialogKind::Mitigations, folder, QStringLiteral("loader-security-old")) && ok;
    if (!previous.empty()) Open(frame, previous);
    QApplication::processEvents();
    return ok;
}

}  // namespace vantle::shots

// The program's tool windows: one line per command that opens a window. A new window is built in
// its own folder and registered here, nowhere else; until it is, its command is shown but disabled.
//
// Single-instance windows come in the order in which the open ones reload after another file was
// opened; the find dialog never reloads. Converters open a new window per command.

#include "gui/window/ToolWindow.h"

#include <array>

#include "gui/app/CMainFrame.h"
#include "gui/app/Commands.h"
#include "gui/editors/CDataDirectoryDlg.h"
#include "gui/editors/CDebugDirectoryDlg.h"
#include "gui/editors/CDosHeaderDlg.h"
#include "gui/editors/CFileHeaderDlg.h"
#include "gui/editors/CLoadConfigDlg.h"
#include "gui/editors/COptionalHeaderDlg.h"
#include "gui/editors/CTlsDirectoryDlg.h"
#include "gui/tools/CAddressConverterDlg.h"
#include "gui/tools/CFindDlg.h"
#include "gui/tools/CTimeStampDlg.h"
#include "gui/viewers/CBoundImportDlg.h"
#include "gui/viewers/CClrHeaderDlg.h"
#include "gui/viewers/CDelayImportDlg.h"
#include "gui/viewers/CExceptionDirectoryDlg.h"
#include "gui/viewers/CExportDirectoryDlg.h"
#include "gui/viewers/CFingerprintDlg.h"
#include "gui/viewers/CImportTableDlg.h"
#include "gui/viewers/CMitigationsDlg.h"
#include "gui/viewers/CRelocationDlg.h"
#include "gui/viewers/CResourceDlg.h"
#include "gui/viewers/CSectionTableDlg.h"
#include "gui/viewers/CSignatureDlg.h"

namespace vantle {

namespace {

ToolWindowEntry Window(int command, ToolWindowFactory factory) { return {command, std::move(factory), {}}; }

ToolWindowEntry Converter(int command, ConverterFactory factory) { return {command, {}, std::move(factory)}; }

const std::array kToolWindows = {
    Window(cmd::kDosHeader, EditorWindow<CDosHeaderDlg>()),
    Window(cmd::kFileHeader, EditorWindow<CFileHeaderDlg>()),
    Window(cmd::kOptionalHeader, EditorWindow<COptionalHeaderDlg>()),
    Window(cmd::kDataDirectory, EditorWindow<CDataDirectoryDlg>()),
    Window(cmd::kSectionTable, SectionTableWindow()),
    Window(cmd::kImportTable, ImportTableWindow()),
    Window(cmd::kDebugDirectory, EditorWindow<CDebugDirectoryDlg>()),
    Window(cmd::kBoundImport, BoundImportWindow()),
    Window(cmd::kSecurityDirectory, SignatureWindow()),
    Window(cmd::kFingerprint, FingerprintWindow()),
    Window(cmd::kExportDirectory, ExportDirectoryWindow()),
    Window(cmd::kDelayImport, DelayImportWindow()),
    Window(cmd::kResources, ResourceWindow()),
    Window(cmd::kRelocations, RelocationWindow()),
    Window(cmd::kTlsDirectory, EditorWindow<CTlsDirectoryDlg>()),
    Window(cmd::kLoadConfig, EditorWindow<CLoadConfigDlg>()),
    Window(cmd::kMitigations, MitigationsWindow()),
    Window(cmd::kExceptionDirectory, ExceptionDirectoryWindow()),
    Window(cmd::kClrHeader, ClrHeaderWindow()),
    Window(cmd::kFind, {[](CMainFrame* owner) -> QDialog* { return new CFindDlg(owner); }, {}}),
    Converter(cmd::kTimeStampToDate, {CTimeStampDlg::CreateTool}),
    Converter(cmd::kDateToTimeStamp, {CTimeStampDlg::CreateTool}),
    Converter(cmd::kAddressConverter,
              {[](CMainFrame* owner, int) -> QDialog* { return new CAddressConverterDlg(owner); }}),
};

}  // namespace

std::span<const ToolWindowEntry> ToolWindowList() { return kToolWindows; }

const ToolWindowEntry* FindToolWindowEntry(int command) {
    for (const ToolWindowEntry& entry : kToolWindows)
        if (entry.command == command) return &entry;
    return nullptr;
}

}  // namespace vantle

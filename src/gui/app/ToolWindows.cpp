// The tool windows the program has so far. Each editor, viewer, converter and the find dialog
// registers here when it is built; until then its command is shown but disabled.

#include "gui/app/DialogSlots.h"

#include "gui/app/CMainFrame.h"
#include "gui/app/Commands.h"
#include "gui/editors/CDataDirectoryDlg.h"
#include "gui/editors/CDebugDirectoryDlg.h"
#include "gui/editors/CDosHeaderDlg.h"
#include "gui/editors/CFileHeaderDlg.h"
#include "gui/editors/COptionalHeaderDlg.h"
#include "gui/tools/CAddressConverterDlg.h"
#include "gui/tools/CFindDlg.h"
#include "gui/tools/CTimeStampDlg.h"
#include "gui/viewers/CBoundImportDlg.h"
#include "gui/viewers/CImportTableDlg.h"
#include "gui/viewers/CSectionTableDlg.h"

namespace vantle {

namespace {

// An editor: made over the main window, reloaded by its LoadFields.
template <class Editor>
ToolWindowFactory EditorWindow() {
    return {[](CMainFrame* owner) -> QDialog* { return new Editor(owner); },
            [](QDialog* dialog) {
                if (auto* editor = qobject_cast<CEditorDlg*>(dialog)) editor->LoadFields();
            }};
}

}  // namespace

ToolWindowFactory BuiltInToolWindow(DialogKind kind) {
    switch (kind) {
        case DialogKind::DosHeader: return EditorWindow<CDosHeaderDlg>();
        case DialogKind::FileHeader: return EditorWindow<CFileHeaderDlg>();
        case DialogKind::OptionalHeader: return EditorWindow<COptionalHeaderDlg>();
        case DialogKind::DataDirectory: return EditorWindow<CDataDirectoryDlg>();
        case DialogKind::DebugDirectory: return EditorWindow<CDebugDirectoryDlg>();
        case DialogKind::SectionTable: return SectionTableWindow();
        case DialogKind::ImportTable: return ImportTableWindow();
        case DialogKind::BoundImport: return BoundImportWindow();
        case DialogKind::Find: return {[](CMainFrame* owner) -> QDialog* { return new CFindDlg(owner); }, {}};
        default: return {};
    }
}

ConverterFactory BuiltInConverter(int command) {
    switch (command) {
        case cmd::kTimeStampToDate:
        case cmd::kDateToTimeStamp: return {CTimeStampDlg::CreateTool};
        case cmd::kAddressConverter:
            return {[](CMainFrame* owner, int) -> QDialog* { return new CAddressConverterDlg(owner); }};
        default: return {};
    }
}

}  // namespace vantle

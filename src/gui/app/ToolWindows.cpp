// The tool windows the program has so far. Each editor, viewer, converter and the find dialog
// registers here when it is built; until then its command is shown but disabled.

#include "gui/app/DialogSlots.h"

#include "gui/app/CMainFrame.h"
#include "gui/app/Commands.h"
#include "gui/tools/CAddressConverterDlg.h"
#include "gui/tools/CFindDlg.h"

namespace vantle {

ToolWindowFactory BuiltInToolWindow(DialogKind kind) {
    switch (kind) {
        case DialogKind::Find:
            return {[](CMainFrame* owner) -> QDialog* { return new CFindDlg(owner); }, {}};
        default:
            return {};
    }
}

ConverterFactory BuiltInConverter(int command) {
    switch (command) {
        case cmd::kAddressConverter:
            return {[](CMainFrame* owner, int) -> QDialog* { return new CAddressConverterDlg(owner); }};
        default:
            return {};
    }
}

}  // namespace vantle

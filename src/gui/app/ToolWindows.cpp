// The tool windows the program has so far. Each editor, viewer, converter and the find dialog
// registers here when it is built; until then its command is shown but disabled.

#include "gui/app/DialogSlots.h"
#include "gui/viewers/CBoundImportDlg.h"
#include "gui/viewers/CImportTableDlg.h"
#include "gui/viewers/CSectionTableDlg.h"

namespace vantle {

ToolWindowFactory BuiltInToolWindow(DialogKind kind) {
    switch (kind) {
        case DialogKind::SectionTable: return SectionTableWindow();
        case DialogKind::ImportTable: return ImportTableWindow();
        case DialogKind::BoundImport: return BoundImportWindow();
        default: return {};
    }
}

ConverterFactory BuiltInConverter(int) { return {}; }

}  // namespace vantle

// The tool windows the program has so far. Each editor, viewer, converter and the find dialog
// registers here when it is built; until then its command is shown but disabled.

#include "gui/app/DialogSlots.h"

namespace vantle {

ToolWindowFactory BuiltInToolWindow(DialogKind) { return {}; }

ConverterFactory BuiltInConverter(int) { return {}; }

}  // namespace vantle

#pragma once
// The toolkit's own texts in the program's language.
//
// Standard dialogs, buttons and context menus come with the toolkit and speak English unless a
// translation is loaded. The program speaks Simplified Chinese whatever the system's language,
// so it loads the toolkit's Simplified Chinese catalogue from the toolkit's translations folder.

class QCoreApplication;

namespace vantle {

// Installs the toolkit's Simplified Chinese catalogue into `app`; false when it is not installed
// (the toolkit's texts then stay English).
bool InstallToolkitTranslations(QCoreApplication& app);

}  // namespace vantle

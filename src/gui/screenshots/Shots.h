#pragma once
// What the screenshot program's parts share: the sample image and saving a window's picture.
// Each group of windows has its own file here with one function that opens its windows over
// the main window and saves their pictures; MakeScreenshots.cpp calls them in turn.

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace vantle {
class CMainFrame;
}

namespace vantle::shots {

// A small 32-bit program: code, read-only data, data and resources, entry point in the code.
std::vector<uint8_t> SampleImage();

// Lets the window the program has just started show and open the file on its command line.
void WaitUntilStarted();

// Saves a picture of `window` as FOLDER/NAME.png and prints the path; false when it cannot.
bool Save(QWidget* window, const QString& folder, const QString& name);
// The same for a picture made otherwise.
bool SavePixmap(const QPixmap& picture, const QString& folder, const QString& name);

// Before the application object exists: the offscreen platform gets one 1920 x 1080 screen at a
// scale factor of 2, as on a HiDPI laptop.
// A HiDPI screen of `width` × `height` device pixels at a scale factor of 2, set up before the
// application object exists.
void PrepareScaledScreen(int width = 1920, int height = 1080);

// The main window's finish: the report page's right-click menu, the Open dialog, the About box;
// each name ends in `suffix`.
bool SaveWindowShots(CMainFrame* frame, const QString& folder, const QString& suffix);

// EditorShots.cpp: the header editors, their pickers and the time stamp converter.
bool SaveEditorShots(CMainFrame* frame, const QString& folder, const QString& suffix = QString());

// The section, import and bound import viewers (ViewerShots.cpp).
bool SaveViewerShots(CMainFrame* frame, const QString& folder);
// The resource viewer: version information, an icon group, a manifest (ResourceShots.cpp).
bool SaveResourceShots(CMainFrame* frame, const QString& folder);

// SignatureShots.cpp: the signature viewer (signed, changed after signing) and the fingerprint.
bool SaveSignatureShots(CMainFrame* frame, const QString& folder);
// LoaderShots.cpp: the relocation, TLS, load configuration and security feature windows.
bool SaveLoaderShots(CMainFrame* frame, const QString& folder);

// DirectoryShots.cpp: the exception directory and .NET header viewers.
bool SaveDirectoryShots(CMainFrame* frame, const QString& folder);

// ToolShots.cpp: the address converter and the find dialog.
bool SaveToolShots(CMainFrame* frame, const QString& folder);

}  // namespace vantle::shots

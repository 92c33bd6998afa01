#pragma once
// What the screenshot program's parts share: the sample image and saving a window's picture.
// Each group of windows has its own file here with one function that opens its windows over
// the main window and saves their pictures; MakeScreenshots.cpp calls them in turn.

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

// Saves a picture of `window` as FOLDER/NAME.png and prints the path; false when it cannot.
bool Save(QWidget* window, const QString& folder, const QString& name);

// The section, import and bound import viewers (ViewerShots.cpp).
bool SaveViewerShots(CMainFrame* frame, const QString& folder);

}  // namespace vantle::shots

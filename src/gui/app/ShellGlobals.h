#pragma once
// The few things the desktop program shares between its windows.
//
// One ShellGlobals object lives from just after the application object until just before it
// dies (main() makes it second, so it is destroyed first). Its members are constructed in the
// order they are declared, the path of the open file before the section list, and destroyed in
// the reverse order, the section list first.

#include <string>

#include "core/image/SectionList.h"

namespace vantle {

class CMainFrame;
class CVantleView;
class FileInfoPage;
class StructurePage;

class ShellGlobals {
public:
    ShellGlobals();
    ~ShellGlobals();
    ShellGlobals(const ShellGlobals&) = delete;
    ShellGlobals& operator=(const ShellGlobals&) = delete;

    // The file now open (bytes of the local file name); empty at start. Every operation that
    // reads the file opens it anew by this path.
    std::string CurrentFilePath;
    // The open file's section headers, refilled by every structure report.
    SectionList Sections;

    // The main window and its view and pages, while they exist.
    CMainFrame* MainFrame = nullptr;
    CVantleView* TheView = nullptr;
    FileInfoPage* TheFileInfoPage = nullptr;
    StructurePage* TheStructurePage = nullptr;
};

// The one ShellGlobals object; there must be one.
ShellGlobals& Shell();
// True while a ShellGlobals object exists.
bool HasShell();

}  // namespace vantle

#pragma once
// The application object: starts the main frame with its document and view.

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

namespace vantle {

class CMainFrame;
class CVantleDoc;

class CVantleApp : public QApplication {
    Q_OBJECT

public:
    CVantleApp(int& argc, char** argv);
    ~CVantleApp() override;

    // Creates the frame, the document and the view (whose first update opens a file named in
    // `arguments`: the program's path, then at most one file), titles and shows the window.
    bool InitInstance(const std::vector<std::string>& arguments);
    // Destroys the main window with its tool windows; returns `exitCode`.
    int ExitInstance(int exitCode = 0);

    // The command line as the program got it (the toolkit's own options taken out), as bytes.
    const std::vector<std::string>& CommandLine() const { return commandLine_; }
    CMainFrame* MainFrame() const { return frame_.get(); }

private:
    std::vector<std::string> commandLine_;
    std::unique_ptr<CVantleDoc> document_;
    std::unique_ptr<CMainFrame> frame_;
};

}  // namespace vantle

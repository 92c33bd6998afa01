#pragma once
// The main view: the tab control with the two pages, and the opening of files (File > Open, a
// drop onto the window, the command line).

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace vantle {

class PageTabCtrl;
class FileInfoPage;
class StructurePage;

class CVantleView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 101;

    explicit CVantleView(QWidget* parent = nullptr);
    ~CVantleView() override;

    // The first update: adds the two pages (each runs its initialisation), then opens the file
    // named on the command line (`arguments` as the program got them, its own path first) as
    // soon as the window is on the screen, so the window shows at once however long the file
    // takes.
    void OnInitialUpdate(const std::vector<std::string>& arguments);
    // True once the command line of the first update has been dealt with.
    bool CommandLineProcessed() const { return commandLineProcessed_; }

    // The three ways of opening. Each builds the structure report before the file information,
    // which translates through the section list the report rebuilds, under the wait cursor.
    void OpenFileFromMenu();
    void OnDropFiles(const QList<QUrl>& urls);
    void ProcessCommandLine(const std::vector<std::string>& arguments);

    // Gives the view the focus and brings the structure page to the front.
    void ShowStructurePage();
    // Makes every open single-instance tool window reload from the file now open.
    void RefreshOpenDialogs();

    // Replaces the Open File dialog (tests answer it themselves). It returns the chosen path, or
    // an empty text for Cancel.
    void SetFileChooser(std::function<QString(QWidget*)> chooser);
    // The name filters of the Open File dialog.
    static QStringList OpenFileNameFilters();

    PageTabCtrl* TabControl() const { return tabs_; }
    FileInfoPage* FileInfo() const { return fileInfoPage_; }
    StructurePage* Structure() const { return structurePage_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    PageTabCtrl* tabs_;
    FileInfoPage* fileInfoPage_;
    StructurePage* structurePage_;
    std::function<QString(QWidget*)> chooser_;
    bool commandLineProcessed_ = false;
};

}  // namespace vantle

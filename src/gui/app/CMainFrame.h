#pragma once
// The main window: menu, toolbar and status bar around the main view, and the commands that open
// the tool windows.

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "gui/window/ToolWindow.h"

class QAction;
class QLabel;
class QToolBar;

namespace vantle {

class CVantleView;
class FindThread;

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize kFirstSize{767, 559};
    static constexpr QSize kMinimumSize{510, 400};

    CMainFrame();
    ~CMainFrame() override;

    // Puts a text into the status bar's find-count pane.
    void SetFindCountText(const QString& text);
    QString FindCountText() const;

    // The action of a command id (menu item and toolbar button share it), nullptr for none.
    QAction* Action(int id) const;

    CVantleView* View() const;

    // The slot of a kind of single-instance tool window.
    DialogSlot& Slot(DialogKind kind) { return slots_[CommandOf(kind)]; }
    // Opens the tool window of `kind` or gives the open one the focus.
    void OpenToolWindow(DialogKind kind);
    // Runs the reload routine of the tool window of `kind` when its slot is open.
    void ReloadToolWindow(DialogKind kind);
    // Reloads every open single-instance window, in the order of the program's list.
    void ReloadToolWindows();
    // Opens a new converter window for command 32773, 32774 or 32780.
    void OpenConverter(int command);
    // The find command: the structure page to the front, then the find dialog.
    void OnFind();
    // The find dialog's worker; it outlives the dialogs and is stopped before the pages go.
    FindThread& Finder() { return *finder_; }

    // How a kind of tool window (or a converter) is made; a command is enabled once its window
    // exists. The frame starts with the program's list (ToolWindowList beside main.cpp); tests
    // may put in their own.
    void SetToolWindow(DialogKind kind, ToolWindowFactory factory);
    void SetConverter(int command, ConverterFactory factory);

    QDialog* LastTimeStampConverter() const { return lastTimeStampConverter_; }
    QDialog* LastAddressConverter() const { return lastAddressConverter_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void UpdateCommandStates();
    void ShowLockKeys(quint32 nativeModifiers);

    std::map<int, QAction*> actions_;
    QToolBar* toolBar_ = nullptr;
    QLabel* findCountPane_ = nullptr;
    QLabel* capsPane_ = nullptr;
    QLabel* numPane_ = nullptr;
    QLabel* scrollPane_ = nullptr;
    bool firstSize_ = true;

    void OnToolCommand(int command);
    const ToolWindowFactory* WindowFactory(int command) const;

    std::map<int, DialogSlot> slots_;
    // Single-instance windows by command, in reload order.
    std::vector<std::pair<int, ToolWindowFactory>> toolWindows_;
    // The menu's commands that open tool windows (all but the frame's own).
    std::vector<int> toolCommands_;
    std::map<int, ConverterFactory> converters_;
    QPointer<QDialog> lastTimeStampConverter_;
    QPointer<QDialog> lastAddressConverter_;
    std::unique_ptr<FindThread> finder_;
};

}  // namespace vantle

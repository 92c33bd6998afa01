#pragma once
// The registry of single-instance tool windows: one slot per kind.
//
// A command for a kind whose slot is open only gives the existing window the focus; otherwise
// the frame makes the window, records it in the slot and shows it. The window clears the slot's
// open flag when it ends. When another file is opened, every open window reloads from it.

#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>

namespace vantle {

class CMainFrame;

// In the order in which open windows reload after a file was opened (the find dialog never does).
enum class DialogKind {
    DosHeader,
    FileHeader,
    OptionalHeader,
    DataDirectory,
    SectionTable,
    ImportTable,
    DebugDirectory,
    BoundImport,
    Find,
};
inline constexpr int kDialogKindCount = 9;

// The command that opens each kind, by DialogKind.
inline constexpr std::array<int, kDialogKindCount> kDialogKindCommands = {
    32771, 32772, 32775, 32776, 32777, 32781, 32785, 32790, 32786};

struct DialogSlot {
    bool open = false;
    QPointer<QDialog> dialog;
};

// How the frame makes a kind of tool window, and how that window reloads from the file now open
// (its LoadFields, LoadSections or LoadDescriptors). A kind without `create` has no window yet,
// and its command stays disabled.
struct ToolWindowFactory {
    std::function<QDialog*(CMainFrame* owner)> create;
    std::function<void(QDialog* dialog)> reload;
};

// The converters open a new window for every command; `create` is given the command id.
struct ConverterFactory {
    std::function<QDialog*(CMainFrame* owner, int command)> create;
};

// The tool windows built so far, by kind, and the converter of a command (32773, 32774, 32780).
ToolWindowFactory BuiltInToolWindow(DialogKind kind);
ConverterFactory BuiltInConverter(int command);

}  // namespace vantle

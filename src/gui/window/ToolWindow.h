#pragma once
// What every tool window needs from the main window: its slot, the way it is made and reloaded,
// and the interface of the program's list of tool windows.
//
// Single-instance windows: a command for a kind whose slot is open only gives the existing window
// the focus; otherwise the frame makes the window, records it in the slot and shows it. The window
// clears the slot's open flag when it ends. When another file is opened, every open window reloads
// from it, in the order of the list.
//
// The list itself (`ToolWindowList()`) is defined above the window folders, beside main.cpp, in
// src/gui/ToolWindowList.cpp: adding a window touches its own folder and that list.

#include <QDialog>
#include <QPointer>

#include <functional>
#include <span>

namespace vantle {

class CMainFrame;

// A kind of single-instance tool window is the id of the command that opens it. The kinds named
// here are the ones other windows refer to; a window added later may name its kind here or use
// `DialogKind{command}`.
enum class DialogKind : int {
    DosHeader = 32771,
    FileHeader = 32772,
    OptionalHeader = 32775,
    DataDirectory = 32776,
    SectionTable = 32777,
    ImportTable = 32781,
    DebugDirectory = 32785,
    Find = 32786,
    BoundImport = 32790,
    ExportDirectory = 32791,
    DelayImport = 32792,
    Resources = 32793,
    Relocations = 32796,
    TlsDirectory = 32797,
    LoadConfig = 32798,
    Mitigations = 32799,
    ExceptionDirectory = 32800,
    ClrHeader = 32801,
};

// The command that opens a kind of window.
constexpr int CommandOf(DialogKind kind) { return static_cast<int>(kind); }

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

// One line of the program's list: the command, and either a single-instance window or a
// converter made for it.
struct ToolWindowEntry {
    int command = 0;
    ToolWindowFactory window;
    ConverterFactory converter;
};

// The tool windows the program has, single-instance windows in the order in which they reload
// after a file was opened. Commands of the menu without an entry are shown but disabled.
std::span<const ToolWindowEntry> ToolWindowList();

// The entry of a command in the list, nullptr when it has none.
const ToolWindowEntry* FindToolWindowEntry(int command);

}  // namespace vantle

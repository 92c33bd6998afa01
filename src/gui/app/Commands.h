#pragma once
// The program's commands: their ids, the main menu and the string table of status prompts and
// tool tips.

#include <span>

#include "core/Version.h"

namespace vantle {

namespace cmd {
inline constexpr int kFileOpen = 57601;
inline constexpr int kAppExit = 57665;
inline constexpr int kAppAbout = 57664;
inline constexpr int kDosHeader = 32771;
inline constexpr int kFileHeader = 32772;
inline constexpr int kTimeStampToDate = 32773;
inline constexpr int kDateToTimeStamp = 32774;
inline constexpr int kOptionalHeader = 32775;
inline constexpr int kDataDirectory = 32776;
inline constexpr int kSectionTable = 32777;
inline constexpr int kAddressConverter = 32780;
inline constexpr int kImportTable = 32781;
inline constexpr int kDebugDirectory = 32785;
inline constexpr int kFind = 32786;
inline constexpr int kBoundImport = 32790;
inline constexpr int kSecurityDirectory = 32794;
inline constexpr int kFingerprint = 32795;
inline constexpr int kExportDirectory = 32791;
inline constexpr int kDelayImport = 32792;
inline constexpr int kResources = 32793;
inline constexpr int kRelocations = 32796;
inline constexpr int kTlsDirectory = 32797;
inline constexpr int kLoadConfig = 32798;
inline constexpr int kMitigations = 32799;
inline constexpr int kExceptionDirectory = 32800;
inline constexpr int kClrHeader = 32801;
inline constexpr int kViewToolBar = 59392;
inline constexpr int kViewStatusBar = 59393;
inline constexpr int kFindCountPane = 59142;
}  // namespace cmd

// One entry of a menu: a command (id and text), a separator (id 0, no text) or a submenu
// (id 0, its title and its entries).
struct MenuEntry {
    int id = 0;
    const char* text = nullptr;
    std::span<const MenuEntry> submenu = {};

    bool IsSeparator() const { return id == 0 && text == nullptr; }
    bool IsSubmenu() const { return id == 0 && text != nullptr; }
};

// The menu bar, left to right: each a submenu entry.
std::span<const MenuEntry> MainMenu();

// The toolbar, left to right; 0 is a separator.
std::span<const int> ToolBarCommands();

// The string table entry of a command: its status prompt, "\n", its tool tip; nullptr when the
// command has none.
const char* CommandPromptString(int id);

// The idle text of the status bar's prompt pane.
inline constexpr const char kIdlePrompt[] = "就绪";
// The find-count pane's first text, and its width in pixels.
inline constexpr const char kFindCountIdle[] = "查找: [统计]";
inline constexpr int kFindCountPaneWidth = 75;

// The window title, whatever file is open.
inline constexpr const char kMainTitle[] = "Vantle v" VANTLE_VERSION;

}  // namespace vantle

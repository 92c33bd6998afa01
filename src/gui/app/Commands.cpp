/*
 * Holds the menu bar, the toolbar and the status prompts as constant tables, and hands them out
 * through three lookups. Menus nest by spans: a submenu entry points at another constexpr array,
 * so each inner array must be defined above the array that uses it. MainMenu returns the outermost
 * array as a span over static storage, which stays valid for the program's life. The toolbar is a
 * flat list of ids.
 */
#include "gui/app/Commands.h"

#include <array>

namespace vantle {

namespace {

// A default MenuEntry has id 0 and no text, which is exactly what IsSeparator tests, so this one
// constant serves every separator.
constexpr MenuEntry kSeparator{};

// std::array deduces MenuEntry and the count from the initialisers, so adding an entry needs no
// size change.
constexpr std::array kFileMenu = {
    MenuEntry{cmd::kFileOpen, "打开(&O)...\tCtrl+O"},
    kSeparator,
    MenuEntry{cmd::kAppExit, "退出(&X)"},
};

constexpr std::array kCalculateMenu = {
    MenuEntry{cmd::kTimeStampToDate, "时间戳 转 日历时间  (&D)"},
    MenuEntry{cmd::kDateToTimeStamp, "日历时间 转 时间戳  (&T)"},
    kSeparator,
    MenuEntry{cmd::kAddressConverter, "虚拟地址与文件偏移地址相互转换   (&C)"},
};

constexpr std::array kFindMenu = {
    MenuEntry{cmd::kFind, "在 [PE文件结构] 窗口中查找字符 (&F)"},
};

// The first two entries are submenus. Their id stays 0 and the span names their entries, so
// IsSubmenu holds for them.
constexpr std::array kToolsMenu = {
    MenuEntry{0, "计算(&R)", kCalculateMenu},
    MenuEntry{0, "查找(&F)", kFindMenu},
    kSeparator,
    MenuEntry{cmd::kFingerprint, "文件指纹 (哈希)   (&H)"},
    MenuEntry{cmd::kMitigations, "安全特性                                    (&M)"},
};

// The export, delay import, resource, exception and CLR entries have no '&' letter, so they carry
// no accelerator key.
constexpr std::array kEditMenu = {
    MenuEntry{cmd::kDosHeader, "IMAGE_DOS_HEADER (DOS文件头)              (&U)"},
    MenuEntry{cmd::kFileHeader, "IMAGE_FILE_HEADER (映像文件头)             (&F)"},
    MenuEntry{cmd::kOptionalHeader, "IMAGE_OPTIONAL_HEADER (可选映像头)   (&O)"},
    MenuEntry{cmd::kDataDirectory, "IMAGE_DATA_DIRECTORY (数据目录表)     (&L)"},
    kSeparator,
    MenuEntry{cmd::kSectionTable, "Section Table (区段表)                                   (&S)"},
    kSeparator,
    MenuEntry{cmd::kImportTable, "Import Descriptor (导入表)                            (&I)"},
    MenuEntry{cmd::kDebugDirectory, "DeBug Descriptor (调试信息表)                    (&D)"},
    MenuEntry{cmd::kBoundImport, "Bound Import Descriptor (绑定导入表)         (&B)"},
    kSeparator,
    MenuEntry{cmd::kExportDirectory, "Export Directory (导出表)"},
    MenuEntry{cmd::kDelayImport, "Delay Import Descriptor (延迟导入表)"},
    MenuEntry{cmd::kResources, "Resource Directory (资源)"},
    MenuEntry{cmd::kSecurityDirectory, "Security Directory (数字签名)                 (&G)"},
    MenuEntry{cmd::kRelocations, "Base Relocation Table (重定位表)              (&R)"},
    MenuEntry{cmd::kTlsDirectory, "TLS Directory (TLS 表)                             (&T)"},
    MenuEntry{cmd::kLoadConfig, "Load Configuration (加载配置)                  (&C)"},
    MenuEntry{cmd::kExceptionDirectory, "Exception Directory (异常表)"},
    MenuEntry{cmd::kClrHeader, ".NET CLR Header (COM 描述符)"},
};

constexpr std::array kViewMenu = {
    MenuEntry{cmd::kViewToolBar, "工具栏(&T)"},
    MenuEntry{cmd::kViewStatusBar, "状态栏(&S)"},
};

constexpr std::array kHelpMenu = {
    MenuEntry{cmd::kAppAbout, "关于 Vantle(&A)..."},
};

// Every top-level entry is a submenu; none has a command id of its own.
constexpr std::array kMainMenu = {
    MenuEntry{0, "文件(&F)", kFileMenu},
    MenuEntry{0, "工具(&T)", kToolsMenu},
    MenuEntry{0, "编辑(&E)", kEditMenu},
    MenuEntry{0, "查看(&V)", kViewMenu},
    MenuEntry{0, "帮助(&H)", kHelpMenu},
};

// Thirteen slots. Counting from 0, separators fall at positions 1, 6, 8 and 11, splitting off
// open, the four header commands, the section table, the two table commands and About.
constexpr std::array kToolBar = {
    cmd::kFileOpen,     0, cmd::kDosHeader, cmd::kFileHeader, cmd::kOptionalHeader, cmd::kDataDirectory, 0,
    cmd::kSectionTable, 0, cmd::kImportTable, cmd::kDebugDirectory, 0, cmd::kAppAbout,
};

// One string-table row: a command id and its prompt text.
struct PromptString {
    int id;
    const char* text;
};

// Only the first row for an id can ever be found. Commands with no row here get nullptr: the two
// view toggles and the find-count pane.
constexpr std::array kPrompts = {
    PromptString{cmd::kDosHeader, "编辑 IMAGE_DOS_HEADER (DOS文件头).\nIMAGE_DOS_HEADER (DOS文件头)"},
    PromptString{cmd::kFileHeader, "编辑 IMAGE_FILE_HEADER (映像文件头).\nIMAGE_FILE_HEADER (映像文件头)"},
    PromptString{cmd::kTimeStampToDate, "时间戳 转 日历时间.\n时间戳 转 日历时间"},
    PromptString{cmd::kDateToTimeStamp, "日历时间 转 时间戳.\n日历时间 转 时间戳"},
    PromptString{cmd::kOptionalHeader,
                 "编辑 IMAGE_OPTIONAL_HEADER (可选映像头).\nIMAGE_OPTIONAL_HEADER (可选映像头)"},
    PromptString{cmd::kDataDirectory,
                 "编辑 IMAGE_DATA_DIRECTORY (数据目录表).\nIMAGE_DATA_DIRECTORY (数据目录表)"},
    PromptString{cmd::kSectionTable, "编辑 区段表.\nSection Table (区段表)"},
    PromptString{cmd::kAddressConverter, "虚拟地址与文件偏移地址相互转换.\n虚拟地址与文件偏移地址相互转换"},
    PromptString{cmd::kImportTable, "编辑 导入表.\nImport Descriptor (导入表)"},
    PromptString{cmd::kDebugDirectory, "编辑 调试信息表.\nDeBug Descriptor (调试信息表)"},
    PromptString{cmd::kFind, "在 [PE文件结构] 窗口中查找字符.\n在 [PE文件结构] 窗口中查找字符"},
    PromptString{cmd::kBoundImport, "编辑 绑定导入表.\nBound Import Descriptor (绑定导入表)"},
    PromptString{cmd::kSecurityDirectory, "查看 数字签名.\nSecurity Directory (数字签名)"},
    PromptString{cmd::kFingerprint, "文件的哈希值、校验和与 Rich 头.\n文件指纹 (哈希)"},
    PromptString{cmd::kExportDirectory, "编辑 导出表.\nExport Directory (导出表)"},
    PromptString{cmd::kDelayImport, "编辑 延迟导入表.\nDelay Import Descriptor (延迟导入表)"},
    PromptString{cmd::kResources, "编辑 资源.\nResource Directory (资源)"},
    PromptString{cmd::kRelocations, "编辑 重定位表.\nBase Relocation Table (重定位表)"},
    PromptString{cmd::kTlsDirectory, "编辑 TLS 表.\nTLS Directory (TLS 表)"},
    PromptString{cmd::kLoadConfig, "编辑 加载配置.\nLoad Configuration (加载配置)"},
    PromptString{cmd::kMitigations, "查看 安全特性.\n安全特性"},
    PromptString{cmd::kExceptionDirectory, "编辑 异常表.\nException Directory (异常表)"},
    PromptString{cmd::kClrHeader, "编辑 COM 描述符.\n.NET CLR Header (COM 描述符)"},
    PromptString{cmd::kFileOpen, "打开一个现有文档\n打开"},
    PromptString{cmd::kAppAbout, "显示程序信息，版本号和版权\n关于"},
    PromptString{cmd::kAppExit, "退出应用程序；提示保存文档\n退出"},
};

}  // namespace

std::span<const MenuEntry> MainMenu() { return kMainMenu; }

std::span<const int> ToolBarCommands() { return kToolBar; }

// Scans the rows in order and returns at the first id match. For kAppExit, the text before '\n' is
// the status prompt and the text after it is the tool tip.
const char* CommandPromptString(int id) {
    for (const PromptString& prompt : kPrompts)
        if (prompt.id == id) return prompt.text;
    return nullptr;
}

}  // namespace vantle

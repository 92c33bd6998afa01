/*
 * Checks the main window started with no file. It covers the menu tree with its texts and ids, the
 * single shortcut, toolbar order and tips, which commands are enabled, the first and minimum
 * sizes, the status-bar panes, the locale, bar toggling, the two tab pages and the modal about
 * box. The slot tests replace the real tool windows with FakeToolWindows factories that record
 * each creation and reload, so the frame's single-instance and reload-order rules can be watched
 * without the real editors. Converters get a counting factory the same way. PageTabCtrlTest works
 * on a bare tab control, outside the fixture.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QFontInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "gui/app/CAboutDlg.h"
#include "gui/app/CVantleView.h"
#include "gui/window/PageDialog.h"
#include "gui/app/PageTabCtrl.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/DialogUnits.h"
#include "gui/platform/Fonts.h"
#include "GuiTestSupport.h"

namespace vantle::test {
namespace {

// Starts with only the program name on the command line, so no file is loaded and each test begins
// from the empty main window.
class MainFrameTest : public MainWindowTest {
protected:
    void SetUp() override { Start(); }
};

// Each line: the menu path, then "text#id" for an item or "-" for a separator.
void DescribeMenu(const QMenu* menu, const QString& path, QStringList& out) {
    // Walks the actions depth first and writes a submenu's items in place, under the path extended
    // by " > " and the submenu's title, so the flat list keeps the menu's visual order. For
    // example, the 计算 submenu of 工具 gives lines that start with "工具(&T) > 计算(&R) | ".
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            out << path + QStringLiteral(" | -");
        } else if (action->menu()) {
            DescribeMenu(action->menu(), path + QStringLiteral(" > ") + action->text(), out);
        } else {
            out << path + QStringLiteral(" | ") + action->text() + QStringLiteral("#") + action->objectName();
        }
    }
}

// Compares the whole flattened menu in one equality, so a missing, extra or reordered item, a
// changed text, a changed tab-separated shortcut or a changed object name all fail the same check.
TEST_F(MainFrameTest, MenuHasEveryItemWithItsTextAndId) {
    QStringList menus;
    // Every top-level action must carry a menu; a bare top-level action stops the test here.
    for (QAction* top : frame->menuBar()->actions()) {
        ASSERT_NE(top->menu(), nullptr);
        DescribeMenu(top->menu(), top->text(), menus);
    }
    const QStringList expected = {
        "文件(&F) | 打开(&O)...\tCtrl+O#id57601",
        "文件(&F) | -",
        "文件(&F) | 退出(&X)#id57665",
        "工具(&T) > 计算(&R) | 时间戳 转 日历时间  (&D)#id32773",
        "工具(&T) > 计算(&R) | 日历时间 转 时间戳  (&T)#id32774",
        "工具(&T) > 计算(&R) | -",
        "工具(&T) > 计算(&R) | 虚拟地址与文件偏移地址相互转换   (&C)#id32780",
        "工具(&T) > 查找(&F) | 在 [PE文件结构] 窗口中查找字符 (&F)#id32786",
        "工具(&T) | -",
        "工具(&T) | 文件指纹 (哈希)   (&H)#id32795",
        "工具(&T) | 安全特性                                    (&M)#id32799",
        "编辑(&E) | IMAGE_DOS_HEADER (DOS文件头)              (&U)#id32771",
        "编辑(&E) | IMAGE_FILE_HEADER (映像文件头)             (&F)#id32772",
        "编辑(&E) | IMAGE_OPTIONAL_HEADER (可选映像头)   (&O)#id32775",
        "编辑(&E) | IMAGE_DATA_DIRECTORY (数据目录表)     (&L)#id32776",
        "编辑(&E) | -",
        "编辑(&E) | Section Table (区段表)                                   (&S)#id32777",
        "编辑(&E) | -",
        "编辑(&E) | Import Descriptor (导入表)                            (&I)#id32781",
        "编辑(&E) | DeBug Descriptor (调试信息表)                    (&D)#id32785",
        "编辑(&E) | Bound Import Descriptor (绑定导入表)         (&B)#id32790",
        "编辑(&E) | -",
        "编辑(&E) | Export Directory (导出表)#id32791",
        "编辑(&E) | Delay Import Descriptor (延迟导入表)#id32792",
        "编辑(&E) | Resource Directory (资源)#id32793",
        "编辑(&E) | Security Directory (数字签名)                 (&G)#id32794",
        "编辑(&E) | Base Relocation Table (重定位表)              (&R)#id32796",
        "编辑(&E) | TLS Directory (TLS 表)                             (&T)#id32797",
        "编辑(&E) | Load Configuration (加载配置)                  (&C)#id32798",
        "编辑(&E) | Exception Directory (异常表)#id32800",
        "编辑(&E) | .NET CLR Header (COM 描述符)#id32801",
        "查看(&V) | 工具栏(&T)#id59392",
        "查看(&V) | 状态栏(&S)#id59393",
        "帮助(&H) | 关于 Vantle(&A)...#id57664",
    };
    EXPECT_EQ(menus, expected);
}

// Walks every QAction under the frame, including those that sit in no menu. Only the open command
// id57601 may have a key sequence, and it must be Ctrl+O.
TEST_F(MainFrameTest, OnlyCtrlORunsACommand) {
    for (QAction* action : frame->findChildren<QAction*>()) {
        if (action->objectName() == QStringLiteral("id57601")) {
            EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
        } else {
            EXPECT_TRUE(action->shortcut().isEmpty()) << action->objectName().toStdString();
        }
    }
}

TEST_F(MainFrameTest, ToolbarButtonsInOrderWithTipsAndPrompts) {
    auto* toolBar = Find<QToolBar>(frame, "id59392");
    ASSERT_NE(toolBar, nullptr);
    QStringList buttons;
    // Separators are written as "-", so the list records both the order and the grouping of the
    // buttons.
    for (QAction* action : toolBar->actions()) buttons << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    EXPECT_EQ(buttons, QStringList({"id57601", "-", "id32771", "id32772", "id32775", "id32776", "-", "id32777", "-",
                                    "id32781", "id32785", "-", "id57664"}));
    EXPECT_EQ(toolBar->allowedAreas(), Qt::AllToolBarAreas);
    EXPECT_EQ(frame->toolBarArea(toolBar), Qt::TopToolBarArea);
    EXPECT_EQ(toolBar->iconSize(), QSize(23, 15));

    struct Tip {
        const char* id;
        const char* prompt;
        const char* tip;
    };
    // Each entry checks the status-bar prompt and the hover tip separately. The table also covers
    // actions that are not on the toolbar, such as id32786 and id57665, because Find searches the
    // whole frame.
    for (const Tip& t : {Tip{"id57601", "打开一个现有文档", "打开"},
                         Tip{"id32771", "编辑 IMAGE_DOS_HEADER (DOS文件头).", "IMAGE_DOS_HEADER (DOS文件头)"},
                         Tip{"id32777", "编辑 区段表.", "Section Table (区段表)"},
                         Tip{"id32785", "编辑 调试信息表.", "DeBug Descriptor (调试信息表)"},
                         Tip{"id32791", "编辑 导出表.", "Export Directory (导出表)"},
                         Tip{"id32792", "编辑 延迟导入表.", "Delay Import Descriptor (延迟导入表)"},
                         Tip{"id32793", "编辑 资源.", "Resource Directory (资源)"},
                         Tip{"id32786", "在 [PE文件结构] 窗口中查找字符.", "在 [PE文件结构] 窗口中查找字符"},
                         Tip{"id57664", "显示程序信息，版本号和版权", "关于"},
                         Tip{"id57665", "退出应用程序；提示保存文档", "退出"}}) {
        auto* action = Find<QAction>(frame, t.id);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->statusTip(), QString::fromUtf8(t.prompt)) << t.id;
        EXPECT_EQ(action->toolTip(), QString::fromUtf8(t.tip)) << t.id;
    }
}

TEST_F(MainFrameTest, CommandsEnabledExactlyWithTheirWindow) {
    // For each id, the action is enabled exactly when FindToolWindowEntry knows the id and that
    // entry has a window or converter create function; a null entry means disabled.
    for (int id : {32771, 32772, 32775, 32776, 32777, 32781, 32785, 32790, 32793, 32786, 32773, 32774, 32780}) {
        const ToolWindowEntry* entry = FindToolWindowEntry(id);
        EXPECT_EQ(frame->Action(id)->isEnabled(), entry != nullptr && (entry->window.create || entry->converter.create))
            << id;
    }
    // The header editors, the table viewers, both converters and the find dialog are built.
    for (const char* id : {"id32771", "id32772", "id32775", "id32776", "id32785", "id32773", "id32774", "id32777",
                           "id32781", "id32790", "id32791", "id32792", "id32793", "id32780", "id32786"})
        EXPECT_TRUE(Find<QAction>(frame, id)->isEnabled()) << id;
    // The file, exit and about commands and the two bar toggles must be enabled whatever the
    // tool-window table holds.
    for (const char* id : {"id57601", "id57665", "id57664", "id59392", "id59393"}) {
        EXPECT_TRUE(Find<QAction>(frame, id)->isEnabled()) << id;
    }
}

// Geometry is read only after the window is exposed. The frame's centre may differ from the centre
// of the available screen area by at most 2 pixels in Manhattan distance.
TEST_F(MainFrameTest, FirstSizeCentredAndMinimumSize) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    EXPECT_EQ(frame->size(), QSize(767, 559));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Vantle v1.0.0.5"));
    const QPoint centre = frame->screen()->availableGeometry().center();
    EXPECT_LE((frame->frameGeometry().center() - centre).manhattanLength(), 2);

    EXPECT_EQ(frame->minimumSize(), QSize(510, 400));
    // A resize below the minimum is clamped to 510×400 at once.
    frame->resize(300, 200);
    EXPECT_EQ(frame->size(), QSize(510, 400));
    // Later sizes are the user's.
    frame->resize(900, 700);
    // processEvents lets any pending resize handling run before the size is read, so a handler
    // that restored the first size would show here.
    QApplication::processEvents();
    EXPECT_EQ(frame->size(), QSize(900, 700));
}

// Finds each pane by object name, then checks the default texts, the count pane's starting width
// of 75 and the left-to-right order by x position.
TEST_F(MainFrameTest, StatusBarPanes) {
    QStatusBar* bar = Find<QStatusBar>(frame, "id59393");
    ASSERT_NE(bar, nullptr);
    auto* prompt = Find<QLabel>(bar, "promptPane");
    auto* count = Find<QLabel>(bar, "id59142");
    auto* caps = Find<QLabel>(bar, "capsLockPane");
    auto* num = Find<QLabel>(bar, "numLockPane");
    auto* scroll = Find<QLabel>(bar, "scrollLockPane");
    ASSERT_TRUE(prompt && count && caps && num && scroll);
    EXPECT_EQ(prompt->text(), QStringLiteral("就绪"));
    EXPECT_EQ(count->text(), QStringLiteral("查找: [统计]"));
    EXPECT_EQ(count->width(), 75);
    // Left to right: prompt, find count, Caps Lock, Num Lock, Scroll Lock.
    EXPECT_LT(prompt->x(), count->x());
    EXPECT_LT(count->x(), caps->x());
    EXPECT_LT(caps->x(), num->x());
    EXPECT_LT(num->x(), scroll->x());

    frame->SetFindCountText(QStringLiteral("查找: [3/17]"));
    EXPECT_EQ(count->text(), QStringLiteral("查找: [3/17]"));
    // A count of five digits widens the pane to its text instead of being cut.
    frame->SetFindCountText(QStringLiteral("查找: [65535/65535]"));
    // After the relayout, the pane must be at least as wide as its size hint and wider than the 75
    // it started with.
    QApplication::processEvents();
    EXPECT_GE(count->width(), count->sizeHint().width());
    EXPECT_GT(count->width(), 75);
}

// With no language from the system (the suites run with LC_ALL=C.UTF-8), the program's locale
// is the interface's: dates and the file types' descriptions of the Open dialog are Chinese.
TEST_F(MainFrameTest, LocaleIsChineseWhenTheSystemGivesNone) {
    // This assertion makes the environment a precondition: under any other system locale the test
    // fails here instead of checking the fallback.
    ASSERT_EQ(QLocale::system().language(), QLocale::C);
    EXPECT_EQ(QLocale().name(), QStringLiteral("zh_CN"));
    EXPECT_EQ(QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment(), QStringLiteral("文件夹"));
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 14), QLocale::ShortFormat), QStringLiteral("2026/12/14"));
}

// No Settle is called, so each trigger must hide or show its bar at once and keep the action's
// checked state in step.
TEST_F(MainFrameTest, ViewMenuShowsAndHidesTheBars) {
    auto* toolBar = Find<QToolBar>(frame, "id59392");
    auto* statusBar = Find<QStatusBar>(frame, "id59393");
    ASSERT_TRUE(toolBar && statusBar);
    QAction* toggleToolBar = frame->Action(59392);
    QAction* toggleStatusBar = frame->Action(59393);
    EXPECT_TRUE(toggleToolBar->isChecked());
    toggleToolBar->trigger();
    EXPECT_TRUE(toolBar->isHidden());
    EXPECT_FALSE(toggleToolBar->isChecked());
    toggleToolBar->trigger();
    EXPECT_FALSE(toolBar->isHidden());
    toggleStatusBar->trigger();
    EXPECT_TRUE(statusBar->isHidden());
    toggleStatusBar->trigger();
    EXPECT_FALSE(statusBar->isHidden());
}

// The file-information page (template 130) starts in front and the structure page (132) behind.
// Each page is found by its dlg object name and must hold its expected child.
TEST_F(MainFrameTest, ViewHoldsTheTwoPages) {
    auto* tabs = Find<PageTabCtrl>(frame, "id1091");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("文件信息"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("PE文件结构"));
    EXPECT_EQ(tabs->FrontTemplateId(), 130);
    EXPECT_EQ(tabs->widget(0)->objectName(), QStringLiteral("dlg130"));
    EXPECT_EQ(tabs->widget(1)->objectName(), QStringLiteral("dlg132"));
    EXPECT_NE(Find<QWidget>(tabs->widget(0), "id1089"), nullptr);
    EXPECT_NE(Find<QWidget>(tabs->widget(1), "id1097"), nullptr);
    EXPECT_NE(Find<QWidget>(frame, "dlg101"), nullptr);
    EXPECT_EQ(Shell().TheView, frame->View());
    // Pages are children, not windows of their own.
    EXPECT_FALSE(tabs->widget(0)->isWindow());

    // ShowStructurePage moves the front template to 132, which makes page 1 visible and hides page
    // 0.
    frame->View()->ShowStructurePage();
    EXPECT_EQ(tabs->FrontTemplateId(), 132);
    EXPECT_TRUE(tabs->widget(1)->isVisible());
    EXPECT_FALSE(tabs->widget(0)->isVisible());
}

// trigger does not return until the box ends, so the zero-delay timer fires inside the box's modal
// loop. There the lambda inspects the active modal widget and then presses Return to end it. If
// the lambda never ran, seen stays false and the test fails after trigger returns.
TEST_F(MainFrameTest, AboutBoxIsModalAndEndsOnEnter) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->objectName(), QStringLiteral("dlg100"));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("关于 Vantle"));
        // The expected size is 272×181 dialog units converted with the dialog font, so the pixel
        // size follows whichever font the platform supplies.
        EXPECT_EQ(box->size(), DialogUnits(DialogFont()).Size(272, 181));
        // A fixed size, no maximise button.
        EXPECT_EQ(box->minimumSize(), box->size());
        EXPECT_EQ(box->maximumSize(), box->size());
        EXPECT_FALSE(box->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(box->windowFlags() & Qt::WindowMinimizeButtonHint);
        auto* text = Find<QPlainTextEdit>(box, "id1095");
        ASSERT_NE(text, nullptr);
        // The dialog font; the continuation lines' ten blanks are as wide as "查看功能：".
        EXPECT_EQ(QFontInfo(text->font()).family(), QFontInfo(DialogFont()).family());
        const QFontMetrics metrics(text->font());
        EXPECT_EQ(metrics.horizontalAdvance(QString(10, QLatin1Char(' '))),
                  metrics.horizontalAdvance(QStringLiteral("查看功能：")));
        EXPECT_FALSE(text->isReadOnly());
        EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral(
            "软件名称：Vantle\n软件版本：1.0.0.5\n\n识别类型：32位PE文件;64位PE文件;超小畸形PE文件.\n\n"
            "查看功能：文件基本信息;文件结构解析;\n          DOS头;文件头;可选头;目录表;区段表;\n"
            "          导入表;调试信息表;绑定导入表等.\n\n计算功能：[时间戳/日历时间]转换;[VA/RVA/RAW]转换.\n")));
        // Return typed into the editable text control must still end the box.
        QTest::keyClick(text, Qt::Key_Return);
    });
    frame->Action(57664)->trigger();  // returns when the box has ended
    EXPECT_TRUE(seen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Description keeps CRLF line ends, while the control shows only "\n", as the text check above
    // shows.
    EXPECT_TRUE(CAboutDlg::Description().endsWith(QStringLiteral("\r\n")));
}

TEST_F(MainFrameTest, WindowAndAboutBoxShowTheApplicationIcon) {
    // Without an icon of its own, a window shows the toolkit's generic one.
    const QIcon icon = frame->windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    // Each of seven square sizes, from 16 to 256 pixels, must be available.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size << " px";
    // Our picture, as the window manager gets it.
    const QImage shown = icon.pixmap(QSize(48, 48)).toImage();
    // The resource picture is converted to the shown image's format before comparing, so a
    // difference in format alone does not fail the test.
    EXPECT_EQ(shown, QImage(QStringLiteral(":/icons/vantle-48.png")).convertToFormat(shown.format()));
    CAboutDlg box(frame);
    // The about box must offer the same available sizes as the main window.
    EXPECT_EQ(box.windowIcon().availableSizes(), sizes);
}

// The ten kinds given fake factories. Find is among them so the reload test can show that it is
// left out.
constexpr DialogKind kAllKinds[] = {DialogKind::DosHeader,    DialogKind::FileHeader,     DialogKind::OptionalHeader,
                                    DialogKind::DataDirectory, DialogKind::SectionTable,  DialogKind::ImportTable,
                                    DialogKind::DebugDirectory, DialogKind::BoundImport,  DialogKind::Resources,
                                    DialogKind::Find};

// A tool window for the slot tests: counts how often it was made and reloaded.
struct FakeToolWindows {
    // Kinds in the order the frame called a factory's create function.
    std::vector<DialogKind> made;
    // Kinds in the order a factory's reload function was called.
    std::vector<DialogKind> reloaded;

    // Returns a factory whose create function records the kind and makes a plain QDialog with the
    // frame as parent, and whose reload function only records the kind. Both lambdas capture this,
    // so they record into this object each time the frame calls them.
    ToolWindowFactory For(DialogKind kind) {
        return {[this, kind](CMainFrame* owner) {
                    made.push_back(kind);
                    return new QDialog(owner);
                },
                [this, kind](QDialog*) { reloaded.push_back(kind); }};
    }
};

TEST_F(MainFrameTest, SingleInstanceWindowOpensOnceAndReloadsInOrder) {
    FakeToolWindows fakes;
    for (DialogKind kind : kAllKinds) frame->SetToolWindow(kind, fakes.For(kind));
    // Replacing the factory leaves the DOS header command enabled.
    EXPECT_TRUE(frame->Action(32771)->isEnabled());

    frame->Action(32771)->trigger();
    QDialog* first = frame->Slot(DialogKind::DosHeader).dialog;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(frame->Slot(DialogKind::DosHeader).open);
    // A second trigger reuses the first dialog, so the create function has run only once.
    frame->Action(32771)->trigger();
    EXPECT_EQ(frame->Slot(DialogKind::DosHeader).dialog, first);
    EXPECT_EQ(fakes.made.size(), 1u);

    // Open in another order than the reload order; the find dialog is never reloaded.
    for (int id : {32790, 32786, 32777, 32793, 32772, 32785, 32775, 32781, 32776}) frame->Action(id)->trigger();
    // Clearing here means only the reloads done by RefreshOpenDialogs are counted.
    fakes.reloaded.clear();
    frame->View()->RefreshOpenDialogs();
    // The reload order is the fixed kind order, not the order the windows were opened above, and
    // Find is absent.
    EXPECT_EQ(fakes.reloaded,
              (std::vector<DialogKind>{DialogKind::DosHeader, DialogKind::FileHeader, DialogKind::OptionalHeader,
                                       DialogKind::DataDirectory, DialogKind::SectionTable, DialogKind::ImportTable,
                                       DialogKind::DebugDirectory, DialogKind::BoundImport, DialogKind::Resources}));

    // A window that has ended (its flag cleared) is neither reloaded nor focused again.
    frame->Slot(DialogKind::FileHeader).open = false;
    // Two ways of ending are covered: FileHeader only has its open flag cleared, while ImportTable
    // has its dialog deleted. Neither is reloaded, and triggering either command again makes a new
    // window, so made lists both in trigger order.
    delete frame->Slot(DialogKind::ImportTable).dialog;
    fakes.reloaded.clear();
    frame->View()->RefreshOpenDialogs();
    EXPECT_EQ(std::count(fakes.reloaded.begin(), fakes.reloaded.end(), DialogKind::FileHeader), 0);
    EXPECT_EQ(std::count(fakes.reloaded.begin(), fakes.reloaded.end(), DialogKind::ImportTable), 0);
    fakes.made.clear();
    frame->Action(32772)->trigger();
    frame->Action(32781)->trigger();
    EXPECT_EQ(fakes.made, (std::vector<DialogKind>{DialogKind::FileHeader, DialogKind::ImportTable}));
}

// Find gets a fake factory, yet triggering the command still moves the front page from 130 to 132.
// The page switch therefore comes from the command, not from the find dialog.
TEST_F(MainFrameTest, FindCommandBringsTheStructurePageToTheFront) {
    FakeToolWindows fakes;
    frame->SetToolWindow(DialogKind::Find, fakes.For(DialogKind::Find));
    auto* tabs = Find<PageTabCtrl>(frame, "id1091");
    ASSERT_EQ(tabs->FrontTemplateId(), 130);
    frame->Action(32786)->trigger();
    EXPECT_EQ(tabs->FrontTemplateId(), 132);
    EXPECT_EQ(fakes.made, std::vector<DialogKind>{DialogKind::Find});
}

// Each converter command calls its factory again and passes the command id, so one factory shape
// serves all three commands. The earlier window stays visible, while LastAddressConverter follows
// only the newest one.
TEST_F(MainFrameTest, ConvertersOpenANewWindowEveryTime) {
    std::vector<int> commands;
    for (int id : {32773, 32774, 32780}) {
        frame->SetConverter(id, {[&commands](CMainFrame* owner, int command) {
                                commands.push_back(command);
                                return new QDialog(owner);
                            }});
    }
    frame->Action(32780)->trigger();
    QDialog* first = frame->LastAddressConverter();
    frame->Action(32780)->trigger();
    EXPECT_NE(frame->LastAddressConverter(), first);
    EXPECT_TRUE(first->isVisible());
    frame->Action(32773)->trigger();
    frame->Action(32774)->trigger();
    EXPECT_EQ(commands, (std::vector<int>{32780, 32780, 32773, 32774}));
    EXPECT_NE(frame->LastTimeStampConverter(), nullptr);
}

// Fills a control with kMaxPages pages, ids 200 to 215, sixteen in all; the first page added
// becomes the front one. A seventeenth page is refused and is not recorded.
TEST(PageTabCtrlTest, AddSelectAndRefuse) {
    PageTabCtrl tabs;
    std::vector<PageDialog*> pages;
    for (int id = 200; id < 200 + PageTabCtrl::kMaxPages; ++id) {
        auto* page = new PageDialog(id);
        EXPECT_TRUE(tabs.AddPage(QStringLiteral("p%1").arg(id), page, id));
        pages.push_back(page);
    }
    EXPECT_EQ(tabs.PageCount(), 16);
    EXPECT_EQ(tabs.FrontTemplateId(), 200);
    PageDialog extra(300);
    EXPECT_FALSE(tabs.AddPage(QStringLiteral("full"), &extra, 300));
    EXPECT_FALSE(tabs.HasPage(300));

    // A second control checks the other refusals: a repeated template id and a null page.
    // Selecting an unknown id fails. On the full control, selecting 207 brings pages[7] to the
    // front, since the ids start at 200.
    PageTabCtrl few;
    PageDialog* a = new PageDialog(130);
    PageDialog duplicate(130);
    EXPECT_TRUE(few.AddPage(QStringLiteral("a"), a, 130));
    EXPECT_FALSE(few.AddPage(QStringLiteral("again"), &duplicate, 130));
    EXPECT_FALSE(few.AddPage(QStringLiteral("none"), nullptr, 131));
    EXPECT_TRUE(few.HasPage(130));
    EXPECT_FALSE(few.SelectPage(999));
    EXPECT_TRUE(tabs.SelectPage(207));
    EXPECT_EQ(tabs.FrontTemplateId(), 207);
    EXPECT_EQ(tabs.currentWidget(), pages[7]);
}

}  // namespace
}  // namespace vantle::test

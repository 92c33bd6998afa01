/*
 * Drives the four loader viewer windows of the main window against two generated sample images.
 * The 64-bit image is opened from the command line and the 32-bit one later, as File > Open does.
 * Each test opens a window through the frame's tool-window slot. It then compares the window's
 * lists, labels and fields with what the core functions compute directly from the same file, so
 * window and core must agree row for row. Opening the second file checks that an already open
 * window reloads in place instead of being replaced.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/image/ImageFile.h"
#include "core/loader/LoadConfig.h"
#include "core/loader/Mitigations.h"
#include "core/loader/RelocationRows.h"
#include "core/loader/TlsDirectory.h"
#include "core/report/StructureReport.h"
#include "gui/app/CVantleView.h"
#include "gui/app/ShellGlobals.h"
#include "gui/editors/CFieldListDlg.h"
#include "gui/platform/Clipboard.h"
#include "gui/platform/DialogUnits.h"
#include "gui/platform/FieldEdit.h"
#include "gui/platform/Fonts.h"
#include "gui/platform/ReportList.h"
#include "gui/platform/WindowPlacement.h"
#include "gui/viewers/CMitigationsDlg.h"
#include "gui/viewers/CRelocationDlg.h"
#include "GuiTestSupport.h"
#include "support/LoaderImage.h"
#include "support/PeBuilder.h"

namespace vantle::test {
namespace {

// The core's views of the file `path`, as the program computes them after opening it.
struct Core {
    // The result of ImageFile::Open is dereferenced at once, so the path is expected to open. The
    // section list is collected once here and passed to every viewer function below, so each of
    // them sees the same sections.
    explicit Core(const std::string& path) : file(*ImageFile::Open(path)) { CollectSectionList(&file, sections); }
    // Each view is rebuilt on every call from the stored file and sections; Core caches nothing,
    // so a test may ask for views in any order.
    RelocationListing Relocations() const { return ListRelocations(ViewerFile::Over(file), sections); }
    TlsPage Tls() const { return TlsDirectoryViewer(ViewerFile::Over(file), sections); }
    LoadConfigPage Config() const { return LoadConfigViewer(ViewerFile::Over(file), sections); }
    MitigationRows Features() const { return ListMitigations(ViewerFile::Over(file), sections); }
    ImageFile file;
    SectionList sections;
};

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// Every row of a list as the clipboard's "复制整个表" text would hold it.
QString ListText(const ReportList* list) { return Utf8(list->Rows().TableText()); }

// Clicks the centre of column 1 of `row` inside the viewport, as a user picks a row. It then
// settles, so the selection's handlers have filled any dependent list before the test reads it.
void ClickRow(ReportList* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(row, 1)).center());
    Settle();
}

class LoaderWindowsTest : public MainWindowTest {
protected:
    // Both samples are written before Start, so the 64-bit one is on the command line and already
    // loaded when Start returns. The 32-bit one stays on disk for the tests that switch files.
    void SetUp() override {
        pe32_ = std::make_unique<TempFile>(LoaderSample(false).Bytes(), "app.exe");
        pe64_ = std::make_unique<TempFile>(LoaderSample(true).Bytes(), "app64.dll");
        Start({"vantle", pe64_->Path()});
    }

    std::unique_ptr<TempFile> pe32_;
    std::unique_ptr<TempFile> pe64_;
};

// Runs one set of checks for each of the four commands. The action must be enabled, and triggering
// it must fill the kind's slot with a modeless dialog that has the expected object name, title and
// list. The button id1 must start disabled.
TEST_F(LoaderWindowsTest, CommandsOpenEachWindowOnce) {
    struct Case {
        int command;
        DialogKind kind;
        const char* name;
        const char* title;
        const char* list;
        const char* prompt;
    };
    const Case cases[] = {
        {32796, DialogKind::Relocations, "dlg150", "[ Base Relocation Table (重定位表) ]", "id1510",
         "编辑 重定位表.\nBase Relocation Table (重定位表)"},
        {32797, DialogKind::TlsDirectory, "dlg151", "[ TLS Directory (TLS 表) ]", "id1512",
         "编辑 TLS 表.\nTLS Directory (TLS 表)"},
        {32798, DialogKind::LoadConfig, "dlg152", "[ Load Configuration (加载配置) ]", "id1513",
         "编辑 加载配置.\nLoad Configuration (加载配置)"},
        {32799, DialogKind::Mitigations, "dlg156", "[ 安全特性 ]", "id1514", "查看 安全特性.\n安全特性"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAction* action = frame->Action(c.command);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        // The expected prompt holds the status tip, a newline, then the tool tip, so a mismatch in
        // either part fails this one check.
        EXPECT_EQ(action->statusTip() + "\n" + action->toolTip(), QString::fromUtf8(c.prompt));
        action->trigger();
        Settle();
        QDialog* dialog = frame->Slot(c.kind).dialog;
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), c.name);
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_FALSE(dialog->isModal());
        EXPECT_NE(Find<ReportList>(dialog, c.list), nullptr);
        EXPECT_FALSE(Find<QPushButton>(dialog, "id1")->isEnabled());

        // A second command only moves the focus: the same window, not reloaded.
        Find<QLabel>(dialog, "id1075")->setText(QStringLiteral("unchanged"));
        action->trigger();
        Settle();
        EXPECT_EQ(frame->Slot(c.kind).dialog, dialog);
        EXPECT_EQ(Find<QLabel>(dialog, "id1075")->text(), QStringLiteral("unchanged"));
        // Refresh reads the file again.
        QTest::mouseClick(Find<QPushButton>(dialog, "id3"), Qt::LeftButton);
        Settle();
        EXPECT_NE(Find<QLabel>(dialog, "id1075")->text(), QStringLiteral("unchanged"));

        // Escape ends the dialog. The slot must then both clear its open flag and read a null
        // dialog, so the next case starts with no window left over.
        QTest::keyClick(dialog, Qt::Key_Escape);
        Settle();
        EXPECT_FALSE(frame->Slot(c.kind).open);
        EXPECT_EQ(frame->Slot(c.kind).dialog, nullptr);
    }
}

// The status label's counts come from the 64-bit sample: two blocks holding four entries in all.
// The entry list stays empty until a block is picked.
TEST_F(LoaderWindowsTest, RelocationWindowListsTheEntriesOfThePickedBlock) {
    auto* dialog = Open<CRelocationDlg>(DialogKind::Relocations);
    ASSERT_NE(dialog, nullptr);
    const Core core(pe64_->Path());
    const RelocationListing expected = core.Relocations();
    ReportList* blocks = Find<ReportList>(dialog, "id1510");
    ReportList* entries = Find<ReportList>(dialog, "id1511");
    EXPECT_EQ(Find<QLabel>(dialog, "id1075")->text(), QStringLiteral("[重定位块]数目：2  [重定位项]数目：4"));
    EXPECT_EQ(ListText(blocks), Utf8(expected.blocks.TableText()));
    EXPECT_EQ(entries->model()->rowCount(), 0);

    // Picking block 1 highlights it and fills the entry list with ListRelocationEntries(expected,
    // 1); its first entry's type reads DIR64.
    ClickRow(blocks, 1);
    EXPECT_EQ(blocks->HighlightedRow(), 1);
    EXPECT_EQ(ListText(entries), Utf8(ListRelocationEntries(expected, 1).TableText()));
    EXPECT_EQ(entries->model()->data(entries->model()->index(0, 0)).toString(), QStringLiteral("DIR64"));
    // CopyTable copies the whole list, not only the selected row 1, so the clipboard must equal
    // the full table text.
    entries->selectRow(1);
    entries->CopyTable();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Utf8(ListRelocationEntries(expected, 1).TableText()));

    // Another file reloads the window: the entry list empties until a block is picked.
    OpenFile(pe32_->Path());
    EXPECT_EQ(ListText(blocks), Utf8(Core(pe32_->Path()).Relocations().blocks.TableText()));
    EXPECT_EQ(entries->model()->rowCount(), 0);
    // Block 0 of the 32-bit sample starts with a HIGHLOW entry, which shows the list now reads the
    // newly opened file.
    ClickRow(blocks, 0);
    EXPECT_EQ(entries->model()->data(entries->model()->index(0, 0)).toString(), QStringLiteral("HIGHLOW"));
}

TEST_F(LoaderWindowsTest, TlsWindowShowsTheFieldsInTheLayoutOfEachImage) {
    auto* dialog = Open<CFieldListDlg>(DialogKind::TlsDirectory);
    ASSERT_NE(dialog, nullptr);
    TlsPage expected = Core(pe64_->Path()).Tls();
    // Every field the core reports must exist under its id and show the same text; the streamed id
    // names the failing field.
    for (const EditorField& field : expected.fields) {
        FieldEdit* edit = dialog->Field(field.id);
        ASSERT_NE(edit, nullptr) << field.id;
        EXPECT_EQ(edit->text(), Utf8(field.text)) << field.id;
    }
    // In the 64-bit image field 1003 shows sixteen hex digits; after the switch to PE32 below, the
    // same field shows eight and its maxLength drops to 8.
    EXPECT_EQ(dialog->Field(1003)->text(), QStringLiteral("0000000140001140"));
    EXPECT_EQ(dialog->Field(1500)->text(), QStringLiteral("(未指定)"));
    EXPECT_TRUE(dialog->Field(1500)->isReadOnly());
    EXPECT_EQ(ListText(dialog->List()), Utf8(expected.callbacks.TableText()));
    EXPECT_EQ(dialog->StatusLine()->text(), QStringLiteral("[TLS回调]数目：1"));

    // A PE32 image: four-byte fields, their limits and labels follow.
    OpenFile(pe32_->Path());
    EXPECT_EQ(dialog->Field(1003)->text(), QStringLiteral("00401140"));
    EXPECT_EQ(dialog->Field(1003)->maxLength(), 8);
    EXPECT_EQ(ListText(dialog->List()), QStringLiteral("00401500  00001500  00000900  [.data] [1/2]\r\n"));

    // Without a file every field empties and the list with them.
    Shell().CurrentFilePath = "";
    // With the shell's current path cleared, LoadFields is called directly to take the no-file
    // branch without going through the menu.
    dialog->LoadFields();
    EXPECT_EQ(dialog->Field(1003)->text(), QString());
    EXPECT_EQ(dialog->List()->model()->rowCount(), 0);
}

TEST_F(LoaderWindowsTest, LoadConfigWindowShowsOnlyTheFieldsItsSizeCovers) {
    auto* dialog = Open<CFieldListDlg>(DialogKind::LoadConfig);
    ASSERT_NE(dialog, nullptr);
    const LoadConfigPage expected = Core(pe64_->Path()).Config();
    // Size 0x94 covers the fields up to GuardFlags (row 24).
    EXPECT_EQ(dialog->Field(1000)->text(), QStringLiteral("00000094"));
    EXPECT_EQ(dialog->Field(1017)->text(), QStringLiteral("0000000140001800"));
    EXPECT_FALSE(dialog->Field(1024)->isHidden());
    EXPECT_TRUE(dialog->Field(1025)->isHidden());
    EXPECT_TRUE(dialog->Field(1052)->isHidden());
    EXPECT_EQ(dialog->Field(1501)->text(), QStringLiteral("(无)"));
    EXPECT_TRUE(dialog->Field(1502)->isHidden());
    EXPECT_EQ(dialog->StatusLine()->text(), Utf8(expected.status));

    // The PE32 sample declares size 0x5C, and its addresses are shown with eight digits instead of
    // sixteen.
    OpenFile(pe32_->Path());
    EXPECT_EQ(dialog->Field(1000)->text(), QStringLiteral("0000005C"));
    EXPECT_EQ(dialog->Field(1017)->text(), QStringLiteral("00401800"));
}

// The 64-bit sample gives 11 feature rows. After the switch, the list must match the core's rows
// for the PE32 file, and its high-entropy ASLR row must read 不适用.
TEST_F(LoaderWindowsTest, SecurityFeaturesWindow) {
    auto* dialog = Open<CMitigationsDlg>(DialogKind::Mitigations);
    ASSERT_NE(dialog, nullptr);
    const MitigationRows expected = Core(pe64_->Path()).Features();
    EXPECT_EQ(ListText(dialog->Features()), Utf8(expected.TableText()));
    EXPECT_EQ(Find<QLabel>(dialog, "id1075")->text(), QStringLiteral("[安全特性]数目：11"));
    OpenFile(pe32_->Path());
    EXPECT_EQ(ListText(dialog->Features()), Utf8(Core(pe32_->Path()).Features().TableText()));
    EXPECT_TRUE(ListText(dialog->Features()).contains(QStringLiteral("高熵 ASLR  不适用")));
}

// Opens the data directory editor through its slot, then checks three of its "…" buttons with
// ClickTwiceOpensOneWindow. Each click opens its viewer's slot once, a second click reuses that
// window, and the editor stays open throughout.
TEST_F(LoaderWindowsTest, DataDirectoryButtonsOpenTheWindowsThroughTheirSlots) {
    frame->OpenToolWindow(DialogKind::DataDirectory);
    Settle();
    QDialog* editor = frame->Slot(DialogKind::DataDirectory).dialog;
    ASSERT_NE(editor, nullptr);
    const std::pair<const char*, DialogKind> buttons[] = {
        {"id1106", DialogKind::Relocations}, {"id1110", DialogKind::TlsDirectory}, {"id1111", DialogKind::LoadConfig}};
    for (const auto& [id, kind] : buttons) ClickTwiceOpensOneWindow(editor, id, kind);
}

}  // namespace
}  // namespace vantle::test

/*
 * Checks the section table, import table, bound import and resource viewers as the main window
 * opens them, comparing their lists with listings the core computes for the same file. The fixture
 * writes a PE32 program and a PE32+ library to temporary files, starts the window on the program,
 * and puts a known text on the clipboard so that a copy which did nothing can be told apart. Core
 * reopens a file to build the expected descriptor, thunk and bound listings. The frame keeps one
 * slot per viewer kind, holding the dialog and an open flag. A repeated command reuses the live
 * dialog, and closing the dialog clears the slot.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "core/image/ImageFile.h"
#include "core/report/StructureReport.h"
#include "core/viewers/BoundImportRows.h"
#include "core/viewers/ImportRows.h"
#include "core/viewers/SectionTableRows.h"
#include "gui/app/CVantleView.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/Clipboard.h"
#include "gui/platform/DialogUnits.h"
#include "gui/platform/Fonts.h"
#include "gui/platform/ReportList.h"
#include "gui/platform/WindowPlacement.h"
#include "gui/viewers/CBoundImportDlg.h"
#include "gui/viewers/CImportTableDlg.h"
#include "gui/viewers/CSectionTableDlg.h"
#include "gui/viewers/CResourceDlg.h"
#include "GuiTestSupport.h"
#include "ListTestSupport.h"
#include "support/ImportImage.h"
#include "support/PeBuilder.h"

namespace vantle::test {
namespace {

// A PE32 program importing from three DLLs (the third without a lookup table), bound against
// two of them, the first of which forwards to NTDLL.
std::vector<uint8_t> Program() {
    PeBuilder pe = PeBuilder::Pe32();
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020});
    // KERNEL32's nameless entry imports by ordinal 0x10, which the thunk list shows as 0010h 16d.
    // The other entries pair a name with a hint, such as MessageBoxA with 0x01BD.
    std::vector<ImportedDll> dlls = {
        {"KERNEL32.dll", {{"GetProcAddress", 0x01A2}, {"", 0, 0x10}, {"ExitProcess", 0x0120}}},
        {"USER32.dll", {{"MessageBoxA", 0x01BD}}},
        {"GDI32.dll", {{"TextOutA", 0x0150}, {"BitBlt", 0x0012}}},
    };
    // GDI32 gets no Original First Thunk array, so the import viewer loads with First Thunk
    // chosen, and its Original First Thunk view of GDI32 is empty.
    dlls[2].withOriginalFirstThunk = false;
    AddImportSection(pe, dlls, 0x2000, 0x600);
    pe.AddSection({".data", 0x200, 0x3000, 0x200, 0x800, 0xC0000040});
    pe.Resize(0xA00);
    // KERNEL32's bound record carries one forwarder, NTDLL.DLL, and USER32's carries none, so the
    // bound viewer shows one forwarder row and zero forwarder rows for them.
    AddBoundImports(pe, {{"KERNEL32.dll", 0x48025287, {{"NTDLL.DLL", 0x4802A12C}}}, {"USER32.dll", 0x4802A11B, {}}}, 0x300);
    return pe.Bytes();
}

// A PE32+ DLL importing from one DLL whose every descriptor has both arrays.
std::vector<uint8_t> Library64() {
    // A .text section plus the section from AddImportSection gives two sections, which the section
    // viewer counts after this file is opened.
    PeBuilder pe = PeBuilder::Pe64();
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020});
    AddImportSection(pe, {{"msvcrt.dll", {{"malloc", 0x291}, {"free", 0x153}}}}, 0x2000, 0x600);
    pe.Resize(0x800);
    return pe.Bytes();
}

// The core's texts for the file `path`, as the program computes them after opening it.
struct Core {
    // The opened image is dereferenced directly, so the file must open. The section list is filled
    // once and then used by each listing method.
    explicit Core(const std::string& path) : file(*ImageFile::Open(path)) { CollectSectionList(&file, sections); }
    ImportDescriptorListing Imports() const { return ListImportDescriptors(ViewerFile::Over(file), sections); }
    // Recomputes the descriptor listing to find the descriptor at the given row, then lists the
    // chosen thunk array of that descriptor.
    ThunkListing Thunks(size_t row, ThunkArray array) const {
        return ListThunks(ViewerFile::Over(file), sections, Imports().rows.Row(row), array);
    }
    BoundImportListing Bound() const { return ListBoundImports(ViewerFile::Over(file), sections); }
    ImageFile file;
    SectionList sections;
};

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

class ViewersTest : public MainWindowTest {
protected:
    // Each TempFile keeps its file on disk while it lives; one test resets program_ to make the
    // file disappear before a refresh.
    void SetUp() override {
        program_ = std::make_unique<TempFile>(Program(), "program.exe");
        library_ = std::make_unique<TempFile>(Library64(), "library.dll");
        Start({"vantle", program_->Path()});
        // Copies that are expected to do nothing are recognised by this text staying on the
        // clipboard.
        CopyTextToClipboard("before");
    }

    std::unique_ptr<TempFile> program_;
    std::unique_ptr<TempFile> library_;
};

// For each viewer command, the test checks the dialog in the frame's slot. It must be non-modal,
// sized from its template in dialog units, with gridded whole-row lists and three buttons of which
// Save is shown but disabled. Then it checks that a repeated command reuses the window and that
// Escape or close clears the slot.
TEST_F(ViewersTest, CommandsOpenEachViewerOnceAtItsTemplateSize) {
    struct Case {
        int command;
        DialogKind kind;
        const char* name;
        const char* title;
        QSize units;
        std::vector<const char*> lists;
    };
    const Case cases[] = {
        {32777, DialogKind::SectionTable, "dlg141", "[ Section Table (区段表) ]", {373, 135}, {"id1092"}},
        {32781, DialogKind::ImportTable, "dlg143", "[ Import Descriptor (导入表) ]", {441, 259}, {"id1093", "id1094"}},
        {32790, DialogKind::BoundImport, "dlg147", "[ Bound Import Descriptor (绑定导入表) ]", {441, 237},
         {"id1160", "id1161"}},
        {32793, DialogKind::Resources, "dlg153", "[ Resource Directory (资源) ]", {460, 280}, {}},
    };
    // Converts template sizes from dialog units to pixels using the dialog font's metrics.
    const DialogUnits units(DialogFont());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAction* action = frame->Action(c.command);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        Settle();
        QDialog* dialog = frame->Slot(c.kind).dialog;
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(frame->Slot(c.kind).open);
        EXPECT_EQ(dialog->objectName(), c.name);
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_FALSE(dialog->isModal());
        // FitToScreen may shrink the template size, so the expected size goes through the same
        // function.
        EXPECT_EQ(dialog->size(), FitToScreen(dialog, units.Size(c.units.width(), c.units.height())));
        for (const char* list : c.lists) {
            auto* view = Find<ReportList>(dialog, list);
            ASSERT_NE(view, nullptr);
            EXPECT_TRUE(view->showGrid());
            EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
        }
        auto* save = Find<QPushButton>(dialog, "id1");
        ASSERT_NE(save, nullptr);
        EXPECT_TRUE(save->isVisible());
        EXPECT_FALSE(save->isEnabled());
        EXPECT_EQ(save->text(), QStringLiteral("保存(&S)"));
        EXPECT_EQ(Find<QPushButton>(dialog, "id3")->text(), QStringLiteral("刷新(&R)"));
        EXPECT_EQ(Find<QPushButton>(dialog, "id2")->text(), QStringLiteral("取消(&C)"));

        // A second command only moves the focus: the same window, not reloaded.
        Find<QLabel>(dialog, "id1075")->setText(QStringLiteral("unchanged"));
        action->trigger();
        Settle();
        EXPECT_EQ(frame->Slot(c.kind).dialog, dialog);
        EXPECT_EQ(Find<QLabel>(dialog, "id1075")->text(), QStringLiteral("unchanged"));

        // Escape ends it and clears the slot; the next command makes a new window.
        QTest::keyClick(dialog, Qt::Key_Escape);
        Settle();
        EXPECT_FALSE(frame->Slot(c.kind).open);
        EXPECT_EQ(frame->Slot(c.kind).dialog, nullptr);
        action->trigger();
        Settle();
        EXPECT_NE(frame->Slot(c.kind).dialog, nullptr);
        // The label no longer reads unchanged, which shows that the window is a fresh dialog.
        EXPECT_NE(Find<QLabel>(frame->Slot(c.kind).dialog, "id1075")->text(), QStringLiteral("unchanged"));
        // The close box and Cancel end it the same way.
        frame->Slot(c.kind).dialog->close();
        Settle();
        EXPECT_FALSE(frame->Slot(c.kind).open);
    }
}

TEST_F(ViewersTest, SectionViewerListsTheRecordsAndCopies) {
    auto* dialog = Open<CSectionTableDlg>(DialogKind::SectionTable);
    ASSERT_NE(dialog, nullptr);
    ReportList* list = Find<ReportList>(dialog, "id1092");
    const SectionListing expected = ListSections(ViewerFile::Open(program_->Path()), Shell().Sections);
    // Program has three sections: .text, the import section and .data.
    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("数目：3"));
    ASSERT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral(".idata"));
    // Six columns, each 88 pixels wide, titled as in the core listing.
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(list->model()->headerData(c, Qt::Horizontal).toString(), Utf8(expected.rows.Columns()[size_t(c)].title));
        EXPECT_EQ(list->columnWidth(c), 88);
    }
    // -1 means that no row has been selected yet.
    EXPECT_EQ(list->SelectionMark(), -1);

    // Copy row before any row was selected leaves the clipboard as it was.
    list->CopyRow();
    EXPECT_EQ(Clipboard(), QStringLiteral("before"));
    // RightClick selects the row under the point, opens the context menu and presses C, which
    // picks Copy current row. The returned record names the menu and lists its items as
    // text#objectName.
    MenuSeen menu = RightClick(list, RowCentre(list, 2), Qt::Key_C);
    EXPECT_TRUE(menu.shown);
    EXPECT_EQ(menu.name, QStringLiteral("menu155"));
    EXPECT_EQ(menu.items, QStringList({QStringLiteral("复制当前行 (&C)#id32782"), QStringLiteral("复制整个表 (&A)#id32791")}));
    EXPECT_EQ(list->SelectionMark(), 2);
    EXPECT_EQ(Clipboard(), Utf8(expected.rows.RowText(2)));
    // A copied row joins its fields with two spaces and has no line ending, whereas the
    // whole-table copy ends every row with CR LF.
    EXPECT_EQ(Clipboard(), QStringLiteral(".data  00003000  00000200  00000800  00000200  C0000040"));
    RightClick(list, RowCentre(list, 0), Qt::Key_A);
    EXPECT_EQ(Clipboard(), Utf8(expected.rows.TableText()));
    EXPECT_TRUE(Clipboard().endsWith(QStringLiteral("C0000040\r\n")));

    // A right click on the blank area shows no menu.
    EXPECT_FALSE(RightClick(list, BlankArea(list)).shown);
}

TEST_F(ViewersTest, SectionViewerOfAFileThatCannotBeOpenedAndOfNoFile) {
    auto* dialog = Open<CSectionTableDlg>(DialogKind::SectionTable);
    ReportList* list = Find<ReportList>(dialog, "id1092");
    program_.reset();  // the file is gone
    // Refresh (id3) reloads from the missing file, so the list and the count drop to zero.
    Find<QPushButton>(dialog, "id3")->click();
    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("数目：0"));
    EXPECT_EQ(list->model()->rowCount(), 0);
    // The table copy of an empty list empties the clipboard.
    list->CopyTable();
    EXPECT_EQ(Clipboard(), QString());

    // With no current file, LoadSections shows a count of zero but keeps the rows of Shell's last
    // structure report.
    Shell().CurrentFilePath.clear();
    dialog->LoadSections();
    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("数目：0"));
    EXPECT_EQ(list->model()->rowCount(), 3);  // the records of the last report
}

TEST_F(ViewersTest, ImportViewerListsThunksOfThePickedDescriptor) {
    auto* dialog = Open<CImportTableDlg>(DialogKind::ImportTable);
    ASSERT_NE(dialog, nullptr);
    const Core core(program_->Path());
    ReportList* descriptors = Find<ReportList>(dialog, "id1093");
    ReportList* thunks = Find<ReportList>(dialog, "id1094");
    auto* oft = Find<QRadioButton>(dialog, "id1061");
    auto* ft = Find<QRadioButton>(dialog, "id1062");
    ASSERT_TRUE(descriptors && thunks && oft && ft);
    EXPECT_EQ(oft->text(), QStringLiteral("查看[Original First Thunk]索引"));
    EXPECT_EQ(ft->text(), QStringLiteral("查看[First Thunk]索引"));
    // Expected column widths in pixels, left to right.
    const int descriptorWidths[] = {105, 135, 105, 105, 90, 90};
    const int thunkWidths[] = {90, 90, 120, 90, 240};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(descriptors->columnWidth(c), descriptorWidths[c]);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(thunks->columnWidth(c), thunkWidths[c]);
    EXPECT_EQ(thunks->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("API Name"));

    // GDI32 has no lookup table: the load chooses First Thunk.
    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("[导入表]数目：3"));
    EXPECT_EQ(descriptors->model()->rowCount(), 3);
    // No descriptor is picked yet, so the thunk list is empty and HighlightedRow is -1.
    EXPECT_TRUE(ft->isChecked());
    EXPECT_FALSE(oft->isChecked());
    EXPECT_EQ(thunks->model()->rowCount(), 0);
    EXPECT_EQ(dialog->HighlightedRow, -1);

    // A click on the blank area before any row was chosen highlights nothing and lists nothing.
    Click(descriptors, BlankArea(descriptors));
    EXPECT_EQ(dialog->HighlightedRow, -1);
    EXPECT_EQ(thunks->model()->rowCount(), 0);
    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("[导入表]数目：3"));

    Click(descriptors, RowCentre(descriptors, 0));
    EXPECT_EQ(dialog->HighlightedRow, 0);
    EXPECT_EQ(descriptors->HighlightedRow(), 0);
    // Row 0 is KERNEL32, whose three thunks are a name, the ordinal 0x10 and another name.
    ThunkListing expected = core.Thunks(0, ThunkArray::FirstThunk);
    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("[导入表]数目：3  [Thunks]数目：3"));
    ASSERT_EQ(thunks->model()->rowCount(), 3);
    EXPECT_EQ(thunks->model()->index(0, 4).data().toString(), QStringLiteral("GetProcAddress"));
    EXPECT_EQ(thunks->model()->index(1, 4).data().toString(), QStringLiteral("函数序号:0010h 16d"));
    EXPECT_EQ(thunks->Rows().TableText(), expected.rows.TableText());

    // The picked descriptor stays highlighted while the focus is in the thunk list.
    thunks->setFocus();
    Click(thunks, RowCentre(thunks, 2));
    EXPECT_EQ(descriptors->HighlightedRow(), 0);
    // The pick is drawn through the model's background role with the active highlight brush, so it
    // shows even while the descriptor list lacks focus. Rows that are not picked carry no
    // background.
    EXPECT_EQ(descriptors->model()->index(0, 0).data(Qt::BackgroundRole).value<QBrush>(),
              QGuiApplication::palette().brush(QPalette::Active, QPalette::Highlight));
    EXPECT_FALSE(descriptors->model()->index(1, 0).data(Qt::BackgroundRole).isValid());

    // The keyboard moves the pick as the mouse does.
    descriptors->setFocus();
    // Down moves the current row and picks it as a click would; Settle lets the pick reach the
    // thunk list.
    QTest::keyClick(descriptors, Qt::Key_Down);
    Settle();
    EXPECT_EQ(dialog->HighlightedRow, 1);
    EXPECT_EQ(thunks->model()->index(0, 4).data().toString(), QStringLiteral("MessageBoxA"));
    QTest::keyClick(descriptors, Qt::Key_Down);
    Settle();
    EXPECT_EQ(dialog->HighlightedRow, 2);
    // Row 2 is GDI32, with two thunks.
    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("[导入表]数目：3  [Thunks]数目：2"));

    // The Original First Thunk view of a descriptor without one lists nothing.
    oft->click();
    Settle();
    EXPECT_EQ(thunks->model()->rowCount(), 0);
    // The status names the missing array in place of a thunk count.
    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("[导入表]数目：3  (*不存在[Original First Thunk]索引)"));
    // Clicking KERNEL32 while Original First Thunk is chosen lists its lookup table, which must
    // match the core's listing of that array.
    Click(descriptors, RowCentre(descriptors, 0));
    EXPECT_EQ(thunks->Rows().TableText(), core.Thunks(0, ThunkArray::OriginalFirstThunk).rows.TableText());

    // Refresh empties the thunk list and resets the status and the radio buttons; the new rows
    // carry no highlight, though the viewer remembers the row it highlighted last.
    Find<QPushButton>(dialog, "id3")->click();
    Settle();
    EXPECT_EQ(thunks->model()->rowCount(), 0);
    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("[导入表]数目：3"));
    EXPECT_TRUE(ft->isChecked());
    EXPECT_EQ(descriptors->SelectionMark(), -1);
    EXPECT_EQ(descriptors->HighlightedRow(), -1);
    EXPECT_EQ(dialog->HighlightedRow, 0);
    // Picking that row again by keyboard lists its thunks.
    descriptors->setFocus();
    // Home makes row 0 current, and the dialog lists its thunks again even though HighlightedRow
    // was already 0.
    QTest::keyClick(descriptors, Qt::Key_Home);
    Settle();
    EXPECT_EQ(descriptors->SelectionMark(), 0);
    EXPECT_EQ(thunks->model()->rowCount(), 3);
    EXPECT_EQ(descriptors->HighlightedRow(), 0);
}

TEST_F(ViewersTest, ImportViewerMenusCopyFromTheirOwnList) {
    auto* dialog = Open<CImportTableDlg>(DialogKind::ImportTable);
    const Core core(program_->Path());
    ReportList* descriptors = Find<ReportList>(dialog, "id1093");
    ReportList* thunks = Find<ReportList>(dialog, "id1094");

    // A right click on a descriptor picks it (its thunks are listed), then shows menu 156.
    MenuSeen seen = RightClick(descriptors, RowCentre(descriptors, 1), Qt::Key_C);
    EXPECT_EQ(seen.name, QStringLiteral("menu156"));
    EXPECT_EQ(seen.items, QStringList({QStringLiteral("复制当前行 (&C)#id32783"), QStringLiteral("复制整个表 (&A)#id32792")}));
    EXPECT_EQ(dialog->HighlightedRow, 1);
    // USER32 has one thunk.
    EXPECT_EQ(thunks->model()->rowCount(), 1);
    EXPECT_EQ(Clipboard(), Utf8(core.Imports().rows.RowText(1)));

    seen = RightClick(thunks, RowCentre(thunks, 0), Qt::Key_C);
    EXPECT_EQ(seen.name, QStringLiteral("menu157"));
    EXPECT_EQ(seen.items, QStringList({QStringLiteral("复制当前行 (&C)#id32784"), QStringLiteral("复制整个表 (&A)#id32793")}));
    EXPECT_EQ(Clipboard(), Utf8(core.Thunks(1, ThunkArray::FirstThunk).rows.RowText(0)));
    // The copied row ends with the hint 01BD and the name, matching the entry for MessageBoxA in
    // Program.
    EXPECT_TRUE(Clipboard().endsWith(QStringLiteral("  01BD  MessageBoxA")));

    RightClick(descriptors, RowCentre(descriptors, 0), Qt::Key_A);
    EXPECT_EQ(Clipboard(), Utf8(core.Imports().rows.TableText()));
    // Three descriptor rows, each ending in CR LF.
    EXPECT_EQ(Clipboard().count(QStringLiteral("\r\n")), 3);

    // A right click on the blank area of the descriptor list re-selects (the mark stays) but
    // shows no menu.
    CopyTextToClipboard("kept");
    EXPECT_FALSE(RightClick(descriptors, BlankArea(descriptors), Qt::Key_C).shown);
    EXPECT_EQ(Clipboard(), QStringLiteral("kept"));
    // The pick stays on row 0, from the right click just before.
    EXPECT_EQ(dialog->HighlightedRow, 0);
}

// Both lists share the widths 100, 80, 135, 130 and 185. The descriptor list shows the core's
// bound listing, and picking a descriptor lists its forwarders.
TEST_F(ViewersTest, BoundImportViewerListsForwardersAndCopies) {
    auto* dialog = Open<CBoundImportDlg>(DialogKind::BoundImport);
    ASSERT_NE(dialog, nullptr);
    const Core core(program_->Path());
    ReportList* descriptors = Find<ReportList>(dialog, "id1160");
    ReportList* forwarders = Find<ReportList>(dialog, "id1161");
    ASSERT_TRUE(descriptors && forwarders);
    const int widths[] = {100, 80, 135, 130, 185};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(descriptors->columnWidth(c), widths[c]);
        EXPECT_EQ(forwarders->columnWidth(c), widths[c]);
    }
    EXPECT_EQ(descriptors->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("NumberOfModuleForwarderRefs"));
    EXPECT_EQ(forwarders->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Reserved(保留)"));

    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("[绑定导入表]数目：2"));
    EXPECT_EQ(descriptors->Rows().TableText(), core.Bound().rows.TableText());
    EXPECT_EQ(descriptors->model()->index(0, 2).data().toString(), QStringLiteral("2008.04.14 02:35:51"));

    Click(descriptors, RowCentre(descriptors, 0));
    // KERNEL32 has one forwarder.
    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("[绑定导入表]数目：2  [Module Forwarders]数目：1"));
    ASSERT_EQ(forwarders->model()->rowCount(), 1);
    EXPECT_EQ(forwarders->model()->index(0, 0).data().toString(), QStringLiteral("NTDLL.DLL"));
    Click(descriptors, RowCentre(descriptors, 1));
    // USER32 has none, so the forwarder count shows 0.
    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("[绑定导入表]数目：2  [Module Forwarders]数目：0"));
    EXPECT_EQ(forwarders->model()->rowCount(), 0);

    // Command 32783 of this viewer copies from its own descriptor list.
    MenuSeen seen = RightClick(descriptors, RowCentre(descriptors, 0), Qt::Key_C);
    // A right click on a bound descriptor shows menu 148, whose Copy current row copies the core's
    // bound row 0.
    EXPECT_EQ(seen.name, QStringLiteral("menu148"));
    EXPECT_EQ(seen.items, QStringList({QStringLiteral("复制当前行 (&C)#id32783"), QStringLiteral("复制整个表 (&A)#id32792")}));
    EXPECT_EQ(Clipboard(), Utf8(core.Bound().rows.RowText(0)));
    // The forwarder list's own menu is menu 149. With one row, its whole-table copy is that row
    // followed by CR LF.
    seen = RightClick(forwarders, RowCentre(forwarders, 0), Qt::Key_A);
    EXPECT_EQ(seen.name, QStringLiteral("menu149"));
    EXPECT_EQ(Clipboard(), QStringLiteral("NTDLL.DLL  4802A12C  2008.04.14 08:11:24  002D  0000h 0d\r\n"));

    // Refresh empties the forwarder list and drops its count from the status.
    Find<QPushButton>(dialog, "id3")->click();
    EXPECT_EQ(forwarders->model()->rowCount(), 0);
    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("[绑定导入表]数目：2"));
}

// Opening another file reloads every viewer that is open. The import viewer's thunk list is
// emptied and its radio buttons are reset, even though a descriptor had been picked.
TEST_F(ViewersTest, OpeningAnotherFileReloadsEveryOpenViewer) {
    auto* sections = Open<CSectionTableDlg>(DialogKind::SectionTable);
    auto* imports = Open<CImportTableDlg>(DialogKind::ImportTable);
    auto* bound = Open<CBoundImportDlg>(DialogKind::BoundImport);
    Click(imports->Descriptors(), RowCentre(imports->Descriptors(), 0));
    ASSERT_GT(imports->Thunks()->model()->rowCount(), 0);

    OpenFile(library_->Path());
    // Library64 has two sections, with the import section again at row 1.
    EXPECT_EQ(sections->ShownStatus(), QStringLiteral("数目：2"));
    EXPECT_EQ(sections->List()->model()->index(1, 0).data().toString(), QStringLiteral(".idata"));
    EXPECT_EQ(imports->ShownStatus(), QStringLiteral("[导入表]数目：1"));
    EXPECT_EQ(imports->Thunks()->model()->rowCount(), 0);
    // Every descriptor of the library has both arrays, so the load chooses Original First Thunk
    // (id1061).
    EXPECT_TRUE(Find<QRadioButton>(imports, "id1061")->isChecked());
    EXPECT_EQ(bound->ShownStatus(), QStringLiteral("[绑定导入表]数目：0"));
    EXPECT_EQ(bound->Descriptors()->model()->rowCount(), 0);

    // A PE32+ thunk list steps by 8 and shows sixteen-digit values.
    Click(imports->Descriptors(), RowCentre(imports->Descriptors(), 0));
    ReportList* thunks = imports->Thunks();
    ASSERT_EQ(thunks->model()->rowCount(), 2);
    const QString first = thunks->model()->index(0, 0).data().toString();
    const QString second = thunks->model()->index(1, 0).data().toString();
    // PE32+ thunks are eight bytes each, so the hexadecimal values in column 0 step by 8.
    EXPECT_EQ(second.toUInt(nullptr, 16) - first.toUInt(nullptr, 16), 8u);
    // Thunk values show all sixteen digits of a 64-bit value.
    EXPECT_EQ(thunks->model()->index(0, 2).data().toString().size(), 16);
    EXPECT_EQ(thunks->model()->index(1, 4).data().toString(), QStringLiteral("free"));

    // A file that is not a PE image empties them.
    TempFile text(std::string_view("just text"), "notes.txt");
    OpenFile(text.Path());
    // A file that is not a PE image leaves every list empty with a zero count.
    EXPECT_EQ(imports->ShownStatus(), QStringLiteral("[导入表]数目：0"));
    EXPECT_EQ(imports->Descriptors()->model()->rowCount(), 0);
    EXPECT_EQ(sections->ShownStatus(), QStringLiteral("数目：0"));
    EXPECT_EQ(sections->List()->model()->rowCount(), 0);
}

// The data directory editor's buttons 1102 and 1112 open these viewers through their slots.
TEST_F(ViewersTest, DataDirectoryEditorButtonsOpenTheViewers) {
    // Command 32776 opens the data directory editor into its slot.
    frame->Action(32776)->trigger();
    Settle();
    QDialog* editor = frame->Slot(DialogKind::DataDirectory).dialog;
    ASSERT_NE(editor, nullptr);
    struct Case {
        const char* button;
        DialogKind kind;
        const char* status;
    };
    for (const Case& c : {Case{"id1102", DialogKind::ImportTable, "[导入表]数目：3"},
                          Case{"id1112", DialogKind::BoundImport, "[绑定导入表]数目：2"},
                          Case{"id1103", DialogKind::Resources, "[资源]数目：0"}}) {
        SCOPED_TRACE(c.button);
        auto* button = Find<QPushButton>(editor, c.button);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
        // The cast to ViewerDialog gives access to ShownStatus, whichever viewer kind the slot
        // holds.
        auto* viewer = qobject_cast<ViewerDialog*>(frame->Slot(c.kind).dialog.data());
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->ShownStatus(), QString::fromUtf8(c.status));
        // The menu command finds the same window.
        frame->Action(CommandOf(c.kind))->trigger();
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
        EXPECT_EQ(frame->Slot(c.kind).dialog, viewer);
    }
}

}  // namespace
}  // namespace vantle::test

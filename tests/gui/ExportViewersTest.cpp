/*
 * Tests the export directory and delay-import tool windows of the main window. Each test starts
 * the program on a DLL built in memory. It then opens a viewer through its menu command, the data
 * directory editor or another opened file, and compares what the viewer shows and copies with
 * fixed texts. The fixture writes the image to a temporary file, passes its path as the only
 * argument to Start, and puts "before" on the clipboard, so a copy that did nothing can be told
 * apart. Open triggers a tool window and settles the event loop before reading the dialog back
 * from the frame's slot. OpenFile does the same for a file, with the file chooser replaced.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/image/ImageFile.h"
#include "core/report/StructureReport.h"
#include "core/viewers/DelayImportRows.h"
#include "core/viewers/ExportRows.h"
#include "gui/app/CVantleView.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/Clipboard.h"
#include "gui/platform/DialogUnits.h"
#include "gui/platform/FieldEdit.h"
#include "gui/platform/Fonts.h"
#include "gui/platform/ReportList.h"
#include "gui/platform/WindowPlacement.h"
#include "gui/viewers/CDelayImportDlg.h"
#include "gui/viewers/CExportDirectoryDlg.h"
#include "EditorSupport.h"
#include "GuiTestSupport.h"
#include "ListTestSupport.h"
#include "support/ExportImage.h"
#include "support/PeBuilder.h"

namespace vantle::test {
namespace {

// A PE32 DLL with the sample exports at RVA 0x2000 and the sample's delay-load imports at 0x3000.
std::vector<uint8_t> Library() {
    // The delay-import section is added after the export image. The thunk rows below expect RVA
    // 0x3060 at file offset 0x860, which matches the section at RVA 0x3000 with its data at file
    // offset 0x800.
    PeBuilder pe = SampleExportImage(false);
    // USER32.dll gets one import by name with hint 0x0215 and one by ordinal 0x10, so its thunk
    // list has two rows. OLDDLL.dll carries the trailing true, which the test later sees as the
    // descriptor shown with "(VA)".
    AddDelayImportSection(pe,
                          {{"USER32.dll", {{"MessageBoxA", 0x0215, 0}, {"", 0, 0x10}}, 0},
                           {"OLDDLL.dll", {{"OldFunction", 7, 0}}, 0, true}},
                          0x3000, 0x800);
    return pe.Bytes();
}

class ExportViewersTest : public MainWindowTest {
protected:
    void SetUp() override {
        // The TempFile lives in the fixture so the file stays on disk while the program has it
        // open.
        library_ = std::make_unique<TempFile>(Library(), "library.dll");
        Start({"vantle", library_->Path()});
        // Later expectations rely on this seed: a copy that runs replaces it, and a menu that
        // never shows leaves it.
        CopyTextToClipboard("before");
    }

    template <class Dialog>
    Dialog* Open(DialogKind kind) {
        frame->OpenToolWindow(kind);
        Settle();
        // qobject_cast yields null if the slot holds no dialog or one of another class, and
        // callers assert against null.
        return qobject_cast<Dialog*>(frame->Slot(kind).dialog.data());
    }

    void OpenFile(const std::string& path) {
        // The chooser ignores its parent widget and always answers with path, so OpenFileFromMenu
        // opens that file without showing a real dialog.
        frame->View()->SetFileChooser([path](QWidget*) { return QString::fromStdString(path); });
        frame->View()->OpenFileFromMenu();
        Settle();
    }

    std::unique_ptr<TempFile> library_;
};

TEST_F(ExportViewersTest, CommandsOpenEachViewerOnce) {
    struct Case {
        int command;
        DialogKind kind;
        const char* name;
        const char* title;
        QSize units;
    };
    // Each case pairs a menu command with the slot it fills, the expected object name and title,
    // and the dialog size in dialog units.
    const Case cases[] = {
        {32791, DialogKind::ExportDirectory, "dlg148", "[ Export Directory (导出表) ]", {441, 262}},
        {32792, DialogKind::DelayImport, "dlg149", "[ Delay Import Descriptor (延迟导入表) ]", {441, 259}},
    };
    const DialogUnits units(DialogFont());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAction* action = frame->Action(c.command);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        Settle();
        QDialog* dialog = frame->Slot(c.kind).dialog;
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), c.name);
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_FALSE(dialog->isModal());
        // The expected size is the dialog-unit size converted with the dialog font and then passed
        // through FitToScreen, so the check still holds on a small screen.
        EXPECT_EQ(dialog->size(), FitToScreen(dialog, units.Size(c.units.width(), c.units.height())));
        EXPECT_FALSE(Find<QPushButton>(dialog, "id1")->isEnabled());
        // A second command only moves the focus.
        Find<QLabel>(dialog, "id1075")->setText(QStringLiteral("unchanged"));
        action->trigger();
        Settle();
        EXPECT_EQ(frame->Slot(c.kind).dialog, dialog);
        EXPECT_EQ(Find<QLabel>(dialog, "id1075")->text(), QStringLiteral("unchanged"));
        // Escape closes the dialog, and the slot then reports it as not open.
        QTest::keyClick(dialog, Qt::Key_Escape);
        Settle();
        EXPECT_FALSE(frame->Slot(c.kind).open);
    }
}

TEST_F(ExportViewersTest, ExportViewerShowsTheDirectoryAndTheExports) {
    auto* dialog = Open<CExportDirectoryDlg>(DialogKind::ExportDirectory);
    ASSERT_NE(dialog, nullptr);
    // Five exports but four names: the row with ordinal 7 has no name and shows "-" in both name
    // columns.
    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("[导出表]数目：5  [名称]数目：4"));
    struct Field {
        int id;
        const char* text;
    };
    for (Field f : {Field{1000, "00000000"}, Field{1001, "5F3A1C2B"}, Field{1002, "0001"}, Field{1004, "00002050"},
                    Field{1005, "00000005"}, Field{1010, "00002048"}, Field{1200, "sample.dll"}}) {
        FieldEdit* edit = dialog->Field(f.id);
        ASSERT_NE(edit, nullptr) << f.id;
        EXPECT_EQ(edit->objectName(), QStringLiteral("id%1").arg(f.id));
        EXPECT_EQ(edit->text(), QString::fromUtf8(f.text)) << f.id;
        EXPECT_TRUE(edit->isReadOnly());
    }
    ReportList* list = Find<ReportList>(dialog, "id1201");
    ASSERT_NE(list, nullptr);
    const char* titles[] = {"序号", "RVA", "文件偏移", "名称序号", "函数名", "转发"};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(list->model()->headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(titles[c]));
    ASSERT_EQ(list->model()->rowCount(), 5);
    // Row 3 is forwarded. Row 4 (ordinal 14) has "-" for RVA and offset and a marker in the
    // forward column instead of a target.
    EXPECT_EQ(list->model()->index(3, 5).data().toString(), QStringLiteral("NTDLL.RtlAllocateHeap"));
    EXPECT_EQ(list->model()->index(4, 5).data().toString(), QStringLiteral("(*序号越界)"));

    // The row menu copies a row and the whole table as the core gives them.
    MenuSeen seen = RightClick(list, RowCentre(list, 1), Qt::Key_C);
    EXPECT_EQ(seen.name, QStringLiteral("menu155"));
    EXPECT_EQ(seen.items, QStringList({QStringLiteral("复制当前行 (&C)#id32782"), QStringLiteral("复制整个表 (&A)#id32791")}));
    EXPECT_EQ(Clipboard(), QStringLiteral("0005h 5d  00001010  00000410  1  AlphaAlias  "));
    RightClick(list, RowCentre(list, 0), Qt::Key_A);
    EXPECT_EQ(Clipboard(), QStringLiteral("0005h 5d  00001010  00000410  0  Alpha  \r\n"
                                          "0005h 5d  00001010  00000410  1  AlphaAlias  \r\n"
                                          "0007h 7d  00001020  00000420  -  -  \r\n"
                                          "0008h 8d  0000207B  0000067B  2  HeapAlloc  NTDLL.RtlAllocateHeap\r\n"
                                          "000Eh 14d  -  -  3  Zeta  (*序号越界)\r\n"));
    CopyTextToClipboard("kept");
    // A right-click below the rows shows no menu, so the clipboard keeps the text set just before.
    EXPECT_FALSE(RightClick(list, BlankArea(list), Qt::Key_C).shown);
    EXPECT_EQ(Clipboard(), QStringLiteral("kept"));

    // The converter's "…" shows the stamp; Cancel leaves the field as it was.
    bool shown = false;
    // The handler is registered before the click because dlg137 is modal and would otherwise block
    // the test. It presses id2 inside the converter.
    WhenModalShows(QStringLiteral("dlg137"), [&](QDialog* d) {
        shown = true;
        QTest::mouseClick(Find<QPushButton>(d, "id2"), Qt::LeftButton);
    });
    QTest::mouseClick(Find<QPushButton>(dialog, "id1082"), Qt::LeftButton);
    Settle();
    EXPECT_TRUE(shown);
    // After Cancel, field 1001 still holds the stamp it showed before.
    EXPECT_EQ(dialog->Field(1001)->text(), QStringLiteral("5F3A1C2B"));
}

TEST_F(ExportViewersTest, DelayImportViewerListsThePickedNameTable) {
    auto* dialog = Open<CDelayImportDlg>(DialogKind::DelayImport);
    ASSERT_NE(dialog, nullptr);
    ReportList* descriptors = Find<ReportList>(dialog, "id1210");
    ReportList* thunks = Find<ReportList>(dialog, "id1211");
    ASSERT_TRUE(descriptors && thunks);
    // The status counts only descriptors until a descriptor row is picked.
    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("[延迟导入表]数目：2"));
    ASSERT_EQ(descriptors->model()->rowCount(), 2);
    EXPECT_EQ(descriptors->model()->index(1, 0).data().toString(), QStringLiteral("OLDDLL.dll"));
    EXPECT_EQ(thunks->model()->rowCount(), 0);

    // Picking USER32.dll fills the thunk list. The second thunk value 80000010 has its top bit
    // set, so it shows no hint and reads as ordinal 0010h, 16 in decimal.
    Click(descriptors, RowCentre(descriptors, 0));
    EXPECT_EQ(dialog->HighlightedRow, 0);
    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("[延迟导入表]数目：2  [Thunks]数目：2"));
    EXPECT_EQ(thunks->Rows().TableText(), "00003060  00000860  00003098  0215  MessageBoxA\r\n"
                                          "00003064  00000864  80000010  -  函数序号:0010h 16d\r\n");
    // The old-form descriptor by keyboard: virtual addresses, said in the status.
    descriptors->setFocus();
    // The keyboard moves the pick to OLDDLL.dll, the descriptor built with true. Its single thunk
    // reads by name, and the status adds "(VA)".
    QTest::keyClick(descriptors, Qt::Key_Down);
    Settle();
    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("[延迟导入表]数目：2  [Thunks]数目：1  (VA)"));
    EXPECT_EQ(thunks->model()->index(0, 4).data().toString(), QStringLiteral("OldFunction"));

    // The right-click moves the highlight back to row 0 and copies that descriptor row.
    MenuSeen seen = RightClick(descriptors, RowCentre(descriptors, 0), Qt::Key_C);
    EXPECT_EQ(seen.name, QStringLiteral("menu156"));
    EXPECT_EQ(dialog->HighlightedRow, 0);
    EXPECT_EQ(Clipboard(), QStringLiteral("USER32.dll  00000001  000030B4  00003078  0000306C  00003060  00000000  "
                                          "00000000  00000000"));
    // The thunk list has its own menu name and command ids.
    seen = RightClick(thunks, RowCentre(thunks, 0), Qt::Key_C);
    EXPECT_EQ(seen.name, QStringLiteral("menu157"));
    EXPECT_EQ(seen.items, QStringList({QStringLiteral("复制当前行 (&C)#id32784"), QStringLiteral("复制整个表 (&A)#id32793")}));
    EXPECT_EQ(Clipboard(), QStringLiteral("00003060  00000860  00003098  0215  MessageBoxA"));

    // Refresh empties the lower list and resets the status.
    Find<QPushButton>(dialog, "id3")->click();
    Settle();
    EXPECT_EQ(thunks->model()->rowCount(), 0);
    EXPECT_EQ(dialog->ShownStatus(), QStringLiteral("[延迟导入表]数目：2"));
}

TEST_F(ExportViewersTest, DataDirectoryButtonsAndAnotherFile) {
    // Command 32776 fills the DataDirectory slot, which the next lines use as the editor.
    frame->Action(32776)->trigger();
    Settle();
    QDialog* editor = frame->Slot(DialogKind::DataDirectory).dialog;
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(ClickTwiceOpensOneWindow(editor, "id1101", DialogKind::ExportDirectory), nullptr);
    ASSERT_NE(ClickTwiceOpensOneWindow(editor, "id1114", DialogKind::DelayImport), nullptr);
    auto* exports = qobject_cast<CExportDirectoryDlg*>(frame->Slot(DialogKind::ExportDirectory).dialog.data());
    auto* delay = qobject_cast<CDelayImportDlg*>(frame->Slot(DialogKind::DelayImport).dialog.data());
    ASSERT_TRUE(exports && delay);
    // A descriptor is picked first, so the later file open is seen to clear the thunk list it
    // filled.
    Click(delay->Descriptors(), RowCentre(delay->Descriptors(), 0));
    ASSERT_EQ(delay->Thunks()->model()->rowCount(), 2);

    // Another file reloads both: a PE32+ image without exports, and with its delay imports.
    TempFile other(SampleDelayImage(true).Bytes(), "other.exe");
    // Opening another file reloads both open viewers in place. The export viewer shows zero counts
    // and an empty field 1004. The delay viewer lists the new file's descriptors, with no thunks
    // until one is picked.
    OpenFile(other.Path());
    EXPECT_EQ(exports->ShownStatus(), QStringLiteral("[导出表]数目：0  [名称]数目：0"));
    EXPECT_EQ(exports->Exports()->model()->rowCount(), 0);
    EXPECT_EQ(exports->Field(1004)->text(), QString());
    EXPECT_EQ(delay->ShownStatus(), QStringLiteral("[延迟导入表]数目：2"));
    EXPECT_EQ(delay->Thunks()->model()->rowCount(), 0);
    EXPECT_EQ(delay->Descriptors()->model()->index(1, 2).data().toString(), QStringLiteral("400030E7"));
}

}  // namespace
}  // namespace vantle::test

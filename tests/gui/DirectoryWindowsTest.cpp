/*
 * Drives the exception-directory and CLR-header viewer windows through their menu commands,
 * clicks, keys and row menus, and checks what they show against the core functions that build the
 * same listings and texts. Each test builds an image in memory, writes it to a temporary file and
 * opens it. The Core helper then reopens the same path on its own and recomputes every listing, so
 * the expected values never come from the window under test. SetUp starts the program on the
 * three-function image, so a window opened before any OpenFile call shows that file. The damaged
 * images check that each window shows the core's text, including its "(*" marks.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

#include "core/clr/ClrRows.h"
#include "core/exceptions/RuntimeFunctionRows.h"
#include "core/exceptions/UnwindInfo.h"
#include "core/image/AddressTranslator.h"
#include "core/image/ImageFile.h"
#include "core/image/ImageReader.h"
#include "core/report/StructureReport.h"
#include "gui/app/ShellGlobals.h"
#include "gui/platform/FieldEdit.h"
#include "gui/platform/ReportList.h"
#include "gui/viewers/CClrHeaderDlg.h"
#include "gui/viewers/CExceptionDirectoryDlg.h"
#include "GuiTestSupport.h"
#include "ListTestSupport.h"
#include "support/ClrImage.h"
#include "support/ExceptionImage.h"
#include "support/PeBuilder.h"

namespace vantle::test {
namespace {

// Builds a byte string from literal bytes so unwind records can be joined with Words by plain
// concatenation; an empty list gives an empty string.
std::string Bytes(std::initializer_list<uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// Three x64 functions: the first with a handler and pushes, an allocation and a frame register,
// the second chained to the first, the third with a small allocation.
PeBuilder FunctionsImage() {
    // The first record's header and codes take 16 bytes and its handler word brings the second
    // record to offset 0x14. The second record's 4 header bytes and three words bring the third to
    // offset 0x24. These are the same steps as the unwind addresses 0x2000, 0x2014 and 0x2024 in
    // the function table below.
    const std::string xdata = Bytes({0x09, 0x0A, 5, 0x35,         // version 1, EHANDLER; RBP, offset 3 * 16
                                     0x0A, 0x03,                   // SET_FPREG
                                     0x06, 0x01, 0x40, 0x00,       // ALLOC_LARGE 0x40 * 8
                                     0x02, 0x50, 0x01, 0x30,       // PUSH_NONVOL RBP, RBX
                                     0x00, 0x00}) +                // padding to an even count
                              Words({0x1040}) +                    // the handler
                              Bytes({0x21, 0x00, 0x00, 0x00}) + Words({0x1000, 0x1030, 0x2000}) +  // chained
                              Bytes({0x01, 0x04, 0x01, 0x00, 0x04, 0x62});                       // ALLOC_SMALL 56
    // Each triple is a function's start, end and unwind address. The chained record repeats the
    // first triple, so row 1 shows a chain back to function 0.
    return ExceptionImage(0x8664, {{0x1000, 0x1030, 0x2000}, {0x1030, 0x1040, 0x2014}, {0x1050, 0x1060, 0x2024}}, xdata);
}

// The core's views of a file, as the program computes them after opening it.
struct Core {
    // file is declared before sections, so it is already open when the body fills sections from
    // it; every listing below is computed from these two members alone.
    explicit Core(const std::string& path) : file(*ImageFile::Open(path)) { CollectSectionList(&file, sections); }
    RuntimeFunctionListing Functions() const { return ListRuntimeFunctions(ViewerFile::Over(file), sections); }
    // Recomputes the whole function listing on each call and passes its rows with the wanted
    // index, so row must be below the listing's row count.
    std::string Unwind(size_t row) const {
        const AddressTranslator translator(sections, file);
        return UnwindInfoText(file, translator, GetMachine(file), Functions().rows, row);
    }
    ClrListing Clr() const { return ReadClr(ViewerFile::Over(file), sections); }
    ImageFile file;
    SectionList sections;
};

// Converts core text to a QString so it compares directly with what a widget holds.
QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// What a text pane shows of a core text: "\n" line ends, none after the last line.
QString Pane(const std::string& text) {
    // A core text ending in a newline would not equal the pane's text, so exactly one trailing
    // newline is removed; any earlier ones stay.
    QString shown = Shown(text);
    if (shown.endsWith(QLatin1Char('\n'))) shown.chop(1);
    return shown;
}

// The label id1075 is the status line of both viewers; the tests read counts and error marks from
// it.
QString Status(QDialog* dialog) { return Find<QLabel>(dialog, "id1075")->text(); }

class DirectoryWindowsTest : public MainWindowTest {
protected:
    void SetUp() override {
        // Both images are written before Start so their paths exist; only the functions image is
        // passed on the command line, and the assembly is opened later by the tests that need it.
        functions_ = std::make_unique<TempFile>(FunctionsImage().Bytes(), "unwind.dll");
        assembly_ = std::make_unique<TempFile>(ManyTypesAssembly(12).Bytes(), "bench.dll");
        Start({"vantle", functions_->Path()});
    }

    std::unique_ptr<TempFile> functions_;
    std::unique_ptr<TempFile> assembly_;
};

TEST_F(DirectoryWindowsTest, CommandsOpenEachWindowOnce) {
    struct Case {
        int command;
        DialogKind kind;
        const char* name;
        const char* title;
        const char* prompt;
    };
    // Each case pairs a menu command with the slot, object name, caption and prompt its window
    // must have.
    const Case cases[] = {
        {32800, DialogKind::ExceptionDirectory, "dlg157", "[ Exception Directory (异常表) ]",
         "编辑 异常表.\nException Directory (异常表)"},
        {32801, DialogKind::ClrHeader, "dlg158", "[ .NET CLR Header (COM 描述符) ]",
         "编辑 COM 描述符.\n.NET CLR Header (COM 描述符)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAction* action = frame->Action(c.command);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        // The status tip and the tool tip joined by a newline must give back the whole prompt
        // string.
        EXPECT_EQ(action->statusTip() + "\n" + action->toolTip(), QString::fromUtf8(c.prompt));
        action->trigger();
        Settle();
        QDialog* dialog = frame->Slot(c.kind).dialog;
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), c.name);
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_FALSE(dialog->isModal());
        // The viewers edit nothing, so their save button id1 stays disabled.
        EXPECT_FALSE(Find<QPushButton>(dialog, "id1")->isEnabled());

        // A second command only moves the focus; refresh reads the file again.
        Find<QLabel>(dialog, "id1075")->setText(QStringLiteral("unchanged"));
        // The status was overwritten just before, so finding it unchanged after this trigger
        // proves the second command reloaded nothing.
        action->trigger();
        Settle();
        EXPECT_EQ(frame->Slot(c.kind).dialog, dialog);
        EXPECT_EQ(Status(dialog), QStringLiteral("unchanged"));
        // Refresh rereads the file and rewrites the status, replacing the marker text.
        QTest::mouseClick(Find<QPushButton>(dialog, "id3"), Qt::LeftButton);
        Settle();
        EXPECT_NE(Status(dialog), QStringLiteral("unchanged"));

        QTest::keyClick(dialog, Qt::Key_Escape);
        Settle();
        // Escape ends the window and clears its slot, so the slot holds no stale pointer.
        EXPECT_FALSE(frame->Slot(c.kind).open);
        EXPECT_EQ(frame->Slot(c.kind).dialog, nullptr);
    }
}

TEST_F(DirectoryWindowsTest, ExceptionWindowShowsThePickedFunctionsUnwindInformation) {
    // No OpenFile call comes first, so the window shows the functions image given at start.
    auto* dialog = Open<CExceptionDirectoryDlg>(DialogKind::ExceptionDirectory);
    ASSERT_NE(dialog, nullptr);
    const Core core(functions_->Path());
    ReportList* list = Find<ReportList>(dialog, "id1600");
    QPlainTextEdit* pane = Find<QPlainTextEdit>(dialog, "id1601");
    EXPECT_EQ(Status(dialog), QStringLiteral("[函数]数目：3"));
    EXPECT_EQ(Utf8(list->Rows().TableText()), Utf8(core.Functions().rows.TableText()));
    EXPECT_EQ(list->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("函数大小"));
    // The pane stays empty until a row is picked.
    EXPECT_TRUE(pane->toPlainText().isEmpty());

    // A pick shows the command's text of that function: the codes by name, the chain.
    Click(list, RowCentre(list, 1));
    // Row 1 is the chained function, so its text must carry both the large allocation and the
    // chain.
    EXPECT_EQ(list->HighlightedRow(), 1);
    EXPECT_EQ(pane->toPlainText(), Pane(core.Unwind(1)));
    EXPECT_TRUE(pane->toPlainText().contains(QStringLiteral("UWOP_ALLOC_LARGE"))) << pane->toPlainText().toStdString();
    EXPECT_TRUE(pane->toPlainText().contains(QStringLiteral("CHAININFO")));
    // The Down key moves the pick to row 2, and the pane follows the keyboard as it follows the
    // mouse.
    QTest::keyClick(list, Qt::Key_Down);
    Settle();
    EXPECT_EQ(pane->toPlainText(), Pane(core.Unwind(2)));

    // The row menu copies the picked row or the whole table.
    MenuSeen seen = RightClick(list, RowCentre(list, 0), Qt::Key_C);
    EXPECT_EQ(seen.name, QStringLiteral("menu156"));
    EXPECT_EQ(seen.items, QStringList({QStringLiteral("复制当前行 (&C)#id32783"), QStringLiteral("复制整个表 (&A)#id32792")}));
    // The row reads start 0x1000, end 0x1030 and unwind 0x2000, then the size 0x1030 - 0x1000 =
    // 0x30 and the section name.
    EXPECT_EQ(Clipboard(), QStringLiteral("00001000  00001030  00002000  00000030  .text"));
    EXPECT_EQ(pane->toPlainText(), Pane(core.Unwind(0)));
    RightClick(list, RowCentre(list, 2), Qt::Key_A);
    EXPECT_EQ(Clipboard(), Utf8(core.Functions().rows.TableText()));

    // Another file reloads the window: an ARM64 image brings its own columns, the pane empties.
    TempFile arm(ExceptionImage(0xAA64, {{0x1000, 0x00200019}, {0x1100, 0x2000}}, Words({0x00000008})).Bytes(), "arm.dll");
    // Opening another file reloads the already-open window in place; the same list and pane
    // pointers are reused.
    OpenFile(arm.Path());
    const Core armCore(arm.Path());
    EXPECT_EQ(Utf8(list->Rows().TableText()), Utf8(armCore.Functions().rows.TableText()));
    EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("UnwindData"));
    // After the reload the widths must follow the new listing's columns, not those of the first
    // image.
    for (int column = 0; column < list->model()->columnCount(); ++column)
        EXPECT_EQ(list->columnWidth(column), list->Rows().Columns()[static_cast<size_t>(column)].width) << column;
    EXPECT_TRUE(pane->toPlainText().isEmpty());
    Click(list, RowCentre(list, 0));
    EXPECT_EQ(pane->toPlainText(), Pane(armCore.Unwind(0)));

    // An image without an exception directory lists nothing.
    TempFile plain(PeBuilder::Pe64().Bytes(), "plain.dll");
    // The image built by Pe64 alone has no exception directory, so the list empties and the count
    // falls to zero.
    OpenFile(plain.Path());
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_EQ(Status(dialog), QStringLiteral("[函数]数目：0"));
}

TEST_F(DirectoryWindowsTest, ExceptionWindowShowsWhatAHostileTableHolds) {
    // Unwind information outside the file, a record whose codes run past its section, a chain
    // that loops, and a directory size that is not a whole number of entries.
    const std::string xdata = std::string(0x1F8, '\0') + Bytes({0x01, 0x04, 0x7F, 0x00});
    // The first function's unwind address 0x2000 holds this record, and its chain entry names that
    // same function and 0x2000 again, so following the chain returns to where it began.
    const std::string loop = Bytes({0x21, 0x00, 0x00, 0x00}) + Words({0x1000, 0x1010, 0x2000});
    // The loop prefix replaces the first loop.size() bytes of xdata, so the data keeps its length.
    // The directory size 3 * 12 + 7 = 43 is three 12-byte entries and 7 bytes left over.
    TempFile hostile(ExceptionImage(0x8664, {{0x1000, 0x1010, 0x2000}, {0x1010, 0x1020, 0x009F0000}, {0x1020, 0x1030, 0x21F8}},
                                    loop + xdata.substr(loop.size()), 3 * 12 + 7)
                         .Bytes(),
                     "hostile.dll");
    // The file is opened before the window, so the window's first load is already the damaged
    // image.
    OpenFile(hostile.Path());
    auto* dialog = Open<CExceptionDirectoryDlg>(DialogKind::ExceptionDirectory);
    ASSERT_NE(dialog, nullptr);
    const Core core(hostile.Path());
    // The status must equal the core's and carry a "(*" mark for the damage.
    EXPECT_EQ(Status(dialog), Utf8(core.Functions().status));
    EXPECT_TRUE(Status(dialog).contains(QStringLiteral("(*")));
    ReportList* list = Find<ReportList>(dialog, "id1600");
    QPlainTextEdit* pane = Find<QPlainTextEdit>(dialog, "id1601");
    // Each of the three rows holds one kind of damage, and each pane text must mark it.
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        Click(list, RowCentre(list, row));
        EXPECT_EQ(pane->toPlainText(), Pane(core.Unwind(static_cast<size_t>(row))));
        EXPECT_TRUE(pane->toPlainText().contains(QStringLiteral("(*"))) << pane->toPlainText().toStdString();
    }
}

TEST_F(DirectoryWindowsTest, ClrWindowShowsTheHeaderTheMetadataAndTheLists) {
    // The assembly replaces the functions image given at start before the window opens.
    OpenFile(assembly_->Path());
    auto* dialog = Open<CClrHeaderDlg>(DialogKind::ClrHeader);
    ASSERT_NE(dialog, nullptr);
    const ClrListing expected = Core(assembly_->Path()).Clr();
    ASSERT_FALSE(expected.header.empty());
    // Every header field the core lists must exist, match its text and be read-only.
    for (const EditorField& field : expected.header) {
        FieldEdit* edit = dialog->Field(field.id);
        ASSERT_NE(edit, nullptr) << field.id;
        EXPECT_EQ(edit->text(), Utf8(field.text)) << field.id;
        EXPECT_TRUE(edit->isReadOnly());
    }
    EXPECT_EQ(dialog->Field(kClrFirstFieldId)->text(), QStringLiteral("00000048"));
    EXPECT_EQ(dialog->FieldLabel(kClrFirstFieldId + 3)->text(), QStringLiteral("MetaData:"));
    EXPECT_EQ(dialog->FieldLabel(kClrFirstFieldId + 5)->text(), QStringLiteral("Flags:"));
    EXPECT_NE(dialog->findChild<QLabel*>(), nullptr);
    // The flags by name beside their field.
    bool named = false;
    // Passes if any label in the window reads exactly "(ILONLY)".
    for (QLabel* label : dialog->findChildren<QLabel*>()) named = named || label->text() == QStringLiteral("(ILONLY)");
    EXPECT_TRUE(named);

    QPlainTextEdit* pane = Find<QPlainTextEdit>(dialog, "id1602");
    // Only the text from detailsFrom on goes to the pane; the part before it is shown in the
    // header fields.
    EXPECT_EQ(pane->toPlainText(), Pane(expected.text.substr(expected.detailsFrom)));
    EXPECT_TRUE(pane->toPlainText().contains(QStringLiteral("Version: v4.0.30319")));
    EXPECT_TRUE(pane->toPlainText().contains(QStringLiteral("Name: bench")));
    EXPECT_EQ(Status(dialog), QStringLiteral("[AssemblyRef]数目：1  [TypeDef]数目：13"));

    ReportList* references = Find<ReportList>(dialog, "id1603");
    ReportList* types = Find<ReportList>(dialog, "id1604");
    EXPECT_EQ(Utf8(references->Rows().TableText()), Utf8(expected.references.TableText()));
    EXPECT_EQ(Utf8(types->Rows().TableText()), Utf8(expected.types.TableText()));
    // Each list has its own context menu and command ids: menu156 for references, menu157 for
    // types.
    MenuSeen seen = RightClick(references, RowCentre(references, 0), Qt::Key_C);
    EXPECT_EQ(seen.name, QStringLiteral("menu156"));
    EXPECT_EQ(Clipboard(), Utf8(expected.references.RowText(0)));
    EXPECT_TRUE(Clipboard().startsWith(QStringLiteral("mscorlib  4.0.0.0  ")));
    seen = RightClick(types, RowCentre(types, 3), Qt::Key_C);
    EXPECT_EQ(seen.name, QStringLiteral("menu157"));
    EXPECT_EQ(seen.items, QStringList({QStringLiteral("复制当前行 (&C)#id32784"), QStringLiteral("复制整个表 (&A)#id32793")}));
    EXPECT_EQ(Clipboard(), Utf8(expected.types.RowText(3)));
    RightClick(types, RowCentre(types, 0), Qt::Key_A);
    EXPECT_EQ(Clipboard(), Utf8(expected.types.TableText()));

    // Another file that is not an assembly: the window says so and empties.
    OpenFile(functions_->Path());
    EXPECT_EQ(Status(dialog), QStringLiteral("不是 .NET 程序集"));
    EXPECT_EQ(pane->toPlainText(), QStringLiteral("不是 .NET 程序集"));
    EXPECT_EQ(dialog->Field(kClrFirstFieldId)->text(), QString());
    EXPECT_EQ(references->model()->rowCount(), 0);
    EXPECT_EQ(types->model()->rowCount(), 0);
}

TEST_F(DirectoryWindowsTest, ClrWindowShowsWhatDamagedMetadataHolds) {
    std::vector<uint32_t> at;
    const std::string strings = StringHeap({"Lib"}, at);
    // Each case damages one part of the metadata.
    const struct {
        const char* what;
        PeBuilder pe;
    } cases[] = {
        {"metadata RVA outside the image", ClrImage(MetadataRoot("v4", {{"#Strings", strings}}), 1, 0x00900000)},
        {"version length past the data", ClrImage(MetadataRoot("v4.0.30319", {{"#Strings", strings}}, 0x7FFFFFF0))},
        {"stream count past the data", ClrImage(MetadataRoot("v4", {{"#Strings", strings}}, ~0u, 40))},
        {"row counts beyond the table stream",
         ClrImage(MetadataRoot("v4", {{"#~", TablesStream(0, {{0x02, 0xFFFFFFFF}}, "")}, {"#Strings", strings}}))},
    };
    auto* dialog = Open<CClrHeaderDlg>(DialogKind::ClrHeader);
    ASSERT_NE(dialog, nullptr);
    // One window is kept open while each case opens its file, so every case also exercises the
    // reload.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file(c.pe.Bytes(), "damaged.dll");
        OpenFile(file.Path());
        const ClrListing expected = Core(file.Path()).Clr();
        QPlainTextEdit* pane = Find<QPlainTextEdit>(dialog, "id1602");
        EXPECT_EQ(pane->toPlainText(), Pane(expected.text.substr(expected.detailsFrom)));
        EXPECT_TRUE(pane->toPlainText().contains(QStringLiteral("(*"))) << pane->toPlainText().toStdString();
        // The header fields still fill when the metadata they point to is damaged.
        EXPECT_EQ(dialog->Field(kClrFirstFieldId)->text(), QStringLiteral("00000048"));
        // The status joins the references status and the types status with two spaces.
        EXPECT_EQ(Status(dialog), Utf8(expected.referencesStatus + "  " + expected.typesStatus));
    }
}

TEST_F(DirectoryWindowsTest, DataDirectoryButtonsOpenTheWindows) {
    // The data-directory editor is opened directly through its slot, not through a menu command.
    frame->OpenToolWindow(DialogKind::DataDirectory);
    Settle();
    QDialog* editor = frame->Slot(DialogKind::DataDirectory).dialog;
    ASSERT_NE(editor, nullptr);
    // Each button of the editor is paired with the window kind it must open.
    const std::pair<const char*, DialogKind> buttons[] = {{"id1104", DialogKind::ExceptionDirectory},
                                                          {"id1115", DialogKind::ClrHeader}};
    for (const auto& [id, kind] : buttons) ClickTwiceOpensOneWindow(editor, id, kind);
}

}  // namespace
}  // namespace vantle::test

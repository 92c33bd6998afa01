/*
 * Opens each header editor through its menu command and checks its caption, field texts, lengths,
 * read-only states and side labels against the page the core builds for the current file. It then
 * covers reloading when another file opens, typing limits, refresh, a repeated command, the three
 * ways to end an editor and the data-directory editor's viewer buttons. CorePage rebuilds the
 * expected page from Shell().CurrentFilePath, so a check is only meaningful after the
 * OpenThroughMenu call that set that path. Image32 and Image64 give a 32-bit and a 64-bit image,
 * and plain text files stand for input that is not a PE image.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <vector>

#include "core/editors/DebugDirectoryEditor.h"
#include "core/editors/HeaderEditors.h"
#include "core/report/StructureReport.h"
#include "gui/app/ShellGlobals.h"
#include "gui/editors/CEditorDlg.h"
#include "gui/platform/DialogUnits.h"
#include "gui/platform/Fonts.h"
#include "gui/platform/WindowPlacement.h"
#include "EditorSupport.h"
#include "support/DebugImage.h"
#include "support/PeBuilder.h"

namespace vantle::test {
namespace {

struct EditorKind {
    DialogKind kind;
    int command;
    const char* name;       // the dialog's object name
    // The template's size in dialog units; the test turns it into pixels with the dialog font.
    QSize templateUnits;
};
// Tests index this table by position: 0 the DOS header, 1 the file header, 2 the optional header,
// 3 the data directory.
const EditorKind kEditors[] = {
    {DialogKind::DosHeader, 32771, "dlg133", {328, 303}},
    {DialogKind::FileHeader, 32772, "dlg134", {282, 135}},
    {DialogKind::OptionalHeader, 32775, "dlg138", {434, 245}},
    {DialogKind::DataDirectory, 32776, "dlg140", {226, 279}},
    {DialogKind::DebugDirectory, 32785, "dlg144", {230, 191}},
};

// The core's page of each editor for the file now open (the debug viewer's hint included).
DebugDirectoryPage CorePage(DialogKind kind) {
    std::optional<ImageFile> file;
    // With no current path the pointer below stays null, and each editor builds its empty page.
    if (!Shell().CurrentFilePath.empty()) file = ImageFile::Open(Shell().CurrentFilePath);
    const ImageFile* f = file ? &*file : nullptr;
    DebugDirectoryPage page;
    switch (kind) {
        // Assigning to the EditorPage base keeps one return type for all kinds; the debug-only
        // parts of page keep their defaults.
        case DialogKind::DosHeader: static_cast<EditorPage&>(page) = DosHeaderEditor(f); break;
        case DialogKind::FileHeader: static_cast<EditorPage&>(page) = FileHeaderEditor(f); break;
        case DialogKind::OptionalHeader: static_cast<EditorPage&>(page) = OptionalHeaderEditor(f); break;
        case DialogKind::DataDirectory: static_cast<EditorPage&>(page) = DataDirectoryEditor(f); break;
        // Every kind not listed, here the debug directory, takes the debug editor, which also
        // needs the section list.
        default: {
            SectionList sections;
            CollectSectionList(f, sections);
            page = DebugDirectoryEditor(f, sections);
        }
    }
    return page;
}

std::vector<uint8_t> Image32() {
    PeBuilder pe = PeBuilder::Pe32();
    pe.TimeDateStamp(0x5F3A1C2B).DataDirectory(1, 0x2000, 0x3C).EntryPoint(0x1234);
    // Resize(0x600) ends the file at 0x400 + 0x200, the end of the section's raw data.
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020}).Resize(0x600);
    return pe.Bytes();
}

std::vector<uint8_t> Image64() {
    // Two debug entries, so the viewer has to pick the CodeView one, which comes second.
    PeBuilder pe = DebugImage(true, {{13, "POGO"}, {2, CodeViewRecord("C:\\b\\x.pdb")}});
    pe.FileCharacteristics(0x2022).Nt64(0x60, 0x200000);
    return pe.Bytes();
}

class EditorsTest : public MainWindowTest {
protected:
    void SetUp() override { Start(); }

    // Returns null if the slot's window is not a CEditorDlg.
    CEditorDlg* Open(const EditorKind& e) {
        frame->Action(e.command)->trigger();
        Settle();
        return qobject_cast<CEditorDlg*>(frame->Slot(e.kind).dialog);
    }

    // Every field, label and caption of the open editor of `kind` is what the core says.
    void ExpectShowsCorePage(DialogKind kind) {
        auto* dialog = qobject_cast<CEditorDlg*>(frame->Slot(kind).dialog);
        ASSERT_NE(dialog, nullptr);
        DebugDirectoryPage page = CorePage(kind);
        EXPECT_EQ(dialog->windowTitle().toStdString(), page.caption);
        for (const EditorField& field : page.fields) {
            SCOPED_TRACE(field.id);
            EXPECT_EQ(FieldText(dialog, field.id).toStdString(), field.text);
            // An empty page is checked only for its texts; limits, read-only states and side
            // labels are checked only for a loaded page.
            if (!page.loaded) continue;
            FieldEdit* edit = dialog->Field(field.id);
            // A limit of zero or less means no limit, which the field shows as int's maximum
            // length.
            EXPECT_EQ(edit->maxLength(), field.limit > 0 ? field.limit : std::numeric_limits<int>::max());
            EXPECT_EQ(edit->isReadOnly(), field.readOnly);
            // A side label id of 0 means the field has no label beside it.
            if (field.rightLabelId != 0) {
                EXPECT_EQ(Find<QLabel>(dialog, QStringLiteral("id%1").arg(field.rightLabelId))->text().toStdString(),
                          field.rightLabel);
            }
        }
        if (kind == DialogKind::DebugDirectory) {
            EXPECT_EQ(Find<QLabel>(dialog, "id1010")->text().toStdString(), page.hint);
        }
    }
};

TEST_F(EditorsTest, EmptyBeforeAFileIsOpenWithSaveDisabled) {
    for (const EditorKind& e : kEditors) {
        SCOPED_TRACE(e.name);
        CEditorDlg* dialog = Open(e);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), e.name);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->isModal());
        EXPECT_EQ(dialog->parentWidget(), frame);
        // Before any file, every field of every editor is empty.
        for (FieldEdit* field : dialog->findChildren<FieldEdit*>()) EXPECT_EQ(field->text(), "") << field->objectName().toStdString();
        auto* save = Find<QPushButton>(dialog, "id1");
        EXPECT_TRUE(save->isVisible());
        EXPECT_FALSE(save->isEnabled());
        EXPECT_EQ(save->text(), "保存(&S)");
        EXPECT_EQ(Find<QPushButton>(dialog, "id3")->text(), "刷新(&R)");
        EXPECT_EQ(Find<QPushButton>(dialog, "id2")->text(), "取消(&C)");
        // The template's size, centred on the desktop.
        const DialogUnits units(DialogFont());
        // The expected size converts the template units with the dialog font and then fits the
        // result to the screen, as the window does.
        EXPECT_EQ(dialog->size(), FitToScreen(dialog, units.Size(e.templateUnits.width(), e.templateUnits.height())));
        ExpectShowsCorePage(e.kind);
    }
    EXPECT_EQ(frame->Slot(DialogKind::OptionalHeader).dialog->windowTitle(), "[ IMAGE_OPTIONAL_HEADER (可选映像头) ]");
    EXPECT_EQ(Find<QLabel>(frame->Slot(DialogKind::DebugDirectory).dialog, "id1010")->text(), "不存在调试信息!");
}

// Opening another file reloads every open editor at once; a file that is not a PE image empties
// them, and the optional header keeps the layout of the last image read.
TEST_F(EditorsTest, ShowTheOpenFileAndReloadWhenAnotherOpens) {
    TempFile a(Image32());
    TempFile b(Image64());
    TempFile text(std::string_view("MZ, but not a PE image"));
    OpenThroughMenu(frame, a.Path());
    for (const EditorKind& e : kEditors) Open(e);
    // The order 32-bit, 64-bit, not an image, then 32-bit again makes each reload change the
    // layout, and the last step checks that the 32-bit layout comes back.
    for (const std::string* path : {&a.Path(), &b.Path(), &text.Path(), &a.Path()}) {
        OpenThroughMenu(frame, *path);
        for (const EditorKind& e : kEditors) {
            SCOPED_TRACE(std::string(e.name) + " " + *path);
            ExpectShowsCorePage(e.kind);
        }
    }
    // The debug viewer found the CodeView entry among two.
    OpenThroughMenu(frame, b.Path());
    QWidget* debug = frame->Slot(DialogKind::DebugDirectory).dialog;
    // Type 2 is the CodeView entry's type as given to DebugImage, so the viewer shows the second
    // entry, not the first.
    EXPECT_EQ(FieldText(debug, 1004), "00000002");
    EXPECT_EQ(FieldText(debug, 1009), "C:\\b\\x.pdb");
    EXPECT_EQ(Find<QLabel>(debug, "id1010")->text(), "存在调试信息!");
}

TEST_F(EditorsTest, OptionalHeaderLayoutFollowsTheLastImage) {
    TempFile pe64(Image64());
    TempFile text(std::string_view("not an image"));
    // Opened before any file, so it shows the template's own layout.
    CEditorDlg* dialog = Open(kEditors[2]);
    // The template's layout before any reading: 32-bit labels, 8 characters, 1008 editable.
    EXPECT_EQ(Find<QLabel>(dialog, "id1075")->text(), "(04h)*");
    EXPECT_EQ(dialog->Field(1009)->maxLength(), 8);
    EXPECT_FALSE(dialog->Field(1008)->isReadOnly());

    OpenThroughMenu(frame, pe64.Path());
    EXPECT_EQ(dialog->windowTitle(), "[ IMAGE_OPTIONAL_HEADER64 (可选映像头) ]");
    EXPECT_EQ(FieldText(dialog, 1008), "无此项");
    EXPECT_EQ(FieldText(dialog, 1009), "0000000140000000");
    // The size passed to Nt64 as 0x200000 shows as sixteen digits in the 64-bit layout.
    EXPECT_EQ(FieldText(dialog, 1024), "0000000000200000");

    // Text that is not an image empties the fields, yet the labels and lengths keep the 64-bit
    // layout just read.
    OpenThroughMenu(frame, text.Path());
    EXPECT_EQ(dialog->windowTitle(), "[ IMAGE_OPTIONAL_HEADER (可选映像头) ]");
    EXPECT_EQ(FieldText(dialog, 1008), "");
    EXPECT_EQ(FieldText(dialog, 1009), "");
    EXPECT_TRUE(dialog->Field(1008)->isReadOnly());
    EXPECT_EQ(Find<QLabel>(dialog, "id1074")->text(), "(0h)");
    EXPECT_EQ(Find<QLabel>(dialog, "id1075")->text(), "(08h)*");
    EXPECT_EQ(Find<QLabel>(dialog, "id1079")->text(), "(08h)");
    for (int id : {1009, 1024, 1025, 1026, 1027}) EXPECT_EQ(dialog->Field(id)->maxLength(), 16) << id;
    // Sixteen characters can be typed where sixteen digits stand.
    dialog->Field(1009)->clear();
    // Eighteen characters are typed into a sixteen-character field: the last two are dropped and
    // the letters come out in capitals.
    QTest::keyClicks(dialog->Field(1009), "0123456789abcdef99");
    EXPECT_EQ(FieldText(dialog, 1009), "0123456789ABCDEF");
}

TEST_F(EditorsTest, TypingRefreshAndASecondCommand) {
    TempFile a(Image32());
    OpenThroughMenu(frame, a.Path());
    CEditorDlg* dialog = Open(kEditors[0]);
    FieldEdit* magic = dialog->Field(1000);
    EXPECT_TRUE(magic->alignment() & Qt::AlignRight);
    magic->clear();
    QTest::keyClicks(magic, "abcdef");  // capitals, at most four
    EXPECT_EQ(magic->text(), "ABCD");
    // The command again only gives the window the focus: nothing is read, the typed text stays.
    frame->Action(32771)->trigger();
    Settle();
    EXPECT_EQ(frame->Slot(DialogKind::DosHeader).dialog, dialog);
    EXPECT_EQ(magic->text(), "ABCD");
    // Refresh reads the file again.
    QTest::mouseClick(Find<QPushButton>(dialog, "id3"), Qt::LeftButton);
    // Refresh replaces the typed text with the value read from the file.
    EXPECT_EQ(magic->text(), "5A4D");
    QTest::keyClick(dialog->Field(1018), Qt::Key_Return);  // the disabled default button does nothing
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(EditorsTest, CancelEscapeAndCloseEndTheEditor) {
    // Cancel, Escape and close must each end the editor the same way.
    const std::vector<std::function<void(QDialog*)>> endings = {
        [](QDialog* d) { QTest::mouseClick(Find<QPushButton>(d, "id2"), Qt::LeftButton); },
        [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); },
        [](QDialog* d) { d->close(); },
    };
    for (const auto& end : endings) {
        // A QPointer turns null once the dialog is deleted, which shows the window was destroyed,
        // not just hidden.
        QPointer<QDialog> dialog = Open(kEditors[1]);
        ASSERT_TRUE(dialog);
        end(dialog);
        Settle();
        EXPECT_FALSE(frame->Slot(DialogKind::FileHeader).open);
        EXPECT_TRUE(dialog.isNull());
        // The next command makes a new window.
        EXPECT_NE(Open(kEditors[1]), nullptr);
        EXPECT_TRUE(frame->Slot(DialogKind::FileHeader).open);
        // Each pass ends with the editor closed, so the next pass again begins with no window.
        frame->Slot(DialogKind::FileHeader).dialog->close();
        Settle();
    }
}

// Buttons 1101, 1102, 1103, 1104, 1107, 1112, 1114 and 1115 open their viewers through the
// viewers' slots, each enabled while its viewer has a window (1106, 1110 and 1111 in
// LoaderWindowsTest); the other buttons are disabled.
TEST_F(EditorsTest, DataDirectoryButtonsOpenTheViewers) {
    CEditorDlg* editor = Open(kEditors[3]);
    for (int id : {1108, 1122, 1142})
        EXPECT_FALSE(Find<QPushButton>(editor, QStringLiteral("id%1").arg(id))->isEnabled()) << id;
    struct Viewer {
        int button;
        DialogKind kind;
    };
    for (const Viewer& v : {Viewer{1102, DialogKind::ImportTable}, Viewer{1107, DialogKind::DebugDirectory},
                            Viewer{1112, DialogKind::BoundImport}, Viewer{1101, DialogKind::ExportDirectory},
                            Viewer{1114, DialogKind::DelayImport}, Viewer{1103, DialogKind::Resources},
                            Viewer{1104, DialogKind::ExceptionDirectory}, Viewer{1115, DialogKind::ClrHeader}}) {
        auto* button = Find<QPushButton>(editor, QStringLiteral("id%1").arg(v.button));
        // Before the override, a button is enabled only if the real viewer registered a window
        // factory for its command.
        const ToolWindowEntry* registered = FindToolWindowEntry(CommandOf(v.kind));
        EXPECT_EQ(button->isEnabled(), registered != nullptr && registered->window.create) << v.button;
        // Whichever viewer registers later wires its button at once.
        int made = 0;
        // The replacement factory counts its calls, so two clicks can be shown to make one window.
        frame->SetToolWindow(v.kind, {[&made](CMainFrame* owner) {
                                          ++made;
                                          return new QDialog(owner);
                                      },
                                      {}});
        EXPECT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);  // open: only the focus
        EXPECT_EQ(made, 1) << v.button;
        EXPECT_TRUE(frame->Slot(v.kind).open);
        // Registering an empty entry removes the factory, and the button must turn disabled at
        // once.
        frame->SetToolWindow(v.kind, {});
        EXPECT_FALSE(button->isEnabled());
    }
    // Opening viewers from its buttons leaves the data-directory editor open.
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(EditorsTest, DebugButtonOpensTheRealViewerOnce) {
    TempFile b(Image64());
    OpenThroughMenu(frame, b.Path());
    CEditorDlg* editor = Open(kEditors[3]);
    // The real debug viewer is opened with the 64-bit image loaded, so it shows that file's
    // fields.
    QTest::mouseClick(Find<QPushButton>(editor, "id1107"), Qt::LeftButton);
    QPointer<QDialog> viewer = frame->Slot(DialogKind::DebugDirectory).dialog;
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->objectName(), "dlg144");
    EXPECT_EQ(FieldText(viewer, 1007), "00000504");
    QTest::mouseClick(Find<QPushButton>(editor, "id1107"), Qt::LeftButton);
    EXPECT_EQ(frame->Slot(DialogKind::DebugDirectory).dialog, viewer);
    // Counting the frame's children named dlg144 proves the second click made no second viewer.
    EXPECT_EQ(frame->findChildren<QDialog*>("dlg144").size(), 1);
}

}  // namespace
}  // namespace vantle::test

/*
 * Drives the address converter dialog through the main window. The dialog opens from a menu
 * action, takes a VA, RVA or file offset in its one editable field, and fills in the other
 * addresses, the section, eight bytes of data, and the image's base and alignments. The fixture
 * starts the application on a PE32 image written to a temporary file. Expected asks the core
 * Calculate with the shell's section list, so the dialog can be compared with the core's answer
 * for the same input. The tests cover switching inputs, the formula panel, several windows at
 * once, using a newly opened file only on the next calculation, and files that are gone or no
 * image.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "core/report/StructureReport.h"
#include "core/tools/AddressConvert.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/CVantleView.h"
#include "gui/app/ShellGlobals.h"
#include "gui/app/StructurePage.h"
#include "gui/tools/CAddressConverterDlg.h"
#include "GuiTestSupport.h"
#include "support/PeBuilder.h"

namespace vantle::test {
namespace {

// The text shown in every field that the typed address cannot reach.
constexpr const char kOut[] = "超出范围";

// Base 0x00400000, .text at RVA 0x1000 from offset 0x400, .data at RVA 0x3000 from 0x1C00.
std::vector<uint8_t> Example() {
    // With .text at RVA 0x1000 from offset 0x400, RVA 0x1234 maps to 0x1234 - 0x1000 + 0x400 =
    // 0x634.
    PeBuilder pe = PeBuilder::Pe32();
    pe.AddSection({".text", 0x1800, 0x1000, 0x1800, 0x400, 0x60000020});
    pe.AddSection({".data", 0x2000, 0x3000, 0x200, 0x1C00, 0xC0000040});
    pe.Resize(0x5000);
    // Each byte from 0x600 on holds the low byte of its own offset, so the eight bytes at 0x634
    // read 34 through 3B.
    for (uint32_t at = 0x600; at < 0x5000; ++at) pe.Set8(at, static_cast<uint8_t>(at));
    return pe.Bytes();
}

// Another image: PE32+, base 0x140000000, one section "CODE" at RVA 0x2000 from offset 0x200.
std::vector<uint8_t> Other() {
    PeBuilder pe = PeBuilder::Pe64();
    // A section alignment of 0x2000 is what reference field 1005 shows for this image.
    pe.SectionAlignment(0x2000);
    // CODE's raw data starts with CC C3, followed by zeros, which is what the data field shows
    // after a conversion into it.
    pe.AddSection({"CODE", 0x1000, 0x2000, 0x400, 0x200, 0x60000020}, "\xCC\xC3");
    pe.Resize(0x600);
    return pe.Bytes();
}

class AddressConverterTest : public MainWindowTest {
protected:
    void SetUp() override {
        // The application starts with the example as its command-line file, so the first report's
        // section list belongs to that image.
        Start({"vantle", example.Path()});
        ASSERT_EQ(Shell().CurrentFilePath, example.Path());
    }

    // A new converter, as the menu command opens it.
    CAddressConverterDlg* Open() {
        frame->Action(32780)->trigger();
        // The frame's last-opened converter is taken, which is the window this trigger just
        // created.
        auto* dialog = qobject_cast<CAddressConverterDlg*>(frame->LastAddressConverter());
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }

    // Controls are found by the object name "id" followed by their numeric id.
    static QLineEdit* Edit(QWidget* dialog, int id) { return Find<QLineEdit>(dialog, QStringLiteral("id%1").arg(id)); }
    static QPushButton* Button(QWidget* dialog, int id) {
        return Find<QPushButton>(dialog, QStringLiteral("id%1").arg(id));
    }
    // The eight fields from top to bottom: VA, RVA, RAW, section, data, base, both alignments.
    static std::vector<QString> Shown(QWidget* dialog) {
        std::vector<QString> texts;
        // The ids are listed in display order, not numeric order: data 1007 comes before base
        // 1004.
        for (int id : {1000, 1001, 1002, 1003, 1007, 1004, 1005, 1006}) texts.push_back(Edit(dialog, id)->text());
        return texts;
    }
    // What the core says for the same input, with the section list of the last report.
    static std::vector<QString> Expected(AddressKind kind, const std::string& input, const std::string& path) {
        std::optional<ImageFile> file = ImageFile::Open(path);
        // When the file cannot be opened, Calculate gets a null file.
        const AddressFields f = Calculate(kind, input, file ? &*file : nullptr, Shell().Sections);
        std::vector<QString> texts;
        // Each label entry holds a member pointer to one text of AddressFields. The comparison
        // with Shown holds only while this table lists the fields in the same order as Shown's
        // ids.
        for (const auto& field : kAddressFieldLabels) texts.push_back(QString::fromStdString(f.*field.text));
        return texts;
    }
    // Types `text` into the field with the keyboard and presses Enter.
    static void TypeAndEnter(QWidget* dialog, int id, const QString& text) {
        QLineEdit* edit = Edit(dialog, id);
        // Selecting first makes the typed text replace the field's old text instead of being added
        // to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    TempFile example{Example(), "example.exe"};
};

TEST_F(AddressConverterTest, FirstShowsRvaInputFoldedWithTheReference) {
    CAddressConverterDlg* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("dlg142"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("[ 虚拟地址与文件偏移地址相互转换 ]"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_TRUE(Button(dialog, 1062)->isChecked());
    EXPECT_FALSE(Button(dialog, 1061)->isChecked());
    EXPECT_TRUE(Edit(dialog, 1000)->isReadOnly());
    EXPECT_FALSE(Edit(dialog, 1001)->isReadOnly());
    EXPECT_TRUE(Edit(dialog, 1002)->isReadOnly());
    EXPECT_EQ(dialog->focusWidget(), Edit(dialog, 1001));
    // Before any input only the reference is filled: base 0x400000, section alignment 0x1000 and
    // file alignment 0x200.
    EXPECT_EQ(Shown(dialog), (std::vector<QString>{"", "", "", "", "", "00400000", "00001000", "00000200"}));
    for (int id : {1003, 1007, 1004, 1005, 1006}) EXPECT_TRUE(Edit(dialog, id)->isReadOnly()) << id;
    for (int id : {1000, 1001, 1002}) EXPECT_EQ(Edit(dialog, id)->maxLength(), 8) << id;
    EXPECT_EQ(Edit(dialog, 1004)->alignment() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_FALSE(dialog->FormulaShown());
    EXPECT_FALSE(Button(dialog, 1046)->isChecked());
    EXPECT_TRUE(Button(dialog, 1)->isDefault());
    EXPECT_EQ(Button(dialog, 1)->text(), QStringLiteral("计算(&K)"));
    EXPECT_EQ(Button(dialog, 3)->text(), QStringLiteral("刷新(&R)"));
    EXPECT_EQ(Button(dialog, 2)->text(), QStringLiteral("关闭(&C)"));
    EXPECT_EQ(Button(dialog, 1061)->text(), QStringLiteral("虚拟地址(VA):"));
    EXPECT_EQ(Button(dialog, 1063)->text(), QStringLiteral("文件偏移地址(RAW):"));
}

TEST_F(AddressConverterTest, EnterCalculateAndRefreshConvertTheTypedAddress) {
    CAddressConverterDlg* dialog = Open();
    TypeAndEnter(dialog, 1001, QStringLiteral("1234"));
    // RVA 0x1234 lies in .text, the first of two sections. The VA is base plus RVA, 0x401234, and
    // the file offset is 0x634.
    EXPECT_EQ(Shown(dialog), (std::vector<QString>{"00401234", "00001234", "00000634", "[.text] [1/2]",
                                                   "34 35 36 37 38 39 3A 3B ", "00400000", "00001000", "00000200"}));

    // Beyond the image; typed letters become capitals, and more than eight characters do not fit.
    TypeAndEnter(dialog, 1001, QStringLiteral("10000000ff"));
    // maxLength 8 drops the two extra characters, leaving 0x10000000, which lies far past the
    // image. Every derived field is out of range while the reference stays.
    EXPECT_EQ(Edit(dialog, 1001)->text(), QStringLiteral("10000000"));
    EXPECT_EQ(Shown(dialog), (std::vector<QString>{kOut, "10000000", kOut, kOut, kOut, "00400000", "00001000",
                                                   "00000200"}));

    // "计算(&K)" and "刷新(&R)" do the same.
    for (int button : {1, 3}) {
        Edit(dialog, 1001)->setText(QStringLiteral("3100"));
        QTest::mouseClick(Button(dialog, button), Qt::LeftButton);
        // RVA 0x3100 falls in .data, the second section, and the fields match what the core
        // computes.
        EXPECT_EQ(Shown(dialog), Expected(AddressKind::Rva, "3100", example.Path())) << button;
        EXPECT_EQ(Edit(dialog, 1003)->text(), QStringLiteral("[.data] [2/2]"));
    }
}

TEST_F(AddressConverterTest, ChoosingAnotherInputEmptiesTheFieldsAndFocusesIt) {
    CAddressConverterDlg* dialog = Open();
    TypeAndEnter(dialog, 1001, QStringLiteral("1234"));
    QTest::mouseClick(Button(dialog, 1061), Qt::LeftButton);
    EXPECT_TRUE(Button(dialog, 1061)->isChecked());
    EXPECT_FALSE(Button(dialog, 1062)->isChecked());
    EXPECT_EQ(dialog->Input(), AddressKind::Va);
    // Only the chosen input's field is editable.
    EXPECT_FALSE(Edit(dialog, 1000)->isReadOnly());
    EXPECT_TRUE(Edit(dialog, 1001)->isReadOnly());
    EXPECT_EQ(dialog->focusWidget(), Edit(dialog, 1000));
    // The reference stays; every address and result is emptied.
    EXPECT_EQ(Shown(dialog), (std::vector<QString>{"", "", "", "", "", "00400000", "00001000", "00000200"}));

    // An empty VA field stands for the image base.
    QTest::keyClick(Edit(dialog, 1000), Qt::Key_Return);
    // An empty VA means ImageBase, so the RVA and the offset are 0, which lies in the headers, and
    // the data are the file's first bytes.
    EXPECT_EQ(Shown(dialog), (std::vector<QString>{"00400000", "00000000", "00000000", "文件头",
                                                   "4D 5A 90 00 03 00 00 00 ", "00400000", "00001000", "00000200"}));

    QTest::mouseClick(Button(dialog, 1063), Qt::LeftButton);
    TypeAndEnter(dialog, 1002, QStringLiteral("FFFFFFFF"));
    EXPECT_EQ(Shown(dialog), (std::vector<QString>{kOut, kOut, "FFFFFFFF", kOut, kOut, "00400000", "00001000",
                                                   "00000200"}));
    TypeAndEnter(dialog, 1002, QStringLiteral("634"));
    EXPECT_EQ(Shown(dialog)[1], QStringLiteral("00001234"));
    // A typed file offset shows the section without the [index/count] part that an RVA input gets.
    EXPECT_EQ(Shown(dialog)[3], QStringLiteral(".text"));

    // Clicking the chosen input again keeps it chosen (and empties the fields).
    QTest::mouseClick(Button(dialog, 1063), Qt::LeftButton);
    EXPECT_TRUE(Button(dialog, 1063)->isChecked());
    EXPECT_EQ(Edit(dialog, 1002)->text(), QString());
}

TEST_F(AddressConverterTest, FormulaUnfoldsBy188PixelsAndFoldsAgain) {
    CAddressConverterDlg* dialog = Open();
    TypeAndEnter(dialog, 1001, QStringLiteral("1234"));
    const QRect folded = dialog->geometry();
    auto* formula = Find<QPlainTextEdit>(dialog, "id1088");
    // The plain text edit holds line feeds only, so the CRLF formula text is compared with its
    // breaks turned into line feeds.
    EXPECT_EQ(formula->toPlainText(), QString::fromUtf8(kAddressFormulaText).replace("\r\n", "\n"));
    EXPECT_TRUE(formula->isReadOnly());
    // Folded, the formulas lie below the window's bottom edge.
    EXPECT_GE(formula->geometry().top(), dialog->height());

    QTest::mouseClick(Button(dialog, 1046), Qt::LeftButton);
    EXPECT_TRUE(dialog->FormulaShown());
    EXPECT_TRUE(Button(dialog, 1046)->isChecked());
    // Unfolding only moves the bottom edge down by 188 pixels; position and width stay the same.
    EXPECT_EQ(dialog->geometry(), folded.adjusted(0, 0, 0, 188));
    EXPECT_LE(formula->geometry().bottom(), dialog->height());
    // Typed and calculated texts stay.
    EXPECT_EQ(Edit(dialog, 1001)->text(), QStringLiteral("00001234"));
    EXPECT_EQ(Edit(dialog, 1002)->text(), QStringLiteral("00000634"));

    QTest::mouseClick(Button(dialog, 1046), Qt::LeftButton);
    EXPECT_FALSE(dialog->FormulaShown());
    // Folding again gives back the exact geometry from before.
    EXPECT_EQ(dialog->geometry(), folded);
}

TEST_F(AddressConverterTest, SeveralConvertersKeepTheirOwnInputs) {
    CAddressConverterDlg* first = Open();
    CAddressConverterDlg* second = Open();
    // Each Open makes a new window rather than raising an old one.
    ASSERT_NE(first, second);
    TypeAndEnter(first, 1001, QStringLiteral("1234"));
    QTest::mouseClick(Button(second, 1063), Qt::LeftButton);
    TypeAndEnter(second, 1002, QStringLiteral("1C00"));
    EXPECT_EQ(Edit(first, 1002)->text(), QStringLiteral("00000634"));
    EXPECT_EQ(first->Input(), AddressKind::Rva);
    // The second window's offset 0x1C00 is the start of .data at RVA 0x3000, while the first
    // window keeps its own RVA input.
    EXPECT_EQ(Edit(second, 1001)->text(), QStringLiteral("00003000"));
    EXPECT_EQ(second->Input(), AddressKind::Raw);
    EXPECT_TRUE(first->isVisible());

    // Close, Escape and the close box end a window; the others stay.
    QPointer<QDialog> gone = first;
    // gone is read after Settle, so a window removed later through the event loop still counts as
    // closed.
    QTest::mouseClick(Button(first, 2), Qt::LeftButton);
    Settle();
    EXPECT_TRUE(gone.isNull());
    gone = second;
    // Escape in an edit field closes its window too.
    QTest::keyClick(Edit(second, 1002), Qt::Key_Escape);
    Settle();
    EXPECT_TRUE(gone.isNull());
    CAddressConverterDlg* third = Open();
    gone = third;
    // close() sends the same close event as the window's close box.
    third->close();
    Settle();
    EXPECT_TRUE(gone.isNull());
}

TEST_F(AddressConverterTest, AnswersForTheFileOpenedLastOnlyWhenAskedAgain) {
    CAddressConverterDlg* dialog = Open();
    TypeAndEnter(dialog, 1001, QStringLiteral("2000"));
    EXPECT_EQ(Edit(dialog, 1003)->text(), QStringLiteral("[.text] [1/2]"));
    const std::vector<QString> before = Shown(dialog);

    // Another file opened: the window keeps its texts until the next calculation.
    TempFile other(Other(), "other.exe");
    // Changing the shell's file and rebuilding the report replaces the section list that the next
    // calculation uses.
    Shell().CurrentFilePath = other.Path();
    Shell().TheStructurePage->BuildStructureReport();
    // Nothing is recomputed on its own; the texts stay until a calculation is asked for again.
    EXPECT_EQ(Shown(dialog), before);
    QTest::mouseClick(Button(dialog, 3), Qt::LeftButton);
    // Refresh answers for the other image. The eight-digit fields show 0x140002000 as 40002000 and
    // the PE32+ base as 40000000, with section alignment 0x2000.
    EXPECT_EQ(Shown(dialog), (std::vector<QString>{"40002000", "00002000", "00000200", "[CODE] [1/1]",
                                                   "CC C3 00 00 00 00 00 00 ", "40000000", "00002000", "00000200"}));
}

TEST_F(AddressConverterTest, NoFileAFileGoneAndAFileThatIsNoImage) {
    CAddressConverterDlg* dialog = Open();
    // The field is set without Enter; the calculation comes from the button clicked below.
    Edit(dialog, 1001)->setText(QStringLiteral("1234"));

    TempFile text(std::string_view("just some text"), "notes.txt");
    Shell().CurrentFilePath = text.Path();
    Shell().TheStructurePage->BuildStructureReport();
    QTest::mouseClick(Button(dialog, 1), Qt::LeftButton);
    // A file that is not a PE leaves every field empty except the input and the section field,
    // which says the PE is invalid.
    EXPECT_EQ(Shown(dialog), (std::vector<QString>{"", "1234", "", "无效PE.", "", "", "", ""}));

    // A path that no longer exists gives 无法访问. in the section field.
    Shell().CurrentFilePath = text.Dir() + "/gone.exe";
    QTest::mouseClick(Button(dialog, 1), Qt::LeftButton);
    EXPECT_EQ(Shown(dialog), (std::vector<QString>{"", "1234", "", "无法访问.", "", "", "", ""}));

    // A converter opened with no file shows no reference.
    Shell().CurrentFilePath.clear();
    CAddressConverterDlg* empty = Open();
    // Opened with no current file, all eight fields start empty, the reference included.
    EXPECT_EQ(Shown(empty), (std::vector<QString>(8)));
    QTest::keyClick(Edit(empty, 1001), Qt::Key_Return);
    EXPECT_EQ(Shown(empty)[3], QStringLiteral("无法访问."));
}

}  // namespace
}  // namespace vantle::test

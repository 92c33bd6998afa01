#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <string>
#include <vector>

#include "core/tools/HitSearch.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/CVantleView.h"
#include "gui/app/PageTabCtrl.h"
#include "gui/app/ShellGlobals.h"
#include "gui/app/StructurePage.h"
#include "gui/platform/MessageBoxes.h"
#include "gui/platform/TextView.h"
#include "gui/tools/CFindDlg.h"
#include "gui/app/FindThread.h"
#include "EditorSupport.h"
#include "GuiTestSupport.h"
#include "support/PeBuilder.h"

namespace vantle::test {
namespace {

const QColor kRed(255, 0, 0);

// A report-like text: "Machine" in several cases, with line ends and Chinese before them.
const std::string kReport =
    "IMAGE_FILE_HEADER 文件头\r\n"
    "  [00000084h] Machine              : 014Ch  运行平台\r\n"
    "\r\n"
    "  MACHINE 表: IMAGE_FILE_MACHINE_I386\r\n"
    "  machine machine\r\n"
    "[End]";

// A text with `lines` lines of three hits of "section" each, and one "needle" at its end.
std::string LongReport(int lines) {
    std::string text;
    text.reserve(static_cast<size_t>(lines) * 48);
    for (int i = 0; i < lines; ++i) text += "Section 区段 .text section [SECTION] filler\r\n";
    return text + "the needle";
}

class FindDialogTest : public MainWindowTest {
protected:
    void SetUp() override {
        Start();
        page = Shell().TheStructurePage;
        view = page->TextControl();
        page->SetReportText(kReport);
        previousAnswerer = SetMessageBoxAnswerer([this](QWidget* parent, const QString& text) {
            boxes.push_back(text);
            boxParents.push_back(parent);
        });
    }
    void TearDown() override {
        SetMessageBoxAnswerer(previousAnswerer);
        MainWindowTest::TearDown();
    }

    // Opens the dialog as the menu command does (or focuses the open one).
    CFindDlg* Command() {
        frame->Action(32786)->trigger();
        return qobject_cast<CFindDlg*>(frame->Slot(DialogKind::Find).dialog.data());
    }
    static QLineEdit* Text(QWidget* dialog) { return Find<QLineEdit>(dialog, "id1089"); }
    static QPushButton* FindNext(QWidget* dialog) { return Find<QPushButton>(dialog, "id1"); }
    static QPushButton* Cancel(QWidget* dialog) { return Find<QPushButton>(dialog, "id2"); }
    static QRadioButton* Up(QWidget* dialog) { return Find<QRadioButton>(dialog, "id1061"); }
    static QRadioButton* Down(QWidget* dialog) { return Find<QRadioButton>(dialog, "id1062"); }

    // Types the text (replacing what is there) and presses the search button.
    void Search(CFindDlg* dialog, const QString& text) {
        Text(dialog)->setText(text);
        QTest::mouseClick(FindNext(dialog), Qt::LeftButton);
        WaitForEnd(dialog);
    }
    // Lets the user-interface thread run until the dialog's controls are back.
    static void WaitForEnd(CFindDlg* dialog) {
        ASSERT_TRUE(QTest::qWaitFor([dialog] { return FindNext(dialog)->isEnabled(); }, 60000));
    }
    static bool ControlsEnabled(QWidget* dialog) {
        return Text(dialog)->isEnabled() && FindNext(dialog)->isEnabled() && Up(dialog)->isEnabled() &&
               Down(dialog)->isEnabled();
    }
    static bool ControlsDisabled(QWidget* dialog) {
        return !Text(dialog)->isEnabled() && !FindNext(dialog)->isEnabled() && !Up(dialog)->isEnabled() &&
               !Down(dialog)->isEnabled();
    }
    QString Count() const { return frame->FindCountText(); }
    QString Selected() const { return view->SelectedText(); }

    StructurePage* page = nullptr;
    TextView* view = nullptr;
    std::vector<QString> boxes;
    std::vector<QWidget*> boxParents;
    MessageBoxAnswerer previousAnswerer;
};

TEST_F(FindDialogTest, OpensOnceOverTheStructurePage) {
    auto* tabs = Find<PageTabCtrl>(frame, "id1091");
    ASSERT_EQ(tabs->FrontTemplateId(), 130);
    CFindDlg* dialog = Command();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(tabs->FrontTemplateId(), 132);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("dlg146"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("[ 查找 ]"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_TRUE(Down(dialog)->isChecked());
    EXPECT_FALSE(Up(dialog)->isChecked());
    EXPECT_EQ(Up(dialog)->text(), QStringLiteral("向上(&U)"));
    EXPECT_EQ(Down(dialog)->text(), QStringLiteral("向下(&D)"));
    auto* ignoreCase = Find<QCheckBox>(dialog, "id1046");
    EXPECT_TRUE(ignoreCase->isChecked());
    EXPECT_FALSE(ignoreCase->isEnabled());
    EXPECT_EQ(Text(dialog)->text(), QString());
    EXPECT_TRUE(FindNext(dialog)->isDefault());
    EXPECT_EQ(FindNext(dialog)->text(), QStringLiteral("查找下一个(&F)"));
    EXPECT_EQ(Cancel(dialog)->text(), QStringLiteral("取消(&C)"));
    EXPECT_TRUE(ControlsEnabled(dialog));

    // The command again, with the file information page in front: that page goes back, and the
    // open dialog keeps what was typed.
    QTest::keyClicks(Text(dialog), QStringLiteral("abc"));
    tabs->SelectPage(130);
    EXPECT_EQ(Command(), dialog);
    EXPECT_EQ(tabs->FrontTemplateId(), 132);
    EXPECT_EQ(Text(dialog)->text(), QStringLiteral("abc"));

    // A direction button puts the keyboard back into the text.
    Cancel(dialog)->setFocus();
    QTest::mouseClick(Up(dialog), Qt::LeftButton);
    EXPECT_TRUE(Up(dialog)->isChecked());
    EXPECT_EQ(dialog->focusWidget(), Text(dialog));
}

TEST_F(FindDialogTest, FirstPressColoursEveryHitThenEachPressSteps) {
    CFindDlg* dialog = Command();
    Text(dialog)->setText(QStringLiteral("machine"));
    QTest::mouseClick(FindNext(dialog), Qt::LeftButton);
    // Until the search ends, the text, the button and the direction cannot be changed.
    EXPECT_TRUE(ControlsDisabled(dialog));
    EXPECT_TRUE(Find<QCheckBox>(dialog, "id1046")->isChecked());
    WaitForEnd(dialog);
    EXPECT_TRUE(ControlsEnabled(dialog));

    const std::vector<Hit> hits = FindAllHits(kReport, "machine");
    ASSERT_EQ(hits.size(), 5u);  // Machine, MACHINE, MACHINE in I386's name, machine twice
    EXPECT_EQ(Count(), QStringLiteral("查找: [1/5]"));
    EXPECT_EQ(view->ColoredRangeCount(), 5);
    for (const Hit& hit : hits) EXPECT_EQ(view->TextColorAt(hit.start), kRed);
    EXPECT_EQ(Selected(), QStringLiteral("Machine"));

    // The same text again (Enter, any case): the next hit.
    Text(dialog)->setText(QStringLiteral("MACHINE"));
    QTest::keyClick(Text(dialog), Qt::Key_Return);
    WaitForEnd(dialog);
    EXPECT_EQ(Count(), QStringLiteral("查找: [2/5]"));
    EXPECT_EQ(view->SelectionStart(), hits[1].start);

    // Upward: back to the first, and no further.
    QTest::mouseClick(Up(dialog), Qt::LeftButton);
    Search(dialog, QStringLiteral("machine"));
    EXPECT_EQ(Count(), QStringLiteral("查找: [1/5]"));
    Search(dialog, QStringLiteral("machine"));
    EXPECT_EQ(Count(), QStringLiteral("查找: [1/5]"));
    EXPECT_EQ(view->SelectionStart(), hits[0].start);

    // Another text colours afresh and selects its first hit, upward as well.
    Search(dialog, QStringLiteral("文件头"));
    EXPECT_EQ(Count(), QStringLiteral("查找: [1/1]"));
    EXPECT_EQ(view->ColoredRangeCount(), 1);
    EXPECT_EQ(view->TextColorAt(hits[0].start), QColor(0, 0, 0));
    EXPECT_EQ(Selected(), QStringLiteral("文件头"));

    // A text that does not occur: nothing red, the caret at the top.
    Search(dialog, QStringLiteral("optional header"));
    EXPECT_EQ(Count(), QStringLiteral("查找: [0/0]"));
    EXPECT_EQ(view->ColoredRangeCount(), 0);
    EXPECT_EQ(view->CaretPosition(), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FindDialogTest, AnEmptyTextIsRefused) {
    CFindDlg* dialog = Command();
    Search(dialog, QStringLiteral("machine"));
    Search(dialog, QString());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], QStringLiteral("所要查找的内容不可以为空！"));
    EXPECT_EQ(boxParents[0], dialog);
    EXPECT_TRUE(ControlsEnabled(dialog));
    // Nothing was searched: the hits of the last search stay.
    EXPECT_EQ(Count(), QStringLiteral("查找: [1/5]"));
    EXPECT_EQ(view->ColoredRangeCount(), 5);
}

TEST_F(FindDialogTest, CancelEscapeAndTheCloseBoxClearAndEnd) {
    for (int way = 0; way < 3; ++way) {
        CFindDlg* dialog = Command();
        Search(dialog, QStringLiteral("machine"));
        ASSERT_EQ(view->ColoredRangeCount(), 5);
        QPointer<CFindDlg> gone = dialog;
        if (way == 0) QTest::mouseClick(Cancel(dialog), Qt::LeftButton);
        else if (way == 1) QTest::keyClick(Text(dialog), Qt::Key_Escape);
        else dialog->close();
        Settle();
        EXPECT_TRUE(gone.isNull()) << way;
        EXPECT_FALSE(frame->Slot(DialogKind::Find).open) << way;
        EXPECT_EQ(view->ColoredRangeCount(), 0) << way;
        EXPECT_EQ(view->CaretPosition(), 0) << way;
        EXPECT_EQ(Count(), QStringLiteral("查找: [统计]")) << way;
        EXPECT_EQ(page->LastPattern(), "") << way;
    }
    // The next dialog starts afresh: the same text colours again from the first hit.
    CFindDlg* dialog = Command();
    EXPECT_EQ(Text(dialog)->text(), QString());
    EXPECT_TRUE(Down(dialog)->isChecked());
    Search(dialog, QStringLiteral("machine"));
    EXPECT_EQ(Count(), QStringLiteral("查找: [1/5]"));
}

TEST_F(FindDialogTest, CancelDuringALongSearch) {
    constexpr int kLines = 400000;  // 1.2 million hits
    page->SetReportText(LongReport(kLines));
    CFindDlg* dialog = Command();
    // A first search leaves red in the view; the next search clears it right before it starts
    // looking, which shows when the worker is under way.
    Search(dialog, QStringLiteral("needle"));
    ASSERT_EQ(view->ColoredRangeCount(), 1);
    Text(dialog)->setText(QStringLiteral("section"));
    QTest::mouseClick(FindNext(dialog), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return view->ColoredRangeCount() == 0; }, 60000));
    ASSERT_TRUE(page->SearchRunning);  // still searching

    // A second find command while it searches only brings the dialog forward.
    EXPECT_EQ(Command(), dialog);
    EXPECT_TRUE(ControlsDisabled(dialog));

    QPointer<CFindDlg> gone = dialog;
    QTest::mouseClick(Cancel(dialog), Qt::LeftButton);
    EXPECT_FALSE(page->SearchRunning);
    Settle();
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(view->ColoredRangeCount(), 0);
    EXPECT_EQ(Count(), QStringLiteral("查找: [统计]"));
    EXPECT_EQ(page->LastPattern(), "");
    // The search stopped where it was: it had not found every hit.
    frame->Finder().Stop();
    EXPECT_LT(page->HitCount(), 3 * kLines);
    Settle();
    EXPECT_EQ(view->ColoredRangeCount(), 0);
    EXPECT_EQ(Count(), QStringLiteral("查找: [统计]"));
}

TEST_F(FindDialogTest, ANewDialogAfterACancelledSearch) {
    constexpr int kLines = 400000;
    page->SetReportText(LongReport(kLines));
    CFindDlg* first = Command();
    Text(first)->setText(QStringLiteral("section"));
    QTest::mouseClick(FindNext(first), Qt::LeftButton);
    QTest::mouseClick(Cancel(first), Qt::LeftButton);

    // At once another dialog and another search: the first search's end leaves it alone, and
    // its own end brings its controls back.
    CFindDlg* second = Command();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    Text(second)->setText(QStringLiteral("NEEDLE"));
    QTest::mouseClick(FindNext(second), Qt::LeftButton);
    EXPECT_TRUE(ControlsDisabled(second));
    WaitForEnd(second);
    EXPECT_TRUE(ControlsEnabled(second));
    EXPECT_EQ(Count(), QStringLiteral("查找: [1/1]"));
    EXPECT_EQ(view->ColoredRangeCount(), 1);
    EXPECT_EQ(Selected(), QStringLiteral("needle"));
    EXPECT_EQ(page->LastPattern(), "needle");

    // A search to its end in a new report: every hit red, the first selected.
    page->SetReportText(LongReport(1000));
    Search(second, QStringLiteral("SECTION"));
    EXPECT_EQ(Count(), QStringLiteral("查找: [1/3000]"));
    EXPECT_EQ(view->ColoredRangeCount(), 3000);
    EXPECT_EQ(Selected(), QStringLiteral("Section"));
}

TEST_F(FindDialogTest, ClosingTheProgramStopsASearch) {
    page->SetReportText(LongReport(400000));
    CFindDlg* dialog = Command();
    Text(dialog)->setText(QStringLiteral("section"));
    QTest::mouseClick(FindNext(dialog), Qt::LeftButton);
    // TearDown ends the main window while the worker may still search.
}

}  // namespace
}  // namespace vantle::test

namespace vantle::test {
namespace {

// Opening another file forgets the last search: the same text then searches the new report
// afresh instead of stepping through the old report's hits with the old count.
TEST_F(FindDialogTest, OpeningAFileForgetsTheSearch) {
    TempFile one(PeBuilder::Pe32().Bytes(), "one.exe");
    TempFile two(PeBuilder::Pe64().Bytes(), "two.exe");
    OpenThroughMenu(frame, one.Path());
    CFindDlg* dialog = Command();
    Search(dialog, "image_");
    const int32_t hitsInOne = page->HitCount();
    ASSERT_GT(hitsInOne, 1);
    Search(dialog, "image_");
    EXPECT_EQ(Count(), QStringLiteral("查找: [2/%1]").arg(hitsInOne));

    OpenThroughMenu(frame, two.Path());
    Settle();
    EXPECT_EQ(Count(), QStringLiteral("查找: [统计]"));
    EXPECT_EQ(page->HitCount(), 0);
    EXPECT_EQ(page->LastPattern(), "");
    EXPECT_EQ(view->ColoredRangeCount(), 0);

    Search(dialog, "image_");
    EXPECT_EQ(Count(), QStringLiteral("查找: [1/%1]").arg(page->HitCount()));
    EXPECT_EQ(Selected().toLower(), QStringLiteral("image_"));
    EXPECT_EQ(page->CurrentHit(), 0);
}

}  // namespace
}  // namespace vantle::test

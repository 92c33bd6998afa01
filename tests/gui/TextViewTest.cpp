#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <string>
#include <string_view>

#include "gui/platform/DialogUnits.h"
#include "gui/platform/Fonts.h"
#include "gui/platform/TextView.h"
#include "GuiTestSupport.h"

namespace vantle::test {
namespace {

class TextViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.setFont(ReportFont());
        view.resize(400, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    void Show(const std::string& text) { view.SetText(std::make_shared<const std::string>(text)); }

    TextView view;
};

TEST_F(TextViewTest, LinesAndPositions) {
    // "\r\n" and a lone "\n" both end a line and count one; a character outside the basic plane
    // counts one as well.
    Show("ab\r\n区段\n\r\nx😀y");
    EXPECT_EQ(view.LineCount(), 4);
    EXPECT_EQ(view.Length(), 10);
    const QStringList lines = {"ab", "区段", "", "x😀y"};
    const std::vector<int64_t> starts = {0, 3, 6, 7};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(view.LineText(i), lines[i]) << i;
        EXPECT_EQ(view.LineStartPosition(i), starts[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(view.LineOfPosition(starts[static_cast<size_t>(i)]), i) << i;
    }
    EXPECT_EQ(view.LineOfPosition(2), 0);  // the first line end belongs to the first line
    struct Range {
        int64_t from, to;
        const char* text;
    };
    for (const Range& r : {Range{0, 2, "ab"}, Range{1, 4, "b\n区"}, Range{4, 7, "段\n\n"}, Range{8, 10, "😀y"},
                           Range{0, 10, "ab\n区段\n\nx😀y"}, Range{9, 99, "y"}}) {
        view.SetSelection(r.from, r.to);
        EXPECT_EQ(view.SelectedText(), QString::fromUtf8(r.text)) << r.from << "-" << r.to;
    }
    EXPECT_EQ(view.PlainText(), QString::fromUtf8("ab\r\n区段\n\r\nx😀y"));
}

TEST_F(TextViewTest, CopyAndSelectAllByKeyboard) {
    Show("first line\r\nsecond 区段\r\nthird");
    view.setFocus();
    view.SetSelection(6, 19);
    QTest::keySequence(&view, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("line\nsecond 区"));
    QTest::keySequence(&view, QKeySequence::SelectAll);
    EXPECT_EQ(view.SelectionStart(), 0);
    EXPECT_EQ(view.SelectionEnd(), view.Length());
}

// The copied text is converted into a buffer sized before the conversion; texts whose every byte
// gives one UTF-16 unit fill it to the end. Each is copied whole and read back in both forms a
// pasting program may ask for.
TEST_F(TextViewTest, CopiesTextsThatFillTheirBuffer) {
    auto times = [](std::string_view piece, size_t n) {
        std::string text;
        while (n-- > 0) text += piece;
        return text;
    };
    const std::string cases[] = {
        "a",
        times("0123456789abcdef", 4096),          // one unit per byte: the buffer is exactly full
        times("x\r", 1000),                       // lone CRs stay
        times("区段", 1000) + "z",                // three bytes, one unit
        times("😀", 1000),                        // four bytes, two units
        "é😀\r\n名称：" + times("\t", 31) + "!",  // all kinds, and a line end that shrinks
    };
    for (const std::string& text : cases) {
        Show(text);
        view.setFocus();
        QTest::keySequence(&view, QKeySequence::SelectAll);
        QTest::keySequence(&view, QKeySequence::Copy);
        std::string lf = text;
        for (size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.erase(p, 1);
        EXPECT_EQ(view.SelectedText(), QString::fromStdString(lf)) << text.substr(0, 20);
        EXPECT_EQ(QApplication::clipboard()->text(), QString::fromStdString(lf)) << text.substr(0, 20);
        const QMimeData* data = QApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->data(QStringLiteral("text/plain")).toStdString(), lf) << text.substr(0, 20);
    }
}

TEST_F(TextViewTest, CaretMovesByKeyboardAndMouse) {
    Show("0123456789\r\nab\r\n0123456789");
    view.setFocus();
    view.SetSelection(8, 8);
    QTest::keyClick(&view, Qt::Key_Down);  // a short line: the caret stops at its end
    EXPECT_EQ(view.CaretPosition(), 13);
    QTest::keyClick(&view, Qt::Key_Down);  // and comes back to its column below it
    EXPECT_EQ(view.CaretPosition(), 22);
    QTest::keyClick(&view, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(view.SelectedText(), QStringLiteral("01234567"));
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view.CaretPosition(), 0);
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view.CaretPosition(), view.Length());
    // Return types nothing into a read-only text.
    const std::shared_ptr<const std::string> before = view.Text();
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.Text(), before);
    EXPECT_EQ(view.CaretPosition(), view.Length());

    // A click at the left edge of the second line puts the caret at its start.
    const int lineHeight = QFontMetrics(view.font()).height();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(1, lineHeight + lineHeight / 2));
    EXPECT_EQ(view.CaretPosition(), 11);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, lineHeight / 2));
    EXPECT_EQ(view.SelectedText(), QStringLiteral("0123456789"));
}

TEST_F(TextViewTest, ScrollsWithoutWrappingLongLines) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += std::string(300, 'x') + "\r\n";
    Show(text);
    EXPECT_EQ(view.LineCount(), 1001);
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 1001 - view.VisibleLineCount());
    view.SetSelection(view.LineStartPosition(700) + 299, view.LineStartPosition(700) + 299);
    EXPECT_LE(view.FirstVisibleLine(), 700);
    EXPECT_GT(view.FirstVisibleLine() + view.VisibleLineCount(), 700);
    EXPECT_GT(view.horizontalScrollBar()->value(), 0);
    view.ScrollToTop();
    EXPECT_EQ(view.FirstVisibleLine(), 0);
    EXPECT_EQ(view.horizontalScrollBar()->value(), 0);
}

TEST(FontsTest, ReportFontHasTwoColumnChinese) {
    const QFont font = ReportFont();
    EXPECT_TRUE(HasTwoColumnCjk(font)) << font.family().toStdString();
    const QFontMetrics metrics(font);
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("区段表 :")), metrics.horizontalAdvance(QStringLiteral("12345678")));
    EXPECT_EQ(DialogFont().pointSize(), 9);
    EXPECT_EQ(DialogFont().families().front(), QStringLiteral("宋体"));
}

TEST(DialogUnitsTest, FromTheFontsAverageWidthAndHeight) {
    const QFont font = DialogFont();
    const DialogUnits units(font);
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(units.BaseWidth(), (letters / 26 + 1) / 2);
    EXPECT_EQ(units.BaseHeight(), metrics.height());
    EXPECT_EQ(units.X(4), units.BaseWidth());
    EXPECT_EQ(units.Y(8), units.BaseHeight());
    // Rounded to the nearest pixel.
    EXPECT_EQ(units.X(272), (272 * units.BaseWidth() + 2) / 4);
    EXPECT_EQ(units.Y(181), (181 * units.BaseHeight() + 4) / 8);
    EXPECT_EQ(units.Size(272, 181), QSize(units.X(272), units.Y(181)));
}

}  // namespace
}  // namespace vantle::test

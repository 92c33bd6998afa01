/*
 * Drives the time stamp converter through the main window's commands 32773 and 32774. The tests
 * check which direction each command opens in, how typed hexadecimal stamps and picked dates
 * convert, what Enter and button id1082 do, and that every command makes a window of its own.
 * OpenTool triggers a command and returns the converter the frame recorded last. Look lets pending
 * events run, then gathers the widgets' texts and states into a Shown record, so each check reads
 * the dialog after its rows have been placed. Stamp 0 is expected as 1970-1-1 8:00:00, so the
 * calendar values are local times in a zone eight hours ahead of UTC.
 */
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>

#include <ctime>

#include "core/tools/TimeStampConvert.h"
#include "gui/tools/CTimeStampDlg.h"
#include "EditorSupport.h"

namespace vantle::test {
namespace {

// Fixture that starts the main window before each test and opens converters by command number.
class TimeStampDlgTest : public MainWindowTest {
protected:
    void SetUp() override { Start(); }

    // Triggers the command's action, settles so the dialog is built and shown, and returns the
    // converter the frame recorded last; callers assert it is not null before using it.
    QDialog* OpenTool(int command) {
        frame->Action(command)->trigger();
        Settle();
        return frame->LastTimeStampConverter();
    }
};

// Snapshot of what one converter shows: its caption, the stamp field and picker texts, the
// direction radio, which inputs accept editing, the order of the rows and the two row labels.
struct Shown {
    QString caption;
    QString stamp;
    QString date;
    QString time;
    // True while radio id1061 is checked, the direction whose caption reads stamp to calendar.
    bool toCalendar;
    bool stampEditable;
    // True only when both the time and the date picker are enabled.
    bool pickersEnabled;
    bool stampAbove;  // the stamp row above the pickers' row
    QString upper;
    QString lower;
};

// The stamp field and the time picker are looked up once and used twice each. stampAbove compares
// their top edges, so it flips when a change of direction swaps the rows.
Shown Look(QDialog* d) {
    Settle();  // the rows placed anew
    auto* stamp = Find<FieldEdit>(d, "id1000");
    auto* time = Find<QTimeEdit>(d, "id1087");
    return {d->windowTitle(),
            stamp->text(),
            Find<QDateEdit>(d, "id1086")->text(),
            time->text(),
            Find<QRadioButton>(d, "id1061")->isChecked(),
            !stamp->isReadOnly(),
            time->isEnabled() && Find<QDateEdit>(d, "id1086")->isEnabled(),
            stamp->geometry().top() < time->geometry().top(),
            Find<QLabel>(d, "id1075")->text(),
            Find<QLabel>(d, "id1076")->text()};
}

// Command 32773 opens a non-modal converter whose button id1 is hidden, set to stamp to calendar,
// with the stamp field editable and the pickers disabled.
TEST_F(TimeStampDlgTest, StampToCalendarTool) {
    QDialog* d = OpenTool(32773);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->objectName(), "dlg137");
    EXPECT_FALSE(d->isModal());
    EXPECT_FALSE(Find<QPushButton>(d, "id1")->isVisible());
    Shown s = Look(d);
    EXPECT_EQ(s.caption, "[ 时间戳 -> 日历时间 ]");
    EXPECT_EQ(s.stamp, "00000000");
    EXPECT_EQ(s.date, "1970-1-1");
    EXPECT_EQ(s.time, "8:00:00");
    EXPECT_TRUE(s.toCalendar);
    EXPECT_TRUE(s.stampEditable);
    EXPECT_FALSE(s.pickersEnabled);
    EXPECT_TRUE(s.stampAbove);
    EXPECT_EQ(s.upper, "时间戳值：");
    EXPECT_EQ(s.lower, "日历时间：");

    struct Case {
        const char* typed;
        const char* stamp;
        const char* date;
        const char* time;
    };
    // Traced for 4f: 0x4F is 79 seconds, and 8:00:00 plus 1:19 gives 8:01:19. For zz, the field
    // shows the letters upper-cased and zero-padded to eight, while the pickers show stamp 0. For
    // 80000000, the pickers keep 1988-6-1 12:00:00 from the case before, so the order of the cases
    // matters.
    const Case cases[] = {
        {"4f", "0000004F", "1970-1-1", "8:01:19"},
        {"22a37330", "22A37330", "1988-6-1", "12:00:00"},
        {"80000000", "80000000", "1988-6-1", "12:00:00"},  // negative: the pickers stay
        {"zz", "000000ZZ", "1970-1-1", "8:00:00"},
        {"123456789", "12345678", "1979-9-6", "6:51:36"},  // the field takes eight characters
    };
    auto* stamp = Find<FieldEdit>(d, "id1000");
    for (const Case& c : cases) {
        // keyClicks inserts at the cursor, so without clearing, the new text would join the
        // previous case's stamp.
        stamp->clear();
        QTest::keyClicks(stamp, c.typed);
        QTest::mouseClick(Find<QPushButton>(d, "id1080"), Qt::LeftButton);
        Shown after = Look(d);
        EXPECT_EQ(after.stamp, c.stamp) << c.typed;
        EXPECT_EQ(after.date, c.date) << c.typed;
        EXPECT_EQ(after.time, c.time) << c.typed;
    }
}

// Opened as a tool the converter has no OK button: Enter computes, in either direction, and
// the window stays.
TEST_F(TimeStampDlgTest, EnterComputesInTheTool) {
    QDialog* d = OpenTool(32773);
    ASSERT_NE(d, nullptr);
    // Return in the stamp field reaches the compute button because it is the dialog's default
    // button.
    EXPECT_TRUE(Find<QPushButton>(d, "id1080")->isDefault());
    auto* stamp = Find<FieldEdit>(d, "id1000");
    stamp->clear();
    QTest::keyClicks(stamp, "22a37330");
    QTest::keyClick(stamp, Qt::Key_Return);
    Shown after = Look(d);
    EXPECT_EQ(after.stamp, "22A37330");
    EXPECT_EQ(after.date, "1988-6-1");
    EXPECT_EQ(after.time, "12:00:00");
    EXPECT_TRUE(d->isVisible());

    // The second command opens a separate window that reads calendar to stamp. Enter in its date
    // picker converts the starting 1970-1-1 8:00:00 back to stamp 0.
    QDialog* back = OpenTool(32774);
    ASSERT_NE(back, nullptr);
    QWidget* date = Find<QWidget>(back, "id1086");
    date->setFocus();
    QTest::keyClick(date, Qt::Key_Enter);
    EXPECT_EQ(Look(back).stamp, "00000000");  // 1970-1-1 8:00:00 in Asia/Shanghai
    EXPECT_TRUE(back->isVisible());
}

// Command 32774 swaps the rows and the labels, makes the stamp read-only and enables the pickers.
TEST_F(TimeStampDlgTest, CalendarToStampToolAndSwitchingBack) {
    QDialog* d = OpenTool(32774);
    Shown s = Look(d);
    EXPECT_EQ(s.caption, "[ 日历时间 -> 时间戳 ]");
    EXPECT_FALSE(s.toCalendar);
    EXPECT_FALSE(s.stampEditable);
    EXPECT_TRUE(s.pickersEnabled);
    EXPECT_FALSE(s.stampAbove);
    EXPECT_EQ(s.upper, "日历时间：");
    EXPECT_EQ(s.lower, "时间戳值：");
    EXPECT_EQ(s.stamp, "00000000");  // the pickers start at stamp 0

    Find<QDateEdit>(d, "id1086")->setDate(QDate(2012, 5, 6));
    Find<QTimeEdit>(d, "id1087")->setTime(QTime(9, 5, 7));
    QTest::mouseClick(Find<QPushButton>(d, "id1080"), Qt::LeftButton);
    EXPECT_EQ(Look(d).stamp, "4FA5CE43");
    // A summer date in a year of daylight saving converts and comes back unchanged.
    for (int round = 0; round < 2; ++round) {
        Find<QDateEdit>(d, "id1086")->setDate(QDate(1988, 6, 1));
        Find<QTimeEdit>(d, "id1087")->setTime(QTime(12, 0, 0));
        // Clicking radio id1062 converts the pickers at once, without the compute button.
        QTest::mouseClick(Find<QRadioButton>(d, "id1062"), Qt::LeftButton);
        EXPECT_EQ(Look(d).stamp, "22A37330");
        // Switching to stamp to calendar keeps the stamp and fills the pickers from it, so each
        // round trip must return the picked date unchanged. The loop runs twice to show that a
        // second round trip gives the same result.
        QTest::mouseClick(Find<QRadioButton>(d, "id1061"), Qt::LeftButton);
        Shown back = Look(d);
        EXPECT_EQ(back.caption, "[ 时间戳 -> 日历时间 ]");
        EXPECT_TRUE(back.stampAbove);
        EXPECT_EQ(back.stamp, "22A37330");
        EXPECT_EQ(back.date, "1988-6-1");
        EXPECT_EQ(back.time, "12:00:00");
        QTest::mouseClick(Find<QRadioButton>(d, "id1062"), Qt::LeftButton);
        EXPECT_EQ(Look(d).stamp, "22A37330");
    }
    // A date the stamps cannot reach.
    Find<QDateEdit>(d, "id1086")->setDate(QDate(1900, 1, 1));
    QTest::mouseClick(Find<QPushButton>(d, "id1080"), Qt::LeftButton);
    // A date below the range of the stamps shows FFFFFFFF.
    EXPECT_EQ(Look(d).stamp, "FFFFFFFF");
}

// Button id1082 fills in the current time without changing the direction. The stamp must lie
// between the clock readings taken before and after the click, and the pickers must show that
// stamp as the core's LocalCalendarTime and Picker*Text format it.
TEST_F(TimeStampDlgTest, NowInEitherDirection) {
    for (int command : {32773, 32774}) {
        QDialog* d = OpenTool(command);
        Shown before = Look(d);
        std::time_t start = std::time(nullptr);
        QTest::mouseClick(Find<QPushButton>(d, "id1082"), Qt::LeftButton);
        std::time_t end = std::time(nullptr);
        Shown s = Look(d);
        const int32_t stamp = StampFromText(s.stamp.toStdString());
        EXPECT_GE(stamp, start);
        EXPECT_LE(stamp, end);
        auto calendar = LocalCalendarTime(stamp);
        ASSERT_TRUE(calendar);
        EXPECT_EQ(s.date.toStdString(), PickerDateText(*calendar));
        EXPECT_EQ(s.time.toStdString(), PickerTimeText(*calendar));
        EXPECT_EQ(s.caption, before.caption);
        EXPECT_EQ(s.toCalendar, before.toCalendar);
    }
}

// Each command makes a new window, even when the command repeats. Cancel (id2), Escape and close
// each end their window, and the QPointers turn null once it is destroyed.
TEST_F(TimeStampDlgTest, EveryCommandANewWindowEndedByCancel) {
    QPointer<QDialog> first = OpenTool(32773);
    QPointer<QDialog> second = OpenTool(32773);
    QPointer<QDialog> third = OpenTool(32774);
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    for (QDialog* d : {first.data(), second.data(), third.data()}) EXPECT_TRUE(d->isVisible());
    QTest::mouseClick(Find<QPushButton>(first, "id2"), Qt::LeftButton);
    QTest::keyClick(second, Qt::Key_Escape);
    third->close();
    // The pointers are checked only after queued events have run.
    Settle();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(third.isNull());
}

}  // namespace
}  // namespace vantle::test

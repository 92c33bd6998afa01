#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "gui/app/ShellGlobals.h"
#include "gui/editors/CEditorDlg.h"
#include "EditorSupport.h"
#include "support/PeBuilder.h"

namespace vantle::test {
namespace {

class PickersTest : public MainWindowTest {
protected:
    void SetUp() override {
        Start();
        PeBuilder pe = PeBuilder::Pe32().FileCharacteristics(0x2102).TimeDateStamp(0x5F3A1C2B);
        image_ = std::make_unique<TempFile>(pe.Bytes());
        OpenThroughMenu(frame, image_->Path());
    }

    CEditorDlg* OpenEditor(int command, DialogKind kind) {
        frame->Action(command)->trigger();
        Settle();
        return qobject_cast<CEditorDlg*>(frame->Slot(kind).dialog);
    }

    // Types `typed` into the field (when given), presses the "…" button `button` and lets `act`
    // work the picker `picker`; returns the field's text afterwards.
    QString Pick(CEditorDlg* editor, int field, const char* typed, int button, const QString& picker,
                 std::function<void(QDialog*)> act) {
        if (typed != nullptr) {
            editor->Field(field)->clear();
            QTest::keyClicks(editor->Field(field), typed);
        }
        WhenModalShows(picker, std::move(act));
        QTest::mouseClick(Find<QPushButton>(editor, QStringLiteral("id%1").arg(button)), Qt::LeftButton);
        Settle();
        return editor->Field(field)->text();
    }

    std::unique_ptr<TempFile> image_;
};

void ClickOk(QDialog* d) { QTest::mouseClick(Find<QPushButton>(d, "id1"), Qt::LeftButton); }
void ClickCancel(QDialog* d) { QTest::mouseClick(Find<QPushButton>(d, "id2"), Qt::LeftButton); }
// A click on the box or round button at the left of a check box or radio button.
void ClickIndicator(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2)); }

TEST_F(PickersTest, Machine) {
    CEditorDlg* editor = OpenEditor(32772, DialogKind::FileHeader);
    struct Case {
        const char* typed;
        int selected;      // the entry the picker shows
        int choose;        // the entry chosen before the button (-2: none)
        bool ok;
        const char* after;
    };
    const Case cases[] = {
        {"8664", 25, -2, false, "8664"},  // cancel keeps the typed text
        {"8664", 25, -2, true, "8664"},
        {"01c2", 13, -2, true, "01C2"},
        {"01C0", 12, 27, true, "C0EE"},
        {"AA64", -1, -2, true, "AA64"},   // no selection leaves the text as it was
        {"", -1, -2, true, ""},
        {"", -1, 1, true, "014C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        int shown = -3;
        QString after = Pick(editor, 1000, c.typed, 1081, "dlg135", [&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), "[ 运行平台 ]");
            EXPECT_TRUE(d->isModal());
            auto* list = Find<QComboBox>(d, "id1090");
            EXPECT_FALSE(list->isEditable());
            EXPECT_EQ(list->count(), 28);
            EXPECT_EQ(list->itemText(1), "IMAGE_FILE_MACHINE_I386           0x014C");
            EXPECT_EQ(d->focusWidget(), list);
            shown = list->currentIndex();
            if (c.choose != -2) list->setCurrentIndex(c.choose);
            c.ok ? ClickOk(d) : ClickCancel(d);
        });
        EXPECT_EQ(shown, c.selected);
        EXPECT_EQ(after, c.after);
    }
    // The list has the focus: the arrow keys choose at once.
    EXPECT_EQ(Pick(editor, 1000, "014C", 1081, "dlg135", [](QDialog* d) {
                  QTest::keyClick(d->focusWidget(), Qt::Key_Down);
                  ClickOk(d);
              }),
              "0162");
    // The file's own value, after the pickers: refresh restores it.
    QTest::mouseClick(Find<QPushButton>(editor, "id3"), Qt::LeftButton);
    EXPECT_EQ(editor->Field(1000)->text(), "014C");
}

TEST_F(PickersTest, Characteristics) {
    CEditorDlg* editor = OpenEditor(32772, DialogKind::FileHeader);
    std::vector<int> ticked;
    QString value;
    QString flags;
    auto look = [&](QDialog* d) {
        ticked.clear();
        for (int id = 1046; id <= 1060; ++id)
            if (Find<QCheckBox>(d, QStringLiteral("id%1").arg(id))->isChecked()) ticked.push_back(id);
        value = Find<QLabel>(d, "id1084")->text();
        flags = Find<QLabel>(d, "id1085")->text();
    };
    // The file's 2102.
    EXPECT_EQ(Pick(editor, 1006, nullptr, 1083, "dlg136", [&](QDialog* d) {
                  look(d);
                  ClickCancel(d);
              }),
              "2102");
    EXPECT_EQ(ticked, (std::vector<int>{1047, 1053, 1058}));
    EXPECT_EQ(value, "2102");
    EXPECT_EQ(flags, "2h 100h 2000h");
    // 00F0 ticks nothing, but its bits are kept; a click updates value and list at once; OK
    // hands the value back.
    EXPECT_EQ(Pick(editor, 1006, "00F0", 1083, "dlg136", [&](QDialog* d) {
                  look(d);
                  EXPECT_EQ(value, "00F0");
                  EXPECT_EQ(flags, "10h 20h 40h 80h");
                  ClickIndicator(Find<QCheckBox>(d, "id1046"));
                  ClickIndicator(Find<QCheckBox>(d, "id1058"));
                  EXPECT_EQ(Find<QLabel>(d, "id1084")->text(), "20F1");
                  EXPECT_EQ(Find<QLabel>(d, "id1085")->text(), "1h 10h 20h 40h 80h 2000h");
                  ClickOk(d);
              }),
              "20F1");
    EXPECT_TRUE(ticked.empty());
    // 0162 (LARGE_ADDRESS_AWARE beside 0x0040) comes back whole when nothing is touched.
    EXPECT_EQ(Pick(editor, 1006, "0162", 1083, "dlg136", ClickOk), "0162");
    // A kept bit's box, once clicked, decides the bit: ticked, then unticked.
    EXPECT_EQ(Pick(editor, 1006, "0162", 1083, "dlg136", [&](QDialog* d) {
                  ClickIndicator(Find<QCheckBox>(d, "id1051"));
                  EXPECT_EQ(Find<QLabel>(d, "id1084")->text(), "0162");
                  ClickIndicator(Find<QCheckBox>(d, "id1051"));
                  EXPECT_EQ(Find<QLabel>(d, "id1084")->text(), "0142");
                  ClickOk(d);
              }),
              "0142");
    // Escape leaves the typed text.
    EXPECT_EQ(Pick(editor, 1006, "010f", 1083, "dlg136", [&](QDialog* d) {
                  look(d);
                  QTest::keyClick(d, Qt::Key_Escape);
              }),
              "010F");
    EXPECT_EQ(ticked, (std::vector<int>{1046, 1047, 1048, 1049, 1053}));
    EXPECT_EQ(flags, "1h 2h 4h 8h 100h");
}

TEST_F(PickersTest, TimeStampConverterAsPicker) {
    CEditorDlg* editor = OpenEditor(32772, DialogKind::FileHeader);
    QString date;
    QString time;
    bool okShown = false;
    auto look = [&](QDialog* d) {
        date = Find<QWidget>(d, "id1086")->property("text").toString();
        time = Find<QWidget>(d, "id1087")->property("text").toString();
        okShown = Find<QPushButton>(d, "id1")->isVisible();
        EXPECT_TRUE(Find<QRadioButton>(d, "id1061")->isChecked());
        EXPECT_EQ(d->windowTitle(), "[ 时间戳 -> 日历时间 ]");
    };
    EXPECT_EQ(Pick(editor, 1002, nullptr, 1082, "dlg137", [&](QDialog* d) {
                  look(d);
                  ClickOk(d);
              }),
              "5F3A1C2B");
    EXPECT_TRUE(okShown);
    EXPECT_EQ(date, "2020-8-17");
    EXPECT_EQ(time, "13:56:59");
    // Cancel hands nothing back; OK hands back exactly eight characters.
    EXPECT_EQ(Pick(editor, 1002, "4f", 1082, "dlg137", [&](QDialog* d) {
                  look(d);
                  ClickCancel(d);
              }),
              "4F");
    EXPECT_EQ(time, "8:01:19");
    EXPECT_EQ(Pick(editor, 1002, "4f", 1082, "dlg137", ClickOk), "0000004F");
}

TEST_F(PickersTest, Subsystem) {
    CEditorDlg* editor = OpenEditor(32775, DialogKind::OptionalHeader);
    struct Case {
        const char* typed;
        int checked;       // the radio button selected
        const char* value;  // 1084 when shown
        int click;         // a radio button clicked before OK (0: none)
        const char* after;
    };
    const Case cases[] = {
        {nullptr, 1063, "0002", 0, "0002"},
        {"0004", 1061, "0004", 0, "0004"},
        {"0004", 1061, "0004", 1073, "000E"},
        {"", 1061, "0000", 0, "0000"},
        {"a", 1069, "000A", 1064, "0003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "(file)");
        int checked = 0;
        QString value;
        QString after = Pick(editor, 1022, c.typed, 1083, "dlg139", [&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), "[ 子系统 ]");
            for (int id = 1061; id <= 1073; ++id)
                if (Find<QRadioButton>(d, QStringLiteral("id%1").arg(id))->isChecked()) checked = id;
            value = Find<QLabel>(d, "id1084")->text();
            if (c.click != 0) ClickIndicator(Find<QRadioButton>(d, QStringLiteral("id%1").arg(c.click)));
            ClickOk(d);
        });
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(after, c.after);
    }
}

TEST_F(PickersTest, DebugType) {
    CEditorDlg* editor = OpenEditor(32785, DialogKind::DebugDirectory);
    struct Case {
        const char* typed;
        int selected;
        int choose;
        const char* after;
    };
    const Case cases[] = {
        {"2", 2, -2, "00000002"}, {"0002", 2, -2, "00000002"},
        {"0D", -1, -2, "0D"},  // a type the list lacks (POGO) stays
        {"00000010", -1, -2, "00000010"},
        {"", -1, 11, "0000000B"},  {"1", 1, 0, "00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        int shown = -3;
        QString after = Pick(editor, 1004, c.typed, 1096, "dlg145", [&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), "[ 类型 ]");
            auto* list = Find<QComboBox>(d, "id1090");
            EXPECT_EQ(list->count(), 12);
            EXPECT_EQ(list->itemText(2), "IMAGE_DEBUG_TYPE_CODEVIEW          2");
            shown = list->currentIndex();
            if (c.choose != -2) list->setCurrentIndex(c.choose);
            ClickOk(d);
        });
        EXPECT_EQ(shown, c.selected);
        EXPECT_EQ(after, c.after);
    }
    // The time stamp button of the debug viewer runs the converter as well.
    EXPECT_EQ(Pick(editor, 1001, "4F", 1082, "dlg137", ClickOk), "0000004F");
}

}  // namespace
}  // namespace vantle::test

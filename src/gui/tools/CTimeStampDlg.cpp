/*
 * Builds the time stamp converter and carries out its conversions. Two radio buttons pick the
 * direction, and a stamp field plus a time picker and a date picker hold the two forms.
 * SetConversionMode sets the title, the labels, which side is editable and the row order, then
 * ends in ConvertNow. ConvertNow reads the side named by the checked radio button and writes the
 * result into both the stamp field and valueText_. CreateTool makes the modeless tool window and
 * Pick makes the modal one; its accept stores the stamp field's text, passed through PadStampText,
 * into valueText_ for Pick to return.
 */
#include "gui/tools/CTimeStampDlg.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "gui/app/CMainFrame.h"
#include "gui/app/Commands.h"
#include "gui/platform/DialogUnits.h"
#include "gui/platform/FieldEdit.h"
#include "gui/platform/Fonts.h"
#include "gui/platform/WindowPlacement.h"

namespace vantle {

namespace {

QString IdName(int id) { return QStringLiteral("id%1").arg(id); }

constexpr QSize kTemplateSize{288, 79};
constexpr int kValueWidth = 80;  // each of the three value controls, in dialog units

}  // namespace

// Every control is made before the layouts, and SetConversionMode comes last because it touches
// the labels, the pickers, the OK button and the grid, which must all exist by then.
CTimeStampDlg::CTimeStampDlg(QWidget* owner, int conversionMode, bool showOkButton, const QString& valueText)
    : QDialog(owner), conversionMode_(conversionMode), showOkButton_(showOkButton), valueText_(valueText) {
    setObjectName(QStringLiteral("dlg%1").arg(kTemplateId));
    setWindowTitle(QStringLiteral("[  ]"));
    setFont(DialogFont());
    const DialogUnits units(font());

    toCalendar_ = new QRadioButton(QStringLiteral("[ 时间戳 -> 日期时间 ]"), this);
    toCalendar_->setObjectName(IdName(1061));
    toStamp_ = new QRadioButton(QStringLiteral("[ 日期时间 -> 时间戳 ]"), this);
    toStamp_->setObjectName(IdName(1062));
    auto* directions = new QButtonGroup(this);
    directions->addButton(toCalendar_);
    directions->addButton(toStamp_);
    connect(toCalendar_, &QRadioButton::clicked, this, [this] { SetConversionMode(kStampToCalendar); });
    connect(toStamp_, &QRadioButton::clicked, this, [this] { SetConversionMode(kCalendarToStamp); });

    upperLabel_ = new QLabel(this);
    upperLabel_->setObjectName(IdName(1075));
    lowerLabel_ = new QLabel(this);
    lowerLabel_->setObjectName(IdName(1076));
    stamp_ = new FieldEdit(this);
    stamp_->setObjectName(IdName(1000));
    stamp_->SetLimit(static_cast<int>(kStampTextLimit));
    time_ = new QTimeEdit(this);
    time_->setObjectName(IdName(1087));
    time_->setDisplayFormat(QStringLiteral("H:mm:ss"));
    time_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    date_ = new QDateEdit(this);
    date_->setObjectName(IdName(1086));
    date_->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    date_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    date_->setCalendarPopup(true);
    // The three value controls share one fixed width, so the stamp field and the time picker fill
    // column 1 alike, whichever row PlaceRows puts them in.
    for (QWidget* value : std::initializer_list<QWidget*>{stamp_, time_, date_}) value->setFixedWidth(units.X(kValueWidth));
    // Both pickers start at stamp 0, as the converter's members do.
    if (auto epoch = LocalCalendarTime(0)) ShowCalendar(*epoch);

    auto* compute = new QPushButton(QStringLiteral("计算(&K)"), this);
    compute->setObjectName(IdName(1080));
    auto* now = new QPushButton(QStringLiteral("此刻(&T)"), this);
    now->setObjectName(IdName(1082));
    ok_ = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok_->setObjectName(IdName(1));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(IdName(2));
    // As a tool the converter has no OK button: Enter computes.
    if (!showOkButton_) {
        ok_->setDefault(false);
        ok_->setAutoDefault(false);
        compute->setDefault(true);
    }
    connect(compute, &QPushButton::clicked, this, &CTimeStampDlg::ConvertNow);
    connect(now, &QPushButton::clicked, this, &CTimeStampDlg::SetToCurrentTime);
    connect(ok_, &QPushButton::clicked, this, &CTimeStampDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CTimeStampDlg::reject);

    auto* directionBox = new QGroupBox(this);
    auto* directionRow = new QHBoxLayout(directionBox);
    directionRow->addWidget(toCalendar_);
    directionRow->addWidget(toStamp_);
    directionRow->addStretch(1);

    auto* valueBox = new QGroupBox(this);
    // Column 0 holds the labels, column 1 the stamp or the time, and column 2 the date; stretching
    // the empty column 3 keeps them packed to the left.
    rows_ = new QGridLayout(valueBox);
    rows_->setHorizontalSpacing(units.X(4));
    rows_->addWidget(upperLabel_, 0, 0);
    rows_->addWidget(lowerLabel_, 1, 0);
    rows_->setColumnStretch(3, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(directionBox);
    left->addWidget(valueBox);
    auto* right = new QVBoxLayout;
    for (QPushButton* button : {compute, now, ok_, cancel}) {
        button->setMinimumWidth(units.X(50));
        right->addWidget(button);
    }
    right->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(units.X(7), units.Y(4), units.X(7), units.Y(4));
    layout->addLayout(left, 1);
    layout->addLayout(right);

    CenterOnScreen(this, units.Size(kTemplateSize.width(), kTemplateSize.height()));
    // Applies the opener's mode, so the window opens with its title, its labels and a first
    // conversion of the starting text.
    SetConversionMode(conversionMode_);
}

QDialog* CTimeStampDlg::CreateTool(CMainFrame* owner, int command) {
    if (command != cmd::kTimeStampToDate && command != cmd::kDateToTimeStamp) return nullptr;
    // A tool window starts from the stamp text "0" and has no OK button.
    auto* dialog = new CTimeStampDlg(owner, command == cmd::kTimeStampToDate ? kStampToCalendar : kCalendarToStamp,
                                     false, QStringLiteral("0"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

// Runs modally on the stack. valueText changes only on OK, when it takes what accept stored; on
// cancel it is left as it was.
bool CTimeStampDlg::Pick(QWidget* owner, QString& valueText) {
    CTimeStampDlg dialog(owner, kStampToCalendar, true, valueText);
    if (dialog.exec() != QDialog::Accepted) return false;
    valueText = dialog.ValueText();
    return true;
}

// Removing the three value controls first lets them move to the other row. Example: stampAbove
// true puts the stamp in row 0 beside the upper label (时间戳值 in that direction) and the time and
// date in row 1.
void CTimeStampDlg::PlaceRows(bool stampAbove) {
    for (QWidget* value : std::initializer_list<QWidget*>{stamp_, time_, date_}) rows_->removeWidget(value);
    const int stampRow = stampAbove ? 0 : 1;
    const int pickerRow = stampAbove ? 1 : 0;
    rows_->addWidget(stamp_, stampRow, 1);
    rows_->addWidget(time_, pickerRow, 1);
    rows_->addWidget(date_, pickerRow, 2);
}

// Leaves conversionMode_ untouched. In the stamp direction the stamp field becomes editable and is
// reloaded from valueText_, while the pickers are disabled. In the calendar direction the pickers
// are editable and the stamp field turns read-only, keeping its text until ConvertNow overwrites
// it.
void CTimeStampDlg::SetConversionMode(int mode) {
    const bool toCalendar = mode == kStampToCalendar;
    if (toCalendar) {
        setWindowTitle(QStringLiteral("[ 时间戳 -> 日历时间 ]"));
        toCalendar_->setChecked(true);
        upperLabel_->setText(QStringLiteral("时间戳值："));
        lowerLabel_->setText(QStringLiteral("日历时间："));
        stamp_->setText(valueText_);
    } else {
        setWindowTitle(QStringLiteral("[ 日历时间 -> 时间戳 ]"));
        toStamp_->setChecked(true);
        upperLabel_->setText(QStringLiteral("日历时间："));
        lowerLabel_->setText(QStringLiteral("时间戳值："));
    }
    time_->setEnabled(!toCalendar);
    date_->setEnabled(!toCalendar);
    stamp_->setReadOnly(!toCalendar);
    PlaceRows(toCalendar);
    // Set again on every switch; only a dialog made through Pick shows it.
    ok_->setVisible(showOkButton_);
    ConvertNow();
}

void CTimeStampDlg::ShowCalendar(const CalendarTime& time) {
    date_->setDate(QDate(time.year, time.month, time.day));
    time_->setTime(QTime(time.hour, time.minute, time.second));
}

// Chooses the direction by the checked radio button, not by conversionMode_. Either way the result
// lands in both the stamp field and valueText_, so in the calendar direction the stamp field also
// shows the computed stamp.
void CTimeStampDlg::ConvertNow() {
    QString result;
    if (toCalendar_->isChecked()) {
        StampConversion conversion = ConvertStampText(stamp_->text().toStdString());
        // A negative stamp cannot be shown: the pickers stay as they were.
        if (conversion.calendar) ShowCalendar(*conversion.calendar);
        result = QString::fromStdString(conversion.stampText);
    } else {
        // Parses the texts the pickers display, in their H:mm:ss and yyyy-M-d formats, rather than
        // their QTime and QDate values.
        CalendarTime calendar = ParseDateTimeText(time_->text().toStdString(), date_->text().toStdString());
        result = QString::fromStdString(StampTextFromCalendar(calendar));
    }
    valueText_ = result;
    stamp_->setText(result);
}

// The pickers are set by turning the new stamp text back into local calendar time, so they show
// the time the stamp holds. When LocalCalendarTime yields nothing, they keep their earlier values.
void CTimeStampDlg::SetToCurrentTime() {
    const std::string stamp = StampTextFromCalendar(CurrentLocalTime());
    valueText_ = QString::fromStdString(stamp);
    stamp_->setText(valueText_);
    if (auto calendar = LocalCalendarTime(StampFromText(stamp))) ShowCalendar(*calendar);
}

// Reads the stamp field rather than valueText_, so text typed since the last conversion is still
// what Pick hands back, after PadStampText.
void CTimeStampDlg::accept() {
    valueText_ = QString::fromStdString(PadStampText(stamp_->text().toStdString()));
    QDialog::accept();
}

}  // namespace vantle

#pragma once
// The time stamp converter: a PE time stamp (up to eight hexadecimal digits) to the local date
// and time of two pickers, and back. It runs as a tool window of its own (a new one for every
// command) and as the modal picker of the editors' time stamp fields.

#include <QDialog>
#include <QString>

#include "core/tools/TimeStampConvert.h"

class QDateEdit;
class QGridLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimeEdit;

namespace vantle {

class CMainFrame;
class FieldEdit;

class CTimeStampDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 137;
    // The two directions (ConversionMode).
    static constexpr int kCalendarToStamp = 0;
    static constexpr int kStampToCalendar = 1;

    // A converter in `conversionMode`, showing its OK button or not, starting from `valueText`.
    CTimeStampDlg(QWidget* owner, int conversionMode, bool showOkButton, const QString& valueText);

    // The tool window of command 32773 (time stamp to calendar time) or 32774 (the reverse):
    // modeless, owned by the main window, gone when closed; nullptr for another command.
    static QDialog* CreateTool(CMainFrame* owner, int command);
    // The converter as the picker of a time stamp field: modal, in the time stamp to calendar
    // time direction, with its OK button. True when it ended with OK; `valueText` then holds
    // its eight-character stamp text.
    static bool Pick(QWidget* owner, QString& valueText);

    // The time stamp text handed in and out.
    QString ValueText() const { return valueText_; }

    // Switches the direction shown (the radio buttons do this); the opener's ConversionMode
    // stays as it was. Ends with a conversion in the new direction.
    void SetConversionMode(int mode);
    // "计算(&K)": converts in the direction whose radio button is checked.
    void ConvertNow();
    // "此刻(&T)": the stamp and the pickers become the current local time.
    void SetToCurrentTime();

    void accept() override;

private:
    void ShowCalendar(const CalendarTime& time);
    void PlaceRows(bool stampAbove);

    int conversionMode_;
    bool showOkButton_;
    QString valueText_;

    QRadioButton* toCalendar_;
    QRadioButton* toStamp_;
    QLabel* upperLabel_;
    QLabel* lowerLabel_;
    FieldEdit* stamp_;
    QTimeEdit* time_;
    QDateEdit* date_;
    QPushButton* ok_;
    QGridLayout* rows_;
};

}  // namespace vantle

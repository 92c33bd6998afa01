#pragma once
// What the pickers share: a small modal dialog that turns one value text into a selection and
// hands a value text back when it ends with "确定(&O)". Each run builds the window anew from the
// text the editor gives it; "取消(&C)", Escape and the close box leave the text as it was.

#include <QDialog>
#include <QString>

#include "gui/platform/DialogUnits.h"

class QPushButton;

namespace vantle {

class CPickerDlg : public QDialog {
    Q_OBJECT
public:
    // The value text handed in, and after OK the one handed back.
    QString ValueText() const { return valueText_; }

protected:
    CPickerDlg(QWidget* owner, int templateId, const QString& caption, QSize templateUnits, const QString& valueText);

    const DialogUnits& Units() const { return units_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

    QString valueText_;

    void showEvent(QShowEvent* event) override;

private:
    bool sizeFixed_ = false;
    DialogUnits units_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// Runs the picker `Picker` modally over `owner` with `valueText`; true when it ended with OK,
// `valueText` then holding the text it hands back.
template <class Picker>
bool RunPicker(QWidget* owner, QString& valueText) {
    Picker picker(owner, valueText);
    if (picker.exec() != QDialog::Accepted) return false;
    valueText = picker.ValueText();
    return true;
}

}  // namespace vantle

#pragma once
// The About box: a modal dialog with the program's description in an edit control.

#include <QDialog>

class QPlainTextEdit;

namespace vantle {

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 100;

    explicit CAboutDlg(QWidget* parent = nullptr);

    // The description, each line ended by "\r\n".
    static QString Description();

    // Shows the box modally over `owner`.
    static void Run(QWidget* owner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* text_;
};

}  // namespace vantle

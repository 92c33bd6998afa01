#pragma once
// What the three list viewers share: a modeless tool window owned by the main window, in the
// dialog font at its template size, centred on the screen; the slot of its kind, cleared when
// it ends; the status line in its group box (static 1075); and the bottom buttons "保存(&S)"
// (1, the default button, never enabled: nothing is written), "刷新(&R)" (3) and "取消(&C)" (2).

#include <QDialog>
#include <QPointer>

#include "gui/window/ToolWindow.h"
#include "gui/platform/DialogUnits.h"

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vantle {

class CMainFrame;

class ViewerDialog : public QDialog {
    Q_OBJECT

public:
    QLabel* StatusLine() const { return status_; }
    // The template's size in pixels (the first size, unless the screen is smaller).
    QSize TemplatePixelSize() const { return units_.Size(templateSize_.width(), templateSize_.height()); }
    // The text static 1075 shows.
    QString ShownStatus() const;

protected:
    // `templateSize` in dialog units.
    ViewerDialog(CMainFrame* owner, DialogKind kind, int templateId, const QString& title, QSize templateSize);

    // The status group box (at most `widthUnits` wide, 0 for no limit; give it stretch 1 in its
    // row) and the three buttons in a row.
    QGroupBox* MakeStatusGroup(int widthUnits);
    QHBoxLayout* MakeButtonRow();
    // Sets the status line to a core text.
    void ShowStatus(const std::string& text);
    // A read-only pane of lines (the unwind information, the metadata), not wrapped, with the id
    // `id`; SetPaneText shows a core text ("\r\n" lines) in it.
    QPlainTextEdit* MakeTextPane(int id);
    static void SetPaneText(QPlainTextEdit* pane, const std::string& text);
    // First size and place: the template size, centred on the screen.
    void PlaceFirst();

    const DialogUnits& Units() const { return units_; }

    // Cancel, Escape and the close box, and the Save handler the disabled button never reaches,
    // all end here: the slot's open flag is cleared and the window goes.
    void done(int result) override;

signals:
    void RefreshClicked();

private:
    QPointer<CMainFrame> owner_;
    DialogKind kind_;
    QSize templateSize_;
    DialogUnits units_;
    QLabel* status_ = nullptr;
};

}  // namespace vantle

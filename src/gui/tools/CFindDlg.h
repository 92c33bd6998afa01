#pragma once
// The find dialog: searches the structure report for a text.
//
// The first press of "查找下一个(&F)" colours every occurrence red and selects the first; each
// further press with the same text steps to the next or the previous occurrence, in the direction
// chosen, while the find-count pane shows which one is selected ("查找: [i/n]"). The search runs
// on the find thread: the text field, the search button and both direction buttons stay disabled
// until it ends. "取消(&C)", Escape and the close box stop a running search at once, clear the
// red and end the dialog. The comparison never minds case, so its check box is always ticked.
// At most one find dialog exists; the main frame keeps it in its find slot.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vantle {

class CMainFrame;

class CFindDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 146;

    explicit CFindDlg(CMainFrame* owner);
    ~CFindDlg() override;

    // Starts a search for the text in the field (the search button and Enter).
    void OnFindNext();
    // Enables or disables the text field, the search button and both direction buttons.
    void SetSearchControlsEnabled(bool enabled);

public slots:
    // Stops a running search, clears the highlighting and ends the dialog.
    void reject() override;

private:
    CMainFrame* owner_;
    QLineEdit* text_;
    QRadioButton* up_;
    QRadioButton* down_;
    QCheckBox* ignoreCase_;
    QPushButton* findNext_;
};

}  // namespace vantle

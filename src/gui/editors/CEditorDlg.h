#pragma once
// What every header editor shares: a modeless tool window owned by the main window, one slot
// per kind, a column of hexadecimal fields beside the PE field names, "保存(&S)" (disabled: the
// program never writes), "刷新(&R)" to read the file again and "取消(&C)". The fields and their
// labels come from the core's page of the editor (core/editors), so the window and the
// command-line tool show the same texts.

#include <QDialog>
#include <QString>

#include <functional>
#include <map>

#include "core/editors/EditorPage.h"
#include "core/image/ImageFile.h"
#include "gui/window/ToolWindow.h"
#include "gui/platform/DialogUnits.h"

class QGroupBox;
class QLayout;
class QLabel;
class QPushButton;

namespace vantle {

class CMainFrame;
class FieldEdit;

// A "…" button of an editor: its id, the field it serves and the picker it runs modally over
// `owner` (true when the picker ended with OK and left its value in `valueText`).
struct PickerButton {
    int id;
    int fieldId;
    bool (*pick)(QWidget* owner, QString& valueText);
};

class CEditorDlg : public QDialog {
    Q_OBJECT

public:
    // Every field text becomes empty.
    virtual void ClearFields();
    // Reads the file now open afresh and shows what it holds; with no file, a file that cannot
    // be opened or one that is not a PE image, the fields stay empty. Refresh, and the reload
    // after another file was opened, run this.
    void LoadFields();

    // The field with the edit id `id`, nullptr for none.
    FieldEdit* Field(int id) const;

    void done(int result) override;

protected:
    CEditorDlg(CMainFrame* owner, DialogKind kind, int templateId, QSize templateUnits);

    // The editor's page for `file` (nullptr: no PE image to read).
    virtual EditorPage ReadPage(const ImageFile* file) = 0;
    // Shows a page: for a page read from a PE image every text, label, limit and read-only
    // state; otherwise only the caption, the fields staying empty and the rest as it was.
    virtual void ShowPage(const EditorPage& page);

    // Makes the edit field of `field` (object name "id" + its id, the page's limit), `widthUnits`
    // dialog units wide (0: as wide as the layout makes it). Its left and right labels are made
    // too; RightLabel/LeftLabel give them.
    FieldEdit* MakeField(const EditorField& field, int widthUnits);
    QLabel* LeftLabel(int id) const;
    QLabel* RightLabel(int id) const;
    // A push button with `text` and the object name "id" + `id`.
    QPushButton* MakeButton(int id, const QString& text);

    // Makes a "…" button that runs its picker on its field (see PickInto).
    QPushButton* MakePickerButton(const PickerButton& picker);

    // The group box framing the fields; the editor gives it its layout.
    QGroupBox* FieldsBox() const { return fieldsBox_; }
    // The margins and spacing of a layout of field rows: close enough that the rows fit the
    // template's size with any of the dialog font's faces.
    void SetRowSpacing(QLayout* layout) const;
    const DialogUnits& Units() const { return units_; }
    CMainFrame* Owner() const { return owner_; }

    // Centres the window on the desktop at its template size and reads the file: the end of
    // every editor's construction.
    void Initialise();

    // The picker protocol of a "…" button: the field's text as it stands goes to `pick`, which
    // runs the picker modally; when it ends with OK, the text it hands back replaces the
    // field's text.
    void PickInto(int fieldId, const std::function<bool(QString& valueText)>& pick);

private:
    CMainFrame* owner_;
    DialogKind kind_;
    QSize templateUnits_;
    DialogUnits units_;
    QGroupBox* fieldsBox_;
    std::map<int, FieldEdit*> fields_;
    std::map<int, QLabel*> leftLabels_;
    std::map<int, QLabel*> rightLabels_;
};

// How the frame makes an editor (over the main window) and reloads it (its LoadFields).
template <class Editor>
ToolWindowFactory EditorWindow() {
    return {[](CMainFrame* owner) -> QDialog* { return new Editor(owner); },
            [](QDialog* dialog) {
                if (auto* editor = qobject_cast<CEditorDlg*>(dialog)) editor->LoadFields();
            }};
}

}  // namespace vantle

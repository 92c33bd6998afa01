#pragma once
// The debug directory viewer: one debug directory entry as eight fields, the .pdb path its data
// names with the file offset of that path, and a hint whether the image has debug information.
// The Type field has the debug type picker, TimeDateStamp the time stamp converter.

#include <QString>

#include "gui/editors/CEditorDlg.h"

class QLabel;

namespace vantle {

class CDebugDirectoryDlg : public CEditorDlg {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 144;
    explicit CDebugDirectoryDlg(CMainFrame* owner);

    void ClearFields() override;

protected:
    EditorPage ReadPage(const ImageFile* file) override;
    void ShowPage(const EditorPage& page) override;

private:
    QLabel* hint_;       // 1010
    QString hintText_;   // of the last reading
};

}  // namespace vantle

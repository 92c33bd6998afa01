#pragma once
// The file header editor: the seven members of IMAGE_FILE_HEADER, with the machine and
// characteristics pickers and the time stamp converter behind their "…" buttons.

#include "gui/editors/CEditorDlg.h"

namespace vantle {

class CFileHeaderDlg : public CEditorDlg {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 134;
    explicit CFileHeaderDlg(CMainFrame* owner);

protected:
    EditorPage ReadPage(const ImageFile* file) override;
};

}  // namespace vantle

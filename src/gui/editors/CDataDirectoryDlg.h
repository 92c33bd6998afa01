#pragma once
// The data directory editor: the sixteen entries of the data directory as RVA and size fields.
// Three rows open the viewer of their directory (import table, debug directory, bound import)
// through its slot, each button enabled while that viewer exists in the program.

#include "gui/editors/CEditorDlg.h"

namespace vantle {

class CDataDirectoryDlg : public CEditorDlg {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 140;
    explicit CDataDirectoryDlg(CMainFrame* owner);

protected:
    EditorPage ReadPage(const ImageFile* file) override;
};

}  // namespace vantle

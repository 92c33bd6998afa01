#pragma once
// The DOS header editor: the nineteen members of IMAGE_DOS_HEADER as hexadecimal fields.

#include "gui/editors/CEditorDlg.h"

namespace vantle {

class CDosHeaderDlg : public CEditorDlg {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 133;
    explicit CDosHeaderDlg(CMainFrame* owner);

protected:
    EditorPage ReadPage(const ImageFile* file) override;
};

}  // namespace vantle

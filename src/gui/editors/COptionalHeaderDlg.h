#pragma once
// The optional header editor: thirty fields up to NumberOfRvaAndSizes in two columns, in the
// 32-bit or 64-bit layout the file header's Machine names, with the subsystem picker.

#include "gui/editors/CEditorDlg.h"

namespace vantle {

class COptionalHeaderDlg : public CEditorDlg {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 138;
    explicit COptionalHeaderDlg(CMainFrame* owner);

protected:
    EditorPage ReadPage(const ImageFile* file) override;
};

}  // namespace vantle

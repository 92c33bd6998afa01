#pragma once
// The load configuration viewer: the fields its Size covers in the editors' manner, GuardFlags by
// name, and the SafeSEH and Control Flow Guard tables below them.

#include "gui/editors/CFieldListDlg.h"

namespace vantle {

class CLoadConfigDlg : public CFieldListDlg {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 152;
    explicit CLoadConfigDlg(CMainFrame* owner);

protected:
    EditorPage ReadPage(const ImageFile* file) override;
};

}  // namespace vantle

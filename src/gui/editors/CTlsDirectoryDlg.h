#pragma once
// The TLS viewer: the fields of the TLS directory in the editors' manner, the alignment its
// Characteristics name, and the callbacks below them.

#include "gui/editors/CFieldListDlg.h"

namespace vantle {

class CTlsDirectoryDlg : public CFieldListDlg {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 151;
    explicit CTlsDirectoryDlg(CMainFrame* owner);

protected:
    EditorPage ReadPage(const ImageFile* file) override;
};

}  // namespace vantle

#pragma once
// The export viewer: the fields of the export directory above, with the DLL name its Name points
// to and the time stamp converter on TimeDateStamp, and the exports in ordinal order below.

#include <map>
#include <memory>
#include <string>

#include "gui/viewers/ViewerDialog.h"

namespace vantle {

class ExportRows;
class FieldEdit;
class ReportList;

class CExportDirectoryDlg : public ViewerDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 148;

    explicit CExportDirectoryDlg(CMainFrame* owner);

    // Reads the file now open afresh: the directory's fields, the list and the status line.
    void LoadExports();

    ReportList* Exports() const { return exports_; }
    // The field with the id `id` (1000 to 1010, 1200), nullptr for none.
    FieldEdit* Field(int id) const;

private:
    ReportList* exports_;
    std::map<int, FieldEdit*> fields_;
};

ToolWindowFactory ExportDirectoryWindow();

}  // namespace vantle

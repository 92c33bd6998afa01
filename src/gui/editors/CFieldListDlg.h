#pragma once
// An editor whose fields stand above a list: the TLS directory with its callbacks, the load
// configuration with its tables. The fields are laid out in columns in a scrolling box; a field
// the page of a reading does not hold (the load configuration's Size decides how many) is
// hidden. Below the list, the status line (static 1075).

#include <memory>
#include <string>

#include "core/viewers/RowTable.h"
#include "gui/editors/CEditorDlg.h"

class QLabel;

namespace vantle {

class ReportList;

class CFieldListDlg : public CEditorDlg {
    Q_OBJECT

public:
    void ClearFields() override;

    ReportList* List() const { return list_; }
    QLabel* StatusLine() const { return status_; }

protected:
    // `allFields`: every field the window can show, in order; `columns` of them side by side;
    // `listId` the list's id, `emptyRows` an empty table of its kind.
    CFieldListDlg(CMainFrame* owner, DialogKind kind, int templateId, QSize templateUnits, const EditorPage& allFields,
                  int columns, int listId, std::shared_ptr<const RowTable> emptyRows);

    void ShowPage(const EditorPage& page) override;
    // What the reading found beyond the fields: its rows and its status line.
    void SetListing(std::shared_ptr<const RowTable> rows, std::string status);

private:
    ReportList* list_;
    QLabel* status_;
    std::shared_ptr<const RowTable> emptyRows_;
    std::shared_ptr<const RowTable> rows_;
    std::string statusText_;
};

}  // namespace vantle

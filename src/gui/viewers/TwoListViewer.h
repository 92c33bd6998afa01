#pragma once
// What the viewers of descriptors share (imports, delay imports, bound imports): the descriptor
// list above and, for the descriptor picked, its rows in the list below. A pick by click, by key
// or by right click (before its menu) highlights the descriptor and lists its rows; the highlight
// is kept across loads; the status line is the descriptor count with what the lower list adds.

#include <memory>
#include <string>
#include <utility>

#include "gui/viewers/ViewerDialog.h"

namespace vantle {

class ReportList;
class RowTable;

class TwoListViewer : public ViewerDialog {
    Q_OBJECT

public:
    // Empties both lists, fills the descriptor list anew from the file and sets the status line.
    virtual void LoadDescriptors() = 0;
    // Moves the highlight to the selection-mark row, then lists its rows.
    void SelectDescriptor();

    ReportList* Descriptors() const { return descriptors_; }

    // The descriptor row that carries the highlight, -1 for none; kept across loads.
    int HighlightedRow = -1;
    // The descriptor count text ("[导入表]数目：N").
    std::string StatusText;

protected:
    // The two lists of one kind each (empty rows until the first load), with their ids and the
    // menus of their rows.
    struct Lists {
        std::shared_ptr<const RowTable> upper;
        std::shared_ptr<const RowTable> lower;
        int upperId;
        int lowerId;
        int upperMenu;
        int lowerMenu;
    };
    TwoListViewer(CMainFrame* owner, DialogKind kind, int templateId, const QString& title, QSize templateSize,
                  const Lists& lists);

    // Shows new descriptor rows with an empty lower list, and the status line `status`.
    void ShowDescriptors(std::shared_ptr<const RowTable> descriptors, std::shared_ptr<const RowTable> emptyLower,
                         std::string status);
    // Lists the rows of the descriptor under the selection mark (ListRowsOf); with none, the
    // lower list keeps its rows and the status line shows the count alone.
    void LoadLower();
    // The lower list's rows for descriptor `row`, and what they add to the status line.
    virtual std::pair<std::shared_ptr<const RowTable>, std::string> ListRowsOf(size_t row) = 0;

    ReportList* lower_;
    ReportList* descriptors_;
};

}  // namespace vantle

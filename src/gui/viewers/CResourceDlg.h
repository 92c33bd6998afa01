#pragma once
// The resource viewer: the resource tree on the left (type, name, language), and for the leaf
// picked its data entry and its content on the right: version information, text, a picture, the
// members of an icon or cursor group, a string table, or a hex dump. "导出(&E)..." saves the
// leaf to a new file the user names.

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/viewers/ViewerDialog.h"

class QLabel;
class QListView;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeView;

namespace vantle {

class HexDumpModel;
class ResourceTreeModel;

class CResourceDlg : public ViewerDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 153;
    // Its kind of window is the command that opens it.
    // The pages of the content pane, in their order.
    enum Page { TextPage, PicturePage, GroupPage, HexPage, EmptyPage };

    explicit CResourceDlg(CMainFrame* owner);

    // Reads the tree anew from the current file; nothing is picked afterwards.
    void LoadResources();
    // Picks a node (as a click does) and shows it.
    void SelectNode(uint32_t node);
    // Saves the picked leaf: asks for a name, writes the file, reports a failure in a box.
    void ExportSelected();

    ResourceTreeModel* Model() const { return model_; }
    QTreeView* TreeView() const { return treeView_; }
    Page CurrentPage() const;
    // The picture shown (null when there is none, or it cannot be shown).
    const QImage& Picture() const { return picture_; }

private:
    void ShowNode(uint32_t node);
    void ShowPicture(const std::vector<uint8_t>& imageFile, const char* format);

    ResourceTreeModel* model_;
    HexDumpModel* dumpModel_;
    QTreeView* treeView_;
    QLabel* entry_;
    QStackedWidget* pages_;
    QPlainTextEdit* text_;
    QLabel* pictureLabel_;
    QListWidget* members_;
    QListView* dump_;
    QPushButton* export_;
    QImage picture_;
    uint32_t shown_ = 0xFFFFFFFF;
};

ToolWindowFactory ResourceWindow();

}  // namespace vantle

// The toolkit's own texts speak the program's language: the Open dialog, the pages' right-click
// menus, the frame's right-click menu.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

#include "gui/app/CVantleView.h"
#include "gui/app/Commands.h"
#include "gui/app/ShellGlobals.h"
#include "gui/app/StructurePage.h"
#include "gui/platform/TextView.h"
#include "GuiTestSupport.h"
#include "support/PeBuilder.h"

namespace vantle::test {
namespace {

// Collects the texts of a menu's actions in order, skipping separators, so that a check compares
// only the named entries.
QStringList ActionTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator()) texts << action->text();
    return texts;
}

using ToolkitTextsTest = MainWindowTest;

// The Open command shows a modal file dialog, and trigger() does not return until that dialog
// ends. The lambda therefore runs from a zero-delay timer inside the dialog's event loop, fills
// the captured lists and flags, and then rejects the dialog. seen records whether it ran at all.
TEST_F(ToolkitTextsTest, OpenDialogSpeaksChineseAndShowsEveryColumn) {
    Start();
    // A file holding MZ, named program.exe, gives the dialog's folder at least one entry to list.
    const TempFile file(std::string_view("MZ"), "program.exe");
    const QString folder = QFileInfo(QString::fromStdString(file.Path())).absolutePath();
    QStringList buttons, labels, columns;
    bool listed = false, dateShownInFull = false;
    bool seen = false;
    // The dialog is modal: look at it once it is up, then cancel it.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // When no file dialog is the active modal widget, seen stays false and the assertion after
        // trigger() fails.
        if (dialog == nullptr) return;
        seen = true;
        for (const QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons()) buttons << button->text();
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty()) labels << label->text();
        // A folder with a file in it, listed in detail.
        dialog->setDirectory(folder);
        dialog->setViewMode(QFileDialog::Detail);
        const auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        // qWaitFor keeps processing events until the folder's first row appears or the wait times
        // out; listed records which of the two happened.
        listed = QTest::qWaitFor([&] { return tree->model()->rowCount(tree->rootIndex()) > 0; });
        // A short extra pause lets the view finish laying out before the header is measured.
        QTest::qWait(50);
        for (int i = 0; i < tree->model()->columnCount(tree->rootIndex()); ++i)
            columns << tree->model()->headerData(i, Qt::Horizontal).toString();
        // The last column (the date) is as wide as its texts and lies wholly in sight.
        const QHeaderView* header = tree->header();
        // logicalIndex of the last visual position finds the rightmost column, even if the columns
        // were reordered.
        const int last = header->logicalIndex(header->count() - 1);
        // The cast reaches the public sizeHintForColumn of QAbstractItemView, since QTreeView's
        // override is protected.
        dateShownInFull = header->sectionSize(last) >= static_cast<const QAbstractItemView*>(tree)->sizeHintForColumn(last) &&
                          header->sectionViewportPosition(last) + header->sectionSize(last) <= tree->viewport()->width();
        // Rejecting ends the modal loop, so trigger() returns and the checks below run.
        dialog->reject();
    });
    frame->Action(cmd::kFileOpen)->trigger();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(buttons.contains(QStringLiteral("打开(&O)"))) << buttons.join(u',').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("取消"))) << buttons.join(u',').toStdString();
    for (const char* label : {"查找范围：", "文件名称(&N)：", "文件类型："})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(label))) << label << " in " << labels.join(u',').toStdString();
    EXPECT_EQ(columns, (QStringList{"名称", "体积", "类型", "修改日期"}));
    EXPECT_TRUE(listed);
    EXPECT_TRUE(dateShownInFull);
    // Cancel opened nothing.
    EXPECT_TRUE(Shell().CurrentFilePath.empty());
}

// The info pane's standard menu and the structure page's text control menu must each hold exactly
// two entries, Copy and then Select All. startsWith leaves room for a shortcut text after each
// name.
TEST_F(ToolkitTextsTest, RightClickMenusSpeakChinese) {
    Start();
    auto* info = Find<QPlainTextEdit>(frame, QStringLiteral("id1089"));
    ASSERT_NE(info, nullptr);
    // The caller owns the menus that createStandardContextMenu and createPopupMenu return, hence
    // the unique_ptr holders.
    std::unique_ptr<QMenu> infoMenu(info->createStandardContextMenu());
    std::unique_ptr<QMenu> reportMenu(Shell().TheStructurePage->TextControl()->CreateContextMenu());
    for (const QMenu* menu : {infoMenu.get(), reportMenu.get()}) {
        const QStringList texts = ActionTexts(*menu);
        ASSERT_EQ(texts.size(), 2);
        EXPECT_TRUE(texts[0].startsWith(QStringLiteral("复制(&C)"))) << texts[0].toStdString();
        EXPECT_TRUE(texts[1].startsWith(QStringLiteral("全选"))) << texts[1].toStdString();
    }
    // The frame's own menu, over the toolbar and the menu bar, names the toolbar.
    std::unique_ptr<QMenu> frameMenu(frame->createPopupMenu());
    ASSERT_NE(frameMenu, nullptr);
    EXPECT_EQ(ActionTexts(*frameMenu), QStringList{QStringLiteral("工具栏")});
}

}  // namespace
}  // namespace vantle::test

// Copying from the structure page: the whole report of a huge image, exactly, and the page's
// right-click menu.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>

#include <cstdio>
#include <memory>

#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"
#include "core/report/StructureReport.h"
#include "gui/app/CVantleView.h"
#include "gui/app/FileInfoPage.h"
#include "gui/app/ShellGlobals.h"
#include "gui/app/StructurePage.h"
#include "gui/platform/TextView.h"
#include "GuiTestSupport.h"
#include "support/PeBuilder.h"

namespace vantle::test {
namespace {

// A PE32 image with the most sections a file header can count.
std::vector<uint8_t> ImageWithMostSections() {
    constexpr uint32_t kSections = 65535;
    PeBuilder pe = PeBuilder::Pe32();
    pe.Nt32(0x54, 0x400 + kSections * 40);  // SizeOfHeaders covers the table
    for (uint32_t i = 0; i < kSections; ++i) {
        char name[9];
        std::snprintf(name, sizeof name, ".s%05u", i);
        pe.AddSection({name, 0x1000, 0x1000 + i * 0x1000, 0, 0, 0x60000020});
    }
    return pe.Bytes();
}

// The core's report of `path` with "\n" line ends.
std::string ReportWithLf(const std::string& path) {
    SectionList sections;
    std::optional<ImageFile> file = ImageFile::Open(path);
    std::string report = BuildStructureReport(file ? &*file : nullptr, sections);
    std::string out;
    out.reserve(report.size());
    for (size_t i = 0; i < report.size(); ++i) {
        if (report[i] == '\r' && i + 1 < report.size() && report[i + 1] == '\n') continue;
        out += report[i];
    }
    return out;
}

// The action texts of a menu, separators left out.
QStringList ActionTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator()) texts << action->text();
    return texts;
}

using ReportCopyTest = MainWindowTest;

TEST_F(ReportCopyTest, WholeReportOfTheLargestSectionTableCopiesExactly) {
    const TempFile image(ImageWithMostSections(), "sections.exe");
    Start({"vantle", image.Path()});
    TextView* view = Shell().TheStructurePage->TextControl();
    ASSERT_GT(view->Text()->size(), size_t{80'000'000});

    frame->View()->ShowStructurePage();
    view->setFocus();
    QTest::keySequence(view, QKeySequence::SelectAll);
    QTest::keySequence(view, QKeySequence::Copy);

    const std::string expected = ReportWithLf(image.Path());
    // As a program pasting through the system clipboard gets it (UTF-8 bytes), and as text.
    const QByteArray bytes = QApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain"));
    ASSERT_EQ(static_cast<size_t>(bytes.size()), expected.size());
    EXPECT_TRUE(bytes == QByteArray::fromRawData(expected.data(), static_cast<qsizetype>(expected.size())));
    EXPECT_TRUE(QApplication::clipboard()->text() == QString::fromStdString(expected));
    // The clipboard shares the page's text rather than holding a converted copy of its own.
    EXPECT_GT(view->Text().use_count(), 1);
}

TEST_F(ReportCopyTest, PartOfTheReportCopiesItsCharactersAndLineEnds) {
    Start();
    StructurePage* page = Shell().TheStructurePage;
    page->SetReportText("一行\r\n第二 line\r\n\r\nlast\rline");
    TextView* view = page->TextControl();
    view->SetSelection(1, 15);
    view->Copy();
    // A lone "\r" is not a line end of the report's kind and stays as it is.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("行\n第二 line\n\nlas"));
    view->SetSelection(10, view->Length());
    view->Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("\n\nlast\rline"));
    // An empty selection leaves the clipboard alone.
    view->SetSelection(3, 3);
    view->Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("\n\nlast\rline"));
}

TEST_F(ReportCopyTest, ReportPageHasTheInformationPagesMenu) {
    Start();
    StructurePage* page = Shell().TheStructurePage;
    page->SetReportText("first\r\nsecond");
    TextView* view = page->TextControl();
    auto* info = Find<QPlainTextEdit>(frame, QStringLiteral("id1089"));
    ASSERT_NE(info, nullptr);

    std::unique_ptr<QMenu> infoMenu(info->createStandardContextMenu());
    std::unique_ptr<QMenu> reportMenu(view->CreateContextMenu());
    EXPECT_EQ(ActionTexts(*reportMenu), ActionTexts(*infoMenu));
    ASSERT_EQ(reportMenu->actions().size(), 3);

    // Nothing selected: only "select all" can be chosen; choosing it selects everything.
    QAction* copy = reportMenu->findChild<QAction*>(QStringLiteral("edit-copy"));
    QAction* all = reportMenu->findChild<QAction*>(QStringLiteral("select-all"));
    ASSERT_TRUE(copy && all);
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_TRUE(all->isEnabled());
    all->trigger();
    EXPECT_EQ(view->SelectionStart(), 0);
    EXPECT_EQ(view->SelectionEnd(), view->Length());
    std::unique_ptr<QMenu> again(view->CreateContextMenu());
    QAction* copyAgain = again->findChild<QAction*>(QStringLiteral("edit-copy"));
    ASSERT_NE(copyAgain, nullptr);
    ASSERT_TRUE(copyAgain->isEnabled());
    copyAgain->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("first\nsecond"));

    // A right click opens the menu over the page.
    frame->View()->ShowStructurePage();
    Settle();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), view->viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(view->viewport(), &click);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(ActionTexts(*popup), ActionTexts(*infoMenu));
    popup->close();
    Settle();
}

}  // namespace
}  // namespace vantle::test

/*
 * Tests how the main window opens files: from the command line, through the open command and
 * Ctrl+O, and by dropping paths on the view or the frame. Edge cases are no file, two files, a
 * folder and a file that is not a PE image. The expectations are not fixed texts. CoreTexts
 * computes them for each path by calling the core directly (BuildStructureReport and
 * FileInfoPageText), and ExpectShowing compares the shell's current path and section list, both
 * pages and their text controls against that result together. Two images built in memory, each
 * with its own section table, show that opening one file after another replaces everything shown.
 * A separate test checks that the open-dialog filters match their extensions in any letter case.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTest>
#include <QUrl>

#include <fstream>

#include "core/image/ImageFile.h"
#include "core/report/FileInfoPage.h"
#include "core/report/StructureReport.h"
#include "gui/app/CVantleView.h"
#include "gui/app/FileInfoPage.h"
#include "gui/app/PageTabCtrl.h"
#include "gui/app/ShellGlobals.h"
#include "gui/app/StructurePage.h"
#include "gui/platform/FileDialogs.h"
#include "gui/platform/TextView.h"
#include "GuiTestSupport.h"
#include "support/PeBuilder.h"

namespace vantle::test {
namespace {

// Two images with different section tables: the entry point lies in another section in each.
std::vector<uint8_t> ImageA() {
    // The entry point of this PE32 image is 0x1010. The other image is PE64 with entry 0x3020, so
    // the two images differ in bitness, entry point and sections.
    PeBuilder pe = PeBuilder::Pe32();
    pe.EntryPoint(0x1010);
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020}, "\x55\x8B\xEC");
    pe.AddSection({".data", 0x200, 0x2000, 0x200, 0x600, 0xC0000040});
    pe.Resize(0x800);
    return pe.Bytes();
}

std::vector<uint8_t> ImageB() {
    PeBuilder pe = PeBuilder::Pe64();
    pe.EntryPoint(0x3020);
    pe.AddSection({"CODE", 0x400, 0x1000, 0x400, 0x400, 0x60000020});
    pe.AddSection({"INIT", 0x200, 0x3000, 0x200, 0x800, 0x60000020}, "\x48\x83\xEC\x28");
    pe.AddSection({".reloc", 0x100, 0x4000, 0x200, 0xA00, 0x42000040});
    pe.Resize(0xC00);
    return pe.Bytes();
}

// What the core says for a path, computed apart from the program: the report, the section
// list it leaves, and the file information page in `mode`.
struct Expected {
    std::string report;
    SectionList sections;
    std::string info;
};

Expected CoreTexts(const std::string& path, FileInfoMode mode = FileInfoMode::FileInfo) {
    Expected e;
    {
        // An empty path opens nothing, so the report is built from a null image. The ImageFile
        // exists only inside this block, while e.sections, filled by the report, is used
        // afterwards for the info page.
        std::optional<ImageFile> file = path.empty() ? std::nullopt : ImageFile::Open(path);
        e.report = BuildStructureReport(file ? &*file : nullptr, e.sections);
    }
    e.info = FileInfoPageText(mode, path, e.sections);
    return e;
}

std::vector<std::vector<uint8_t>> Records(const SectionList& list) {
    std::vector<std::vector<uint8_t>> out;
    // The raw kSectionHeaderSize bytes of each header are copied, so two lists compare by content
    // and not by the pointers they hold.
    for (const SectionEntry& entry : list.Records()) out.emplace_back(entry.bytes, entry.bytes + kSectionHeaderSize);
    return out;
}

class FileOpeningTest : public MainWindowTest {
protected:
    FileInfoPage* Info() { return Shell().TheFileInfoPage; }
    StructurePage* Structure() { return Shell().TheStructurePage; }
    std::string Report() { return *Structure()->ReportText(); }

    // Both pages and the shared state show `path` as the core describes it.
    void ExpectShowing(const std::string& path, FileInfoMode mode = FileInfoMode::FileInfo) {
        // The same mode is passed to the core and to the page check, so FolderHint and FileInfo
        // cases share this helper.
        const Expected e = CoreTexts(path, mode);
        EXPECT_EQ(Shell().CurrentFilePath, path);
        EXPECT_EQ(Report(), e.report);
        EXPECT_EQ(Structure()->TextControl()->PlainText(), QString::fromStdString(e.report));
        EXPECT_EQ(Records(Shell().Sections), Records(e.sections));
        EXPECT_EQ(Info()->Mode(), mode);
        EXPECT_EQ(Info()->PageText(), e.info);
        // The control is compared with Shown(e.info), not with the page text itself.
        EXPECT_EQ(Info()->TextControl()->toPlainText(), Shown(e.info));
    }

    void Drop(QWidget* target, const QStringList& paths) {
        // The enter event must be accepted before the drop, as a real drag would require. Both
        // events use the target's centre and a copy action.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        EXPECT_TRUE(drop.isAccepted());
    }

    // Both images are written to disk for each test before any test calls Start.
    TempFile a{ImageA(), "a.exe"};
    TempFile b{ImageB(), "b.DLL"};
};

TEST_F(FileOpeningTest, StartWithoutArgumentsShowsTheDropHint) {
    Start({"vantle"});
    EXPECT_TRUE(Shell().CurrentFilePath.empty());
    EXPECT_TRUE(Report().empty());
    EXPECT_EQ(Info()->Mode(), FileInfoMode::DropHint);
    EXPECT_EQ(Info()->PageText(), FileInfoPageText(FileInfoMode::DropHint, "", SectionList{}));
    // With no file, page 130 (the file information page) is in front.
    EXPECT_EQ(Find<PageTabCtrl>(frame, "id1091")->FrontTemplateId(), 130);
}

TEST_F(FileOpeningTest, StartWithOnePathShowsThatFile) {
    Start({"vantle", a.Path()});
    ExpectShowing(a.Path());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Vantle v1.0.0.5"));
}

TEST_F(FileOpeningTest, StartWithTwoPathsOpensNothing) {
    Start({"vantle", a.Path(), b.Path()});
    EXPECT_TRUE(Shell().CurrentFilePath.empty());
    EXPECT_TRUE(Report().empty());
    EXPECT_EQ(Info()->Mode(), FileInfoMode::OneFileHint);
    EXPECT_EQ(Info()->PageText(), FileInfoPageText(FileInfoMode::OneFileHint, "", SectionList{}));
}

TEST_F(FileOpeningTest, OpenFromTheMenuAndByCtrlO) {
    Start();
    // Answers are handed out in call order, and asked counts the calls. The third, empty answer
    // acts as Cancel.
    std::vector<std::string> answers = {a.Path(), b.Path(), ""};
    int asked = 0;
    frame->View()->SetFileChooser([&](QWidget*) { return QString::fromStdString(answers[static_cast<size_t>(asked++)]); });

    frame->Action(57601)->trigger();
    ExpectShowing(a.Path());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Vantle v1.0.0.5"));

    // The Ctrl+O key click reaches the frame only once its window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::keyClick(frame, Qt::Key_O, Qt::ControlModifier);
    // asked reaching 2 proves that Ctrl+O went through the same chooser as the menu command.
    EXPECT_EQ(asked, 2);
    ExpectShowing(b.Path());

    // Cancel changes nothing.
    frame->Action(57601)->trigger();
    EXPECT_EQ(asked, 3);
    ExpectShowing(b.Path());
}

TEST_F(FileOpeningTest, FileAThenFileBShowsB) {
    Start({"vantle", a.Path()});
    frame->View()->SetFileChooser([&](QWidget*) { return QString::fromStdString(b.Path()); });
    frame->Action(57601)->trigger();
    ExpectShowing(b.Path());
}

TEST_F(FileOpeningTest, NotAPeFileLeavesTheStructurePageEmpty) {
    TempFile text(std::string_view("MZ but not a program\r\n"), "notes.exe");
    Start({"vantle", a.Path()});
    frame->View()->SetFileChooser([&](QWidget*) { return QString::fromStdString(text.Path()); });
    frame->Action(57601)->trigger();
    ExpectShowing(text.Path());
    EXPECT_TRUE(Report().empty());
    EXPECT_EQ(Shell().Sections.GetSectionCount(), 0u);
    FileInfoOutcome outcome = FileInfoOutcome::Pe;
    // Computed apart from the window: the core reports an outcome other than Pe for this text
    // file, which is why the report is empty.
    FileInfoPageText(FileInfoMode::FileInfo, text.Path(), SectionList{}, &outcome);
    EXPECT_NE(outcome, FileInfoOutcome::Pe);
}

TEST_F(FileOpeningTest, DropOneFileOnTheViewOrTheFrame) {
    Start();
    Drop(frame->View(), {QString::fromStdString(a.Path())});
    ExpectShowing(a.Path());
    Drop(frame->statusBar(), {QString::fromStdString(b.Path())});
    ExpectShowing(b.Path());
}

TEST_F(FileOpeningTest, DropTwoFilesShowsTheHintAndKeepsTheReport) {
    Start({"vantle", a.Path()});
    const std::string before = Report();
    // A drop of two paths opens neither. The current path, the report and the sections stay, and
    // only the info page switches to OneFileHint for the file still open.
    Drop(frame->View(), {QString::fromStdString(a.Path()), QString::fromStdString(b.Path())});
    EXPECT_EQ(Shell().CurrentFilePath, a.Path());
    EXPECT_EQ(Report(), before);
    EXPECT_EQ(Info()->Mode(), FileInfoMode::OneFileHint);
    EXPECT_EQ(Info()->PageText(), FileInfoPageText(FileInfoMode::OneFileHint, a.Path(), Shell().Sections));
}

TEST_F(FileOpeningTest, DropAFolderShowsTheFolderHint) {
    Start({"vantle", a.Path()});
    // A folder path becomes the current path, shown with FolderHint and an empty report.
    Drop(frame->View(), {QString::fromStdString(b.Dir())});
    ExpectShowing(b.Dir(), FileInfoMode::FolderHint);
    EXPECT_TRUE(Report().empty());
}

TEST_F(FileOpeningTest, EveryDropReloadsOpenToolWindowsTheCommandLineDoesNot) {
    int reloads = 0;
    Start();
    // The tool window is a plain QDialog with a counting reload callback. Command 32777 opens it,
    // so the drops below have an open window to reload.
    frame->SetToolWindow(DialogKind::SectionTable, {[](CMainFrame* owner) { return new QDialog(owner); },
                                                    [&](QDialog*) { ++reloads; }});
    frame->Action(32777)->trigger();
    Drop(frame->View(), {QString::fromStdString(a.Path()), QString::fromStdString(b.Path())});
    // Even the two-path drop that opened nothing counts as a reload.
    EXPECT_EQ(reloads, 1);
    Drop(frame->View(), {QString::fromStdString(a.Path())});
    EXPECT_EQ(reloads, 2);
    // A path given as a command line opens the file but does not reload the open tool window.
    frame->View()->ProcessCommandLine({"vantle", b.Path()});
    EXPECT_EQ(reloads, 2);
    ExpectShowing(b.Path());
}

TEST_F(FileOpeningTest, EnterAndEscapeInsideAPageDoNothing) {
    Start({"vantle", a.Path()});
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    auto* tabs = Find<PageTabCtrl>(frame, "id1091");
    // Pages 130 and 132 are checked with the text controls id1089 and id1097.
    for (int templateId : {130, 132}) {
        tabs->SelectPage(templateId);
        QWidget* page = tabs->currentWidget();
        QWidget* control = Find<QWidget>(page, templateId == 130 ? "id1089" : "id1097");
        const std::string info = Info()->PageText();
        const std::string report = Report();
        for (QWidget* target : {control, page}) {
            target->setFocus();
            // Return, Enter and Escape, whether the control or the page has the focus, must not
            // close the page or the frame, change the front page, or change either page's text.
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                QTest::keyClick(target, key);
                EXPECT_TRUE(page->isVisible()) << templateId;
                EXPECT_EQ(tabs->FrontTemplateId(), templateId);
            }
        }
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(Info()->PageText(), info);
        EXPECT_EQ(Report(), report);
        EXPECT_EQ(Info()->TextControl()->toPlainText(), Shown(info));
    }
}

TEST(OpenFileFiltersTest, NamesAndAnyCaseExtensions) {
    const QStringList filters = CVantleView::OpenFileNameFilters();
    ASSERT_EQ(filters.size(), 5);
    const QStringList names = {"PE Files(.exe;.dll;.sys)", "EXE Files(.exe)", "DLL Files(.dll)", "SYS Files(.sys)",
                               "All Files(*.*)"};
    // Each filter is its display name followed by " (" and its patterns.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(filters[i].startsWith(names[i] + QStringLiteral(" ("))) << filters[i].toStdString();

    // TempFile gives a directory holding "readme". The other files are written beside it, so the
    // All Files filter lists seven names.
    TempFile dir(std::string_view("x"), "readme");
    for (const char* name : {"a.exe", "B.EXE", "c.Dll", "d.sys", "e.txt", "f.exe.bak"})
        std::ofstream(dir.Dir() + "/" + name) << "x";
    auto matching = [&](const QString& filter) {
        QDir folder(QString::fromStdString(dir.Dir()));
        return folder.entryList(PatternsOfNameFilter(filter), QDir::Files, QDir::Name);
    };
    // QDir::Name puts "B.EXE" before "a.exe". "f.exe.bak" matches no PE filter because only the
    // last extension counts.
    EXPECT_EQ(matching(filters[0]), QStringList({"B.EXE", "a.exe", "c.Dll", "d.sys"}));
    EXPECT_EQ(matching(filters[1]), QStringList({"B.EXE", "a.exe"}));
    EXPECT_EQ(matching(filters[2]), QStringList({"c.Dll"}));
    EXPECT_EQ(matching(filters[3]), QStringList({"d.sys"}));
    EXPECT_EQ(matching(filters[4]), QStringList({"B.EXE", "a.exe", "c.Dll", "d.sys", "e.txt", "f.exe.bak", "readme"}));
}

}  // namespace
}  // namespace vantle::test

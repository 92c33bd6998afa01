// Starting the desktop program: the informational options without a window, the window on the
// screen before the file named on the command line opens, the wait cursor while a file opens.

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "gui/app/CVantleView.h"
#include "gui/app/Commands.h"
#include "gui/app/ShellGlobals.h"
#include "gui/app/StartOptions.h"
#include "gui/app/StructurePage.h"
#include "gui/platform/WhenShown.h"
#include "GuiTestSupport.h"
#include "support/PeBuilder.h"
#include "support/RunProcess.h"

namespace vantle::test {
namespace {

std::vector<uint8_t> SmallImage() {
    PeBuilder pe = PeBuilder::Pe32();
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020});
    pe.Resize(0x600);
    return pe.Bytes();
}

// What RunInfoOption prints for a command line, and its status.
struct InfoRun {
    std::optional<int> status;
    std::string out;
};

InfoRun RunInfo(std::vector<const char*> argv) {
    std::FILE* out = std::tmpfile();
    InfoRun run;
    run.status = RunInfoOption(static_cast<int>(argv.size()), argv.data(), out);
    std::rewind(out);
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) run.out.append(buffer, n);
    std::fclose(out);
    return run;
}

// The version the window's title shows ("Vantle v1.0.0.5" -> "1.0.0.5").
std::string TitleVersion() { return std::string(kMainTitle).substr(std::string_view("Vantle v").size()); }

TEST(StartOptionsTest, HelpAndVersionOnlyAsTheOneArgument) {
    for (const char* help : {"--help", "-h"}) {
        const InfoRun run = RunInfo({"vantle", help});
        EXPECT_EQ(run.status, 0) << help;
        EXPECT_EQ(run.out, StartUsageText()) << help;
    }
    EXPECT_TRUE(std::string(StartUsageText()).starts_with("Usage: vantle [FILE]\n"));
    const InfoRun version = RunInfo({"vantle", "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "vantle " + TitleVersion() + "\n");
    // Everything else is for the window: no file, a file, two words, a longer word.
    for (const std::vector<const char*>& argv : std::vector<std::vector<const char*>>{
             {"vantle"}, {"vantle", "app.exe"}, {"vantle", "--help", "app.exe"}, {"vantle", "--versions"}}) {
        const InfoRun run = RunInfo(argv);
        EXPECT_FALSE(run.status.has_value()) << argv.back();
        EXPECT_EQ(run.out, "") << argv.back();
    }
}

// Sets an environment variable (or removes it, for nullptr) until the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(StartOptionsTest, ProgramAnswersWithoutADisplay) {
    // With no display to connect to, a program that made a window would fail to start.
    const ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
    const ScopedEnv display("DISPLAY", nullptr);
    const ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    const ProcessResult help = RunProcess(VANTLE_GUI_PATH, {"--help"});
    EXPECT_EQ(help.exitStatus, 0) << help.err;
    EXPECT_EQ(help.out, StartUsageText());
    EXPECT_EQ(help.err, "");
    const ProcessResult version = RunProcess(VANTLE_GUI_PATH, {"--version"});
    EXPECT_EQ(version.exitStatus, 0) << version.err;
    EXPECT_EQ(version.out, "vantle " + TitleVersion() + "\n");
    EXPECT_EQ(version.err, "");
}

TEST(WhenShownTest, WorkWaitsForTheWindowToBeExposed) {
    QWidget window;
    window.resize(200, 100);
    bool ran = false, exposedThen = false, paintedThen = false;
    RunWhenShown(&window, [&] {
        ran = true;
        exposedThen = window.windowHandle() && window.windowHandle()->isExposed();
        paintedThen = window.testAttribute(Qt::WA_Mapped);
    });
    Settle();
    EXPECT_FALSE(ran);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }));
    EXPECT_TRUE(exposedThen);
    EXPECT_TRUE(paintedThen);
    // A window on the screen already: the work runs through the event loop, not at once.
    bool again = false;
    RunWhenShown(&window, [&] { again = true; });
    EXPECT_FALSE(again);
    EXPECT_TRUE(QTest::qWaitFor([&] { return again; }));
}

using StartTest = MainWindowTest;

TEST_F(StartTest, WindowShowsBeforeTheCommandLineFileOpens) {
    const TempFile image(SmallImage(), "start.exe");
    ASSERT_TRUE(App().InitInstance({"vantle", image.Path()}));
    frame = App().MainFrame();
    // InitInstance has shown the window and opened nothing yet.
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(Shell().CurrentFilePath.empty());
    EXPECT_TRUE(Shell().TheStructurePage->ReportText()->empty());
    ASSERT_TRUE(QTest::qWaitFor([this] { return frame->View()->CommandLineProcessed(); }));
    EXPECT_EQ(Shell().CurrentFilePath, image.Path());
    EXPECT_FALSE(Shell().TheStructurePage->ReportText()->empty());
}

TEST_F(StartTest, WaitCursorWhileAFileOpens) {
    Start();
    const TempFile image(SmallImage(), "busy.exe");
    // The open section table viewer reloads last in the opening: the cursor it sees is the one
    // shown while the file opened.
    std::vector<Qt::CursorShape> seen;
    frame->SetToolWindow(DialogKind::SectionTable,
                         {[](CMainFrame* owner) { return new QDialog(owner); },
                          [&seen](QDialog*) {
                              const QCursor* cursor = QGuiApplication::overrideCursor();
                              seen.push_back(cursor ? cursor->shape() : Qt::ArrowCursor);
                          }});
    frame->OpenToolWindow(DialogKind::SectionTable);
    frame->View()->SetFileChooser([&](QWidget*) { return QString::fromStdString(image.Path()); });
    frame->Action(cmd::kFileOpen)->trigger();
    frame->View()->OnDropFiles({QUrl::fromLocalFile(QString::fromStdString(image.Path()))});
    EXPECT_EQ(seen, (std::vector<Qt::CursorShape>{Qt::WaitCursor, Qt::WaitCursor}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace vantle::test

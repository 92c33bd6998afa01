/*
 * Checks the `info` command against the same page built in process: PageText opens the file,
 * rebuilds the section list through BuildStructureReport, and then renders FileInfoPageText. The
 * child's output is compared with that text after converting CR LF to LF and, where needed,
 * removing the access-time line. The exit status tells the outcome: 0 for a PE file, 1 for a
 * readable non-PE file, 2 for a path that cannot be opened. Each test runs under the
 * ShanghaiTimeTest fixture.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/image/Gbk.h"
#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"
#include "core/report/FileInfoPage.h"
#include "core/report/StructureReport.h"
#include "support/PeBuilder.h"
#include "support/RunProcess.h"
#include "support/ShanghaiTime.h"

namespace vantle {
namespace {

using test::PeBuilder;
using test::TempFile;

using test::RunProcess;

// What the program shows for `path`: the report first (it rebuilds the section list), then
// the page.
std::string PageText(const std::string& path) {
    SectionList sections;
    {
        auto file = ImageFile::Open(path);
        // When the open fails, the report is built from a null file. The inner scope ends the
        // ImageFile's life before the page is rendered.
        BuildStructureReport(file ? &*file : nullptr, sections);
    }
    return FileInfoPageText(FileInfoMode::FileInfo, path, sections);
}

// Skips each CR that is directly followed by LF; other CRs stay.
std::string WithLf(std::string text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

// Drops the access-time line, which reading the file may change.
std::string WithoutAccessTime(const std::string& text) {
    // Removes from the label through the end of its line, including the newline, so the lines on
    // either side join directly.
    size_t at = text.find("访问时间");
    if (at == std::string::npos) return text;
    size_t end = text.find('\n', at);
    return text.substr(0, at) + text.substr(end + 1);
}

class InfoCommandTest : public test::ShanghaiTimeTest {};

TEST_F(InfoCommandTest, PeFile) {
    // A PE32 with one .text section whose raw data starts at 0x200, and an entry point of 0x1000
    // inside it, padded to 0x400 bytes.
    PeBuilder pe = PeBuilder::Pe32().EntryPoint(0x1000).AddSection({".text", 0x200, 0x1000, 0x200, 0x200}).Resize(0x400);
    TempFile file(pe.Bytes());
    auto run = RunProcess(VANTLE_CLI_PATH, {"info", file.Path()});
    EXPECT_EQ(run.exitStatus, 0);
    std::string expected = WithLf(PageText(file.Path()));
    EXPECT_EQ(WithoutAccessTime(run.out), WithoutAccessTime(expected));
    EXPECT_NE(run.out.find("\n是否PE文件    ：是\n"), std::string::npos);
    // The page ends with a rule of 96 '=' characters and no trailing newline.
    EXPECT_TRUE(run.out.ends_with("\n" + std::string(96, '=')));
}

TEST_F(InfoCommandTest, ProgramsOwnBytes) {
    TempFile file(std::string_view("MZ but no image"));
    // The global options come before the command. The expected bytes are PageText re-encoded, and
    // its own CR LF line ends are kept.
    auto run = RunProcess(VANTLE_CLI_PATH, {"--encoding", "gbk", "--line-ending", "crlf", "info", file.Path()});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, Utf8ToGbk(PageText(file.Path())));
    // The not-PE note follows a blank line in CR LF form, so it is searched as GBK bytes.
    EXPECT_NE(run.out.find(Utf8ToGbk("\r\n\r\n非PE文件")), std::string::npos);
}

TEST_F(InfoCommandTest, ExitStatusSaysWhatWasFound) {
    TempFile notPe(std::string_view("plain text"));
    struct Case {
        const char* what;
        std::string path;
        int status;
        const char* body;
    };
    // A missing file and a directory both fail to open and give status 2 with the same message.
    // The path line is printed with the path in double quotes, followed by a blank line.
    const Case cases[] = {
        {"not a PE file", notPe.Path(), 1, "非PE文件"},
        {"missing", notPe.Dir() + "/missing.dll", 2, "读取文件错误,无法打开该文件!"},
        {"folder", notPe.Dir(), 2, "读取文件错误,无法打开该文件!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto run = RunProcess(VANTLE_CLI_PATH, {"info", c.path});
        EXPECT_EQ(run.exitStatus, c.status);
        EXPECT_EQ(run.out, WithLf(PageText(c.path)));
        EXPECT_NE(run.out.find("文件路径：\"" + c.path + "\"\n\n" + c.body), std::string::npos) << run.out;
    }
}

}  // namespace
}  // namespace vantle

/*
 * Tests the framed file-information page for each case: hint modes, an empty path, paths that
 * cannot be opened, non-PE files, and PE files whose body is the file summary. FileInfoPageText
 * puts every body between two 96-character '=' rules and reports through an outcome pointer which
 * case it took. Each test presets the outcome to a different value, so a missing write would show.
 * For a PE file, the body must match FormatFileSummary over the same section list, and the section
 * list passed in decides which section the entry point is named in.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/stat.h>

#include "core/report/FileInfoPage.h"
#include "core/report/FileSummary.h"
#include "support/PeBuilder.h"
#include "support/SectionListOf.h"

namespace vantle {
namespace {

using test::PeBuilder;
using test::SectionListOf;
using test::TempFile;

// The top rule ends with CRLF and the bottom rule starts with one, so the page ends on '=' with no
// trailing line break.
const std::string kFrameTop = std::string(96, '=') + "\r\n";
const std::string kFrameBottom = "\r\n" + std::string(96, '=');

std::string Framed(const std::string& body) { return kFrameTop + body + kFrameBottom; }

// Fixing TZ in the process makes times on the page come out the same on every machine.
class FileInfoPageTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Asia/Shanghai", 1);
        tzset();
    }
};

TEST_F(FileInfoPageTest, HintModes) {
    struct Case {
        FileInfoMode mode;
        const char* body;
    };
    const Case cases[] = {
        {FileInfoMode::DropHint, "提示：请把要查看的文件拖拽到该窗口中!"},
        {FileInfoMode::FolderHint, "提示：请不要选择文件夹,谢谢!"},
        {FileInfoMode::OneFileHint, "提示：本程序每次只支持拖拽打开一个文件!"},
    };
    // A valid PE on disk, to show that a hint mode ignores the file entirely.
    TempFile file(PeBuilder::Pe32().Bytes());
    for (const Case& c : cases) {
        FileInfoOutcome outcome = FileInfoOutcome::Pe;
        // The path plays no part in a hint.
        EXPECT_EQ(FileInfoPageText(c.mode, file.Path(), SectionList{}, &outcome), Framed(c.body));
        // Every hint reports NoPath, the same outcome as an empty path.
        EXPECT_EQ(outcome, FileInfoOutcome::NoPath);
    }
}

TEST_F(FileInfoPageTest, NoPath) {
    FileInfoOutcome outcome = FileInfoOutcome::Pe;
    EXPECT_EQ(FileInfoPageText(FileInfoMode::FileInfo, "", SectionList{}, &outcome), Framed("请选择有效的文件路径!"));
    EXPECT_EQ(outcome, FileInfoOutcome::NoPath);
    // AppendFileInfo gives the same message without the frame.
    EXPECT_EQ(AppendFileInfo("", SectionList{}), "请选择有效的文件路径!");
}

TEST_F(FileInfoPageTest, PathThatCannotBeOpened) {
    TempFile file(std::string_view("MZ"));
    struct Case {
        const char* what;
        std::string path;
    };
    // A missing file, a directory and a device node all give the same open error, with the path
    // quoted.
    const Case cases[] = {
        {"missing", file.Dir() + "/missing.exe"},
        {"folder", file.Dir()},
        {"not a regular file", "/dev/null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileInfoOutcome outcome = FileInfoOutcome::Pe;
        EXPECT_EQ(FileInfoPageText(FileInfoMode::FileInfo, c.path, SectionList{}, &outcome),
                  Framed("文件路径：\"" + c.path + "\"\r\n\r\n读取文件错误,无法打开该文件!"));
        EXPECT_EQ(outcome, FileInfoOutcome::CannotOpen);
    }
}

TEST_F(FileInfoPageTest, NotAPeFile) {
    // An empty file, a bare "MZ" and plain text are all refused as non-PE.
    const char* const kNotPe[] = {"", "MZ", "plain text, not an image"};
    for (const char* bytes : kNotPe) {
        TempFile file{std::string_view(bytes)};
        FileInfoOutcome outcome = FileInfoOutcome::Pe;
        std::string text = FileInfoPageText(FileInfoMode::FileInfo, file.Path(), SectionList{}, &outcome);
        EXPECT_EQ(outcome, FileInfoOutcome::NotPe);
        const std::string head = kFrameTop + "文件路径：\"" + file.Path() + "\"\r\n\r\n非PE文件";
        // Only the head and the end are checked, because the middle of the message depends on the
        // contact address NotPeText is given.
        ASSERT_TRUE(text.starts_with(head)) << text;
        ASSERT_TRUE(text.ends_with("!" + kFrameBottom)) << text;
    }
}

// The hint invites a report to the build's contact address, and only when there is one: no
// address is made up.
TEST_F(FileInfoPageTest, NotPeHintNamesTheContactAddressOnlyWhenThereIsOne) {
    EXPECT_EQ(NotPeText("bugs@vantle.test"), "非PE文件(如识别错误,欢迎提交BUG到邮箱：bugs@vantle.test中)!");
    EXPECT_EQ(NotPeText(""), "非PE文件!");
}

TEST_F(FileInfoPageTest, PeFileShowsPathAndSummary) {
    PeBuilder pe = PeBuilder::Pe32(0x80)
                       .EntryPoint(0x1000)
                       .AddSection({".text", 0x200, 0x1000, 0x200, 0x200}, "\x55\x8B\xEC")
                       .Resize(0x400);
    // A path of UTF-8 characters and blanks is shown as given.
    TempFile file(pe.Bytes(), "程序 副本.exe");
    SectionList sections = SectionListOf(pe);
    FileInfoOutcome outcome = FileInfoOutcome::NoPath;
    std::string text = FileInfoPageText(FileInfoMode::FileInfo, file.Path(), sections, &outcome);
    EXPECT_EQ(outcome, FileInfoOutcome::Pe);
    std::optional<ImageFile> image = ImageFile::Open(file.Path());
    ASSERT_TRUE(image);
    EXPECT_EQ(text, Framed("文件路径：\"" + file.Path() + "\"\r\n\r\n" + FormatFileSummary(*image, file.Path(), sections)));
    std::vector<std::string> lines = test::SplitLines(text);
    // One top rule, the path line and a blank line, the summary's fifteen lines, and the closing
    // rule.
    ASSERT_EQ(lines.size(), 1u + 2 + 15 + 1);
    EXPECT_EQ(lines[1], "文件路径：\"" + file.Path() + "\"");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "是否PE文件    ：是");
    EXPECT_EQ(lines[13], "入口点EP所在节：[.text] [1/1]");
    EXPECT_EQ(lines[14], "入口点EP首字节：55 8B EC 00 00 00 00 00 ");
    EXPECT_EQ(lines[17], "子系统        ：Windows 图形用户界面/图形接口子系统(Image runs in the Windows GUI subsystem.)");
    EXPECT_EQ(lines[18], std::string(96, '='));
}

// Opening A and then B: the page for B names B's own section for its entry point.
TEST_F(FileInfoPageTest, FileAThenFileB) {
    PeBuilder a = PeBuilder::Pe32().EntryPoint(0x1004).AddSection({".text", 0x200, 0x1000, 0x200, 0x200}).Resize(0x400);
    PeBuilder b = PeBuilder::Pe64()
                      .EntryPoint(0x2010)
                      .AddSection({".text", 0x200, 0x1000, 0x200, 0x200})
                      .AddSection({"INIT", 0x200, 0x2000, 0x200, 0x400})
                      .Resize(0x600);
    TempFile fileA(a.Bytes(), "a.exe");
    TempFile fileB(b.Bytes(), "b.sys");
    // Each page uses the list passed in, so B's page needs a list rebuilt from B.
    SectionList sections = SectionListOf(a);
    std::vector<std::string> linesA =
        test::SplitLines(FileInfoPageText(FileInfoMode::FileInfo, fileA.Path(), sections));
    // Entry point 0x1004 in .text (RVA 0x1000, raw data at 0x200) gives RAW 0x204.
    EXPECT_EQ(linesA[12], "入口点OEP(RAW)：0x00000204");
    EXPECT_EQ(linesA[13], "入口点EP所在节：[.text] [1/1]");
    sections = SectionListOf(b);
    std::vector<std::string> linesB =
        test::SplitLines(FileInfoPageText(FileInfoMode::FileInfo, fileB.Path(), sections));
    EXPECT_EQ(linesB[1], "文件路径：\"" + fileB.Path() + "\"");
    // Entry point 0x2010 in INIT (RVA 0x2000, raw 0x400) gives RAW 0x410, and INIT is section 2 of
    // 2.
    EXPECT_EQ(linesB[12], "入口点OEP(RAW)：0x00000410");
    EXPECT_EQ(linesB[13], "入口点EP所在节：[INIT] [2/2]");
}

}  // namespace
}  // namespace vantle

// How vantle-cli writes where its output goes: a device that fails, a reader that leaves early,
// a terminal (where control bytes from the file must not arrive raw) and a pipe (where every
// byte stays as the text has it).

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/image/Gbk.h"
#include "core/image/ImageFile.h"
#include "core/report/StructureReport.h"
#include "support/PeBuilder.h"
#include "support/RunProcess.h"

namespace vantle {
namespace {

using test::PeBuilder;
using test::RunProcess;
using test::TempFile;

std::string CoreReport(const std::vector<uint8_t>& bytes) {
    ImageFile f = ImageFile::FromBytes(bytes);
    SectionList sections;
    return BuildStructureReport(&f, sections);
}

std::string ToLf(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

// A report of a few megabytes: far more than a pipe holds.
PeBuilder ManySections(uint32_t count) {
    PeBuilder pe = PeBuilder::Pe32();
    for (uint32_t i = 0; i < count; ++i)
        pe.AddSection({".s" + std::to_string(i), 0x100, 0x1000 * (i + 1), 0x200, 0x400 + 0x200 * i, 0x40000040});
    return pe;
}

size_t LineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(OutputCommandTest, WriteErrorEndsTheRunWithStatus3AndOneLine) {
    TempFile image(ManySections(2000).Bytes());
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"report", image.Path()},
             {"--encoding", "gbk", "--line-ending", "crlf", "report", image.Path()},
             {"info", image.Path()},
             {"--version"},
         }) {
        auto run = test::RunProcessWithOutputTo(VANTLE_CLI_PATH, args, "/dev/full");
        EXPECT_EQ(run.exitStatus, 3) << args[0];
        EXPECT_EQ(LineCount(run.err), 1u) << run.err;
        EXPECT_NE(run.err.find("vantle-cli: cannot write the output: "), std::string::npos) << run.err;
    }
}

// `vantle-cli report FILE | head`: the run ends quietly when the reader has gone, whether
// SIGPIPE ends it (as for any tool; the shell shows 141) or it finds out from the failed write.
TEST(OutputCommandTest, ReaderLeavingEarlyIsANormalEnd) {
    PeBuilder pe = ManySections(2000);
    TempFile image(pe.Bytes());
    const std::string expected = ToLf(CoreReport(pe.Bytes()));
    ASSERT_GT(expected.size(), 1000000u);
    for (bool ignoreSigpipe : {false, true}) {
        SCOPED_TRACE(ignoreSigpipe ? "SIGPIPE ignored" : "SIGPIPE as by default");
        auto run = test::RunProcessIntoShortPipe(VANTLE_CLI_PATH, {"report", image.Path()}, 1000, ignoreSigpipe);
        EXPECT_EQ(run.out, expected.substr(0, 1000));
        EXPECT_EQ(run.err, "");
        if (ignoreSigpipe) {
            EXPECT_EQ(run.exitStatus, 0);
        } else {
            EXPECT_EQ(run.signal, SIGPIPE);
        }
    }
}

// Section names that would drive a terminal: clear the screen and start a new line; DEL and
// TAB; and a PE file whose entry point lies in the first, so `info` names it too.
PeBuilder CraftedNames() {
    PeBuilder pe = PeBuilder::Pe32().EntryPoint(0x1010);
    pe.AddSection({std::string("A\x1b[2J\r\n", 7), 0x200, 0x1000, 0x200, 0x400, 0x60000020}, std::string(0x200, '\0'));
    pe.AddSection({std::string("\x7f\tB\x9b", 4), 0x200, 0x2000, 0x200, 0x600, 0x40000040}, std::string(0x200, '\0'));
    return pe;
}

// True when no control character reaches the terminal raw: below 0x20 only tabs and line ends
// (the terminal turns each LF into CR LF, so CR LF output arrives as CR CR LF), no DEL, no UTF-8
// C1 character.
::testing::AssertionResult NoRawControl(const std::string& text, bool utf8) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        size_t next = i;
        while (next < text.size() && text[next] == '\r') ++next;
        const bool lineEnd = next < text.size() && text[next] == '\n';
        if ((b < 0x20 && b != '\t' && !lineEnd) || b == 0x7F ||
            (utf8 && b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0))
            return ::testing::AssertionFailure() << "raw byte " << std::hex << unsigned{b} << " at " << std::dec << i;
    }
    return ::testing::AssertionSuccess();
}

TEST(OutputCommandTest, TerminalGetsEscapesForControlBytesOfTheFile) {
    PeBuilder pe = CraftedNames();
    TempFile image(pe.Bytes());
    struct Case {
        std::vector<std::string> args;
        bool utf8;
        std::vector<std::string> shown;  // what the names look like on the terminal
    };
    const Case cases[] = {
        {{"report", image.Path()}, true,
         {"[A\\x1b[2J\\x0d\\x0a]", "[\\x7f\\x09B\xEF\x9E\x9B]", "名称:\"A\\x1b[2J\\x0d\\x0a\",第[1]个段"}},
        {{"--encoding", "gbk", "report", image.Path()}, false, {"[A\\x1b[2J\\x0d\\x0a]", "[\\x7f\\x09B\\x9b]"}},
        {{"--line-ending", "crlf", "report", image.Path()}, true, {"[A\\x1b[2J\\x0d\\x0a]"}},
        {{"info", image.Path()}, true, {"A\\x1b[2J\\x0d\\x0a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        auto run = test::RunProcessInTerminal(VANTLE_CLI_PATH, c.args);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_TRUE(NoRawControl(run.out, c.utf8));
        for (const std::string& shown : c.shown) EXPECT_NE(run.out.find(shown), std::string::npos) << shown;
        // Only the names changed: the terminal shows the report's own lines, without the two
        // that the name's CR LF starts in the text (it stands in the header block and in the
        // section's data range).
        if (c.args[0] != "info") {
            EXPECT_EQ(LineCount(run.out), LineCount(CoreReport(pe.Bytes())) - 2);
        }
    }
}

TEST(OutputCommandTest, PipeGetsTheBytesOfTheFile) {
    PeBuilder pe = CraftedNames();
    TempFile image(pe.Bytes());
    const std::string text = CoreReport(pe.Bytes());
    ASSERT_NE(text.find("[A\x1b[2J\r\n]"), std::string::npos);

    auto gbk = RunProcess(VANTLE_CLI_PATH, {"--encoding", "gbk", "--line-ending", "crlf", "report", image.Path()});
    EXPECT_EQ(gbk.out, Utf8ToGbk(text));
    EXPECT_NE(gbk.out.find("[A\x1b[2J\r\n]"), std::string::npos);
    EXPECT_NE(gbk.out.find("[\x7f\tB\x9b]"), std::string::npos);
    auto utf8 = RunProcess(VANTLE_CLI_PATH, {"report", image.Path()});
    EXPECT_EQ(utf8.out, ToLf(text));
}

}  // namespace
}  // namespace vantle

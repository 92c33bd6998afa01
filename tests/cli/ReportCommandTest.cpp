/*
 * Runs the built command-line tool on images made in memory and checks its report output, exit
 * status and stderr against the core library's own report text. Each case writes the image to a
 * temporary file, runs the tool as a child process and compares what it prints. The expected text
 * comes from CoreReport on the same bytes, so the tool must print exactly what the core builds,
 * changed only in encoding and line ends.
 */
#include <gtest/gtest.h>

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

// Builds the report in-process from the same bytes the tool reads, with a SectionList left as
// constructed. The comparisons below treat this text as the CRLF form of the output.
std::string CoreReport(const std::vector<uint8_t>& bytes) {
    ImageFile f = ImageFile::FromBytes(bytes);
    SectionList sections;
    return BuildStructureReport(&f, sections);
}

std::string ToLf(std::string s) {
    // Erases the carriage return of each CRLF pair and keeps any lone one, so "a\r\nb" becomes
    // "a\nb".
    for (size_t p; (p = s.find("\r\n")) != std::string::npos;) s.erase(p, 1);
    return s;
}

PeBuilder SampleImage(bool is64) {
    PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
    pe.AddSection({".text", 0x1000, 0x1000, 0x200, 0x400, 0x60000020}, std::string(0x200, '\xCC'));
    pe.AddSection({"数据", 0x100, 0x2000, 0x200, 0x600, 0xC0000040}, std::string(0x200, '\0'));
    return pe;
}

TEST(ReportCommandTest, PrintsTheCoreTextInEachEncodingAndLineEnd) {
    for (bool is64 : {false, true}) {
        // Section headers are 40 bytes each, so the 8 bytes written below replace the whole name
        // field of the second section.
        PeBuilder pe = SampleImage(is64);
        // A GBK section name makes the encodings differ.
        pe.SetBytes(pe.SectionTableOffset() + 40, std::string_view("\xCA\xFD\xBE\xDD\0\0\0\0", 8));
        TempFile tmp(pe.Bytes());
        std::string expected = CoreReport(pe.Bytes());

        auto utf8 = RunProcess(VANTLE_CLI_PATH, {"report", tmp.Path()});
        EXPECT_EQ(utf8.exitStatus, 0);
        EXPECT_EQ(utf8.out, ToLf(expected));
        EXPECT_EQ(utf8.err, "");

        // With both options before the command, the GBK and CRLF output must equal the core text
        // converted, and converting it back must restore that text.
        auto gbk = RunProcess(VANTLE_CLI_PATH, {"--encoding", "gbk", "--line-ending", "crlf", "report", tmp.Path()});
        EXPECT_EQ(gbk.exitStatus, 0);
        EXPECT_EQ(gbk.out, Utf8ToGbk(expected));
        EXPECT_EQ(GbkToUtf8(gbk.out), expected);

        // An option after the command, in --name=value form, also applies, while line ends stay LF
        // by default.
        auto mixed = RunProcess(VANTLE_CLI_PATH, {"report", "--encoding=gbk", tmp.Path()});
        EXPECT_EQ(mixed.out, Utf8ToGbk(ToLf(expected)));
    }
}

TEST(ReportCommandTest, Failures) {
    // A file that starts like an image but ends at once must fail with status 1 and one stderr
    // line naming it.
    TempFile notPe(std::string_view("MZ but nothing more"), "notes.txt");
    auto r = RunProcess(VANTLE_CLI_PATH, {"report", notPe.Path()});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(notPe.Path()), std::string::npos);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);

    // A missing path and a folder both count as unopenable and give status 2.
    for (const std::string& path : {std::string("/nonexistent/dir/app.exe"), notPe.Dir()}) {
        auto missing = RunProcess(VANTLE_CLI_PATH, {"report", path});
        EXPECT_EQ(missing.exitStatus, 2) << path;
        EXPECT_EQ(missing.out, "");
        EXPECT_NE(missing.err.find(path), std::string::npos);
        EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1);
    }

    // Usage errors: a message on stderr and a status of their own.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"report"}, {"frobnicate", "x"}, {"--encoding", "latin1", "report", "x"}, {"--bogus"}}) {
        // The cases are no arguments, a command without its file, an unknown command, an unknown
        // encoding and an unknown option.
        auto u = RunProcess(VANTLE_CLI_PATH, args);
        EXPECT_EQ(u.exitStatus, 64);
        EXPECT_EQ(u.out, "");
        EXPECT_NE(u.err, "");
    }
}

TEST(ReportCommandTest, HelpAndVersion) {
    auto v = RunProcess(VANTLE_CLI_PATH, {"--version"});
    EXPECT_EQ(v.exitStatus, 0);
    EXPECT_EQ(v.out, "vantle-cli 1.0.0.5\n");
    auto h = RunProcess(VANTLE_CLI_PATH, {"--help"});
    EXPECT_EQ(h.exitStatus, 0);
    EXPECT_NE(h.out.find("report FILE"), std::string::npos);
}

}  // namespace
}  // namespace vantle

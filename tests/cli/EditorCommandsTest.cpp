/*
 * Runs the header-editor commands and the timestamp command as child processes. The expected
 * output of each editor command is built by the core editors from the same bytes, so the command
 * line must print exactly what the editor pages show. Commands() pairs each command name with the
 * function that builds its text. Tests feed it well-formed, cut-short and odd images of both
 * layouts, then non-images, missing paths and bad argument counts. The core text uses CRLF: WithLf
 * adapts it for the default output, while the gbk and crlf options must match its GBK form byte
 * for byte.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "core/editors/DebugDirectoryEditor.h"
#include "core/editors/HeaderEditors.h"
#include "core/image/Gbk.h"
#include "core/report/StructureReport.h"
#include "support/DebugImage.h"
#include "support/PeBuilder.h"
#include "support/RunProcess.h"
#include "support/ShanghaiTime.h"

namespace vantle {
namespace {

using test::PeBuilder;
using test::RunProcess;
using test::TempFile;

// Drops only a '\r' directly followed by '\n'; a lone or trailing '\r' stays, so "a\r\nb\r"
// becomes "a\nb\r".
std::string WithLf(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

// Each command and the core text it prints for an open image.
struct EditorCommand {
    // Used both as the command-line subcommand and as the trace label.
    const char* name;
    // Builds the expected core text from an image already opened in memory.
    std::function<std::string(const ImageFile&)> text;
};

const std::vector<EditorCommand>& Commands() {
    // A function-local static, built on the first call and shared by all tests.
    static const std::vector<EditorCommand> commands = {
        {"dos-header", [](const ImageFile& f) { return EditorPageText(DosHeaderEditor(&f)); }},
        {"file-header", [](const ImageFile& f) { return EditorPageText(FileHeaderEditor(&f)); }},
        {"optional-header", [](const ImageFile& f) { return EditorPageText(OptionalHeaderEditor(&f)); }},
        {"data-directories", [](const ImageFile& f) { return DataDirectoryEditorText(DataDirectoryEditor(&f)); }},
        {"debug-directory",
         [](const ImageFile& f) {
             // The debug view is the only one that also needs the section list, so the list is
             // collected from the same image first.
             SectionList sections;
             CollectSectionList(&f, sections);
             return DebugDirectoryEditorText(DebugDirectoryEditor(&f, sections));
         }},
    };
    return commands;
}

// The timestamp cases below expect local times eight hours ahead of UTC under this fixture, as the
// TZ=UTC case shows by difference.
class EditorCommandsTest : public test::ShanghaiTimeTest {};

// Well-formed, cut short and odd PE images of both layouts: every command prints its window's
// text, in UTF-8 with LF and byte for byte in the program's own form.
TEST_F(EditorCommandsTest, PrintTheWindowsTexts) {
    // Each entry pairs a trace label with the image bytes to test.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> images;
    for (bool is64 : {false, true}) {
        // The CodeView path holds non-ASCII characters, so the GBK run also covers converted text.
        // The import directory entry and time stamp are set so those fields print non-zero values.
        PeBuilder pe = test::DebugImage(is64, {{2, test::CodeViewRecord("D:\\构建\\app.pdb")}});
        pe.DataDirectory(1, 0x2000, 0x3C).TimeDateStamp(0x5F3A1C2B);
        const std::string layout = is64 ? "PE32+ " : "PE32 ";
        images.emplace_back(layout + "well-formed", pe.Bytes());
        // The cuts fall 0x30 bytes into the optional header and right after the four-byte "PE\0\0"
        // signature at e_lfanew, so the editors must print text for partial headers.
        images.emplace_back(layout + "cut in the optional header", pe.Truncated(pe.OptionalHeaderOffset() + 0x30));
        images.emplace_back(layout + "cut after the signature", pe.Truncated(pe.Lfanew() + 4));
        // A copy, so pe stays well-formed for the images above. It claims a zero-size optional
        // header, 65,535 sections and a different Machine value.
        PeBuilder odd = pe;
        odd.SizeOfOptionalHeader(0).NumberOfSections(0xFFFF).Machine(0x0284);
        images.emplace_back(layout + "odd header sizes", odd.Bytes());
    }
    for (const auto& [name, bytes] : images) {
        TempFile file(bytes);
        // Expected text comes from the same bytes, so whatever the core can show for a broken
        // image is also what the command must print.
        ImageFile image = ImageFile::FromBytes(bytes);
        for (const EditorCommand& command : Commands()) {
            SCOPED_TRACE(name + " " + command.name);
            const std::string expected = command.text(image);
            auto plain = RunProcess(VANTLE_CLI_PATH, {command.name, file.Path()});
            EXPECT_EQ(plain.exitStatus, 0);
            // Even for cut-short images, the output is UTF-8 with LF and stderr stays empty.
            EXPECT_EQ(plain.out, WithLf(expected));
            EXPECT_EQ(plain.err, "");
            auto own = RunProcess(VANTLE_CLI_PATH, {"--encoding", "gbk", "--line-ending", "crlf", command.name, file.Path()});
            EXPECT_EQ(own.exitStatus, 0);
            // The GBK and CRLF run equals the core text converted to GBK with no line-ending
            // change, which holds only because the core text already uses CRLF.
            EXPECT_EQ(own.out, Utf8ToGbk(expected));
        }
    }
}

// Spot-checks single lines against fixed strings rather than the core text, so a change made to
// both the core and the command is still caught.
TEST_F(EditorCommandsTest, LinesAsTheIssueShowsThem) {
    PeBuilder pe32 = PeBuilder::Pe32().DataDirectory(1, 0x2000, 0x3C);
    PeBuilder pe64 = PeBuilder::Pe64();
    TempFile file32(pe32.Bytes());
    TempFile file64(pe64.Bytes());
    // Prefixing the output with '\n' lets the first line match as a whole line like the rest.
    auto contains = [](const std::string& command, const TempFile& file, const std::string& line) {
        auto run = RunProcess(VANTLE_CLI_PATH, {command, file.Path()});
        EXPECT_NE(("\n" + run.out).find("\n" + line + "\n"), std::string::npos) << command << ": " << run.out;
    };
    contains("dos-header", file32, "[ IMAGE_DOS_HEADER (DOS文件头) ]");
    contains("dos-header", file32, "e_magic: 5A4D (02h) [\"MZ\"头]*");
    // e_res2 is ten 16-bit words, printed as 40 hex zeros for the builder's zeroed DOS header.
    contains("dos-header", file32, "e_res2[10]: " + std::string(40, '0') + " (14h) [Reserved words]");
    contains("file-header", file32, "Machine: 014C (02h) [运行平台]*");
    contains("optional-header", file32, "[ IMAGE_OPTIONAL_HEADER32 (可选映像头) ]");
    contains("optional-header", file64, "ImageBase: 0000000140000000 (08h)*");
    // PE32+ has no BaseOfData field, but its row still appears with a placeholder and size 0.
    contains("optional-header", file64, "BaseOfData: 无此项 (0h)");
    contains("data-directories", file32, "导入表: 00002000 0000003C");
    // No debug data: the empty view and its hint.
    auto debug = RunProcess(VANTLE_CLI_PATH, {"debug-directory", file32.Path()});
    EXPECT_EQ(debug.exitStatus, 0);
    // With no debug data, every field row prints empty before the closing hint line.
    EXPECT_TRUE(debug.out.ends_with("\n类型:\n数据大小:\nRAW数据地址:\nRAW数据指针:\n.pdb地址(RAW):\n.pdb文件(URL):\n不存在调试信息!\n"))
        << debug.out;
}

// For every command, a file starting with "MZ" but holding no image and an empty file both exit 1,
// print nothing to stdout and write one fixed error line. A missing path or a directory exits 2.
// No file argument, or two, exits 64.
TEST_F(EditorCommandsTest, FilesThatAreNoImage) {
    TempFile notPe(std::string_view("MZ but no image"));
    TempFile empty(std::string_view(""));
    for (const EditorCommand& command : Commands()) {
        SCOPED_TRACE(command.name);
        for (const TempFile* file : {&notPe, &empty}) {
            auto run = RunProcess(VANTLE_CLI_PATH, {command.name, file->Path()});
            EXPECT_EQ(run.exitStatus, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "vantle-cli: '" + file->Path() + "' is not a PE image\n");
        }
        auto missing = RunProcess(VANTLE_CLI_PATH, {command.name, notPe.Dir() + "/missing.exe"});
        EXPECT_EQ(missing.exitStatus, 2);
        EXPECT_EQ(missing.out, "");
        // Only that the missing-file error is a single line is fixed; its wording is not checked.
        EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1);
        auto folder = RunProcess(VANTLE_CLI_PATH, {command.name, notPe.Dir()});
        EXPECT_EQ(folder.exitStatus, 2);
        EXPECT_EQ(folder.out, "");
        EXPECT_EQ(RunProcess(VANTLE_CLI_PATH, {command.name}).exitStatus, 64);
        EXPECT_EQ(RunProcess(VANTLE_CLI_PATH, {command.name, notPe.Path(), notPe.Path()}).exitStatus, 64);
    }
}

// A hex value prints as eight digits with its local calendar time, and --date with --time prints
// the reverse. In the first case, 0x4F is 79 seconds after the epoch: 8:01:19 here and 0:01:19
// under TZ=UTC. The options work in either order and in "--x=value" form. 0x80000000 prints a
// fixed text instead of a date, and a date before 1970 gives FFFFFFFF.
TEST_F(EditorCommandsTest, TimeStamp) {
    struct Case {
        std::vector<std::string> args;
        const char* out;
    };
    const Case cases[] = {
        {{"timestamp", "4f"}, "时间戳值：0000004F\n日历时间：1970-1-1 8:01:19\n"},
        {{"timestamp", "0"}, "时间戳值：00000000\n日历时间：1970-1-1 8:00:00\n"},
        {{"timestamp", "5F3A1C2B"}, "时间戳值：5F3A1C2B\n日历时间：2020-8-17 13:56:59\n"},
        {{"timestamp", "80000000"}, "时间戳值：80000000\n日历时间：无意义.\n"},
        {{"timestamp", "--date", "2012-5-6", "--time", "9:05:07"}, "日历时间：2012-5-6 9:05:07\n时间戳值：4FA5CE43\n"},
        {{"timestamp", "--time=12:00:00", "--date=1988-6-1"}, "日历时间：1988-6-1 12:00:00\n时间戳值：22A37330\n"},
        {{"timestamp", "--date", "1900-1-1", "--time", "0:0:0"}, "日历时间：1900-1-1 0:0:0\n时间戳值：FFFFFFFF\n"},
    };
    // Each case's second argument labels a failure.
    for (const Case& c : cases) {
        auto run = RunProcess(VANTLE_CLI_PATH, c.args);
        EXPECT_EQ(run.exitStatus, 0) << c.args[1];
        EXPECT_EQ(run.out, c.out) << c.args[1];
    }
    auto own = RunProcess(VANTLE_CLI_PATH, {"--encoding", "gbk", "--line-ending", "crlf", "timestamp", "4F"});
    EXPECT_EQ(own.out, Utf8ToGbk("时间戳值：0000004F\r\n日历时间：1970-1-1 8:01:19\r\n"));
    // TZ applies.
    auto utc = RunProcess("/usr/bin/env", {"TZ=UTC", VANTLE_CLI_PATH, "timestamp", "4F"});
    EXPECT_EQ(utc.out, "时间戳值：0000004F\n日历时间：1970-1-1 0:01:19\n");

    // Usage errors all exit 64 with empty stdout: no value, nine digits, two values, a date
    // without a time, a time without a date, a value together with a date and time, and an unknown
    // option.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"timestamp"},
             {"timestamp", "123456789"},
             {"timestamp", "1", "2"},
             {"timestamp", "--date", "2012-5-6"},
             {"timestamp", "--time", "9:05:07"},
             {"timestamp", "4F", "--date", "2012-5-6", "--time", "9:05:07"},
             {"timestamp", "--zone", "x"}}) {
        auto run = RunProcess(VANTLE_CLI_PATH, args);
        EXPECT_EQ(run.exitStatus, 64) << args.back();
        EXPECT_EQ(run.out, "") << args.back();
    }
}

}  // namespace
}  // namespace vantle

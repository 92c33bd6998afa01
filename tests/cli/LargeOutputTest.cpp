// vantle-cli on images whose texts run to megabytes: the report and the lists come out byte for
// byte as the desktop program has them in memory, in each encoding and line end, whether standard
// output is a pipe, a regular file or /dev/null. Each text passes through the output's blocks
// hundreds of times, with the line ends and characters meeting the block boundaries anywhere.

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchImages.h"
#include "core/image/Gbk.h"
#include "core/image/ImageFile.h"
#include "core/report/StructureReport.h"
#include "core/viewers/ImportRows.h"
#include "core/viewers/SectionTableRows.h"
#include "support/ImportImage.h"
#include "support/PeBuilder.h"
#include "support/RunProcess.h"

namespace vantle {
namespace {

using test::TempFile;

// A PE32 of `count` sections, all inside the (sparse) file, named ".s00000", ".s00001", ... or,
// when `varied`, in turns: those names, two GBK characters and a number, eight ASCII letters, a
// short name, and bytes that are no GBK character. Varied names change the lengths of the lines,
// so the line ends fall everywhere in the blocks.
std::unique_ptr<TempFile> ManySections(size_t count, bool varied) {
    auto file = std::make_unique<TempFile>(std::string_view(), "sections-" + std::to_string(count) + ".exe");
    uint64_t end = 0;
    const uint32_t tableEnd = 0x178 + 40 * static_cast<uint32_t>(count);
    std::vector<bench::Section> sections = bench::Consecutive(count, 0x200, (tableEnd + 0x1FF) & ~0x1FFu, &end);
    for (size_t i = 0; i < count; ++i) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%05zu", i % 100000);
        switch (varied ? i % 5 : 0) {
            case 0: sections[i].name = std::string(".s") + digits; break;
            case 1: sections[i].name = "\xCA\xFD\xBE\xDD" + std::to_string(i % 1000); break;
            case 2: sections[i].name = "abcdefgh"; break;
            case 3: sections[i].name = ".t" + std::to_string(i % 10); break;
            default: sections[i].name = "\xFF\x80" "x" + std::string(digits + 3); break;
        }
    }
    bench::WriteImage(file->Path(), false, sections, end);
    return file;
}

// The 65535-section image of the benchmarks.
std::unique_ptr<TempFile> MostSections() {
    auto file = std::make_unique<TempFile>(std::string_view(), "sections-65535.exe");
    bench::WriteManySections32(file->Path(), 65535);
    return file;
}

// The text a command prints, as the core makes it for the desktop program (UTF-8, CR LF).
std::string InMemory(const std::string& path, const std::string& command) {
    auto file = ImageFile::Open(path);
    if (!file) return "cannot open " + path;
    SectionList sections;
    if (command == "report") return BuildStructureReport(&*file, sections);
    CollectSectionList(&*file, sections);
    ViewerFile source = ViewerFile::Over(*file);
    if (command == "sections") {
        SectionListing l = ListSections(source, sections);
        return l.status + "\r\n" + l.rows.TableText();
    }
    ImportDescriptorListing d = ListImportDescriptors(source, sections);
    if (command == "imports") return d.status + "\r\n" + d.rows.TableText();
    // imports --descriptor 0: the one descriptor's functions.
    ThunkArray a = d.firstThunkChecked ? ThunkArray::FirstThunk : ThunkArray::OriginalFirstThunk;
    ThunkListing t = ListThunks(source, sections, d.rows.Row(0), a);
    return d.status + t.statusSuffix + "\r\n" + t.rows.TableText();
}

std::string ToLf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        size_t cr = text.find("\r\n", at);
        if (cr == std::string::npos) cr = text.size();
        out.append(text, at, cr - at);
        at = cr + 1;  // the LF stays
        if (cr == text.size()) break;
    }
    return out;
}

// "equal", or where the two texts first differ (a report is too long for the usual message).
std::string Difference(const std::string& got, const std::string& expected) {
    size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
    if (at == got.size() && at == expected.size()) return "equal";
    return "differ at byte " + std::to_string(at) + " of " + std::to_string(expected.size()) + " (got " +
           std::to_string(got.size()) + "): \"" + got.substr(at, 40) + "\" for \"" + expected.substr(at, 40) + "\"";
}

struct Mode {
    bool gbk;
    bool crlf;
};

const Mode kModes[] = {{false, false}, {false, true}, {true, false}, {true, true}};

std::vector<std::string> Arguments(Mode mode, const std::string& command, const std::string& path) {
    std::vector<std::string> args;
    if (mode.gbk) args.insert(args.end(), {"--encoding", "gbk"});
    if (mode.crlf) args.insert(args.end(), {"--line-ending", "crlf"});
    args.push_back(command == "thunks" ? "imports" : command);
    args.push_back(path);
    if (command == "thunks") args.insert(args.end(), {"--descriptor", "0"});
    return args;
}

// Runs `command` on `path` in every mode into a pipe, a regular file and /dev/null; the first
// two give the in-memory text's bytes, and every run ends well with nothing on stderr.
void ExpectSameBytesEverywhere(const std::string& path, const std::string& command) {
    const std::string text = InMemory(path, command);
    ASSERT_GT(text.size(), 0u);
    for (const Mode& mode : kModes) {
        const std::vector<std::string> args = Arguments(mode, command, path);
        const std::string lines = mode.crlf ? text : ToLf(text);
        const std::string expected = mode.gbk ? Utf8ToGbk(lines) : lines;
        SCOPED_TRACE(command + (mode.gbk ? " gbk" : " utf8") + (mode.crlf ? " crlf" : " lf"));

        auto piped = test::RunProcessIntoShortPipe(VANTLE_CLI_PATH, args, std::numeric_limits<size_t>::max(), false);
        EXPECT_EQ(piped.exitStatus, 0);
        EXPECT_EQ(piped.err, "");
        EXPECT_EQ(Difference(piped.out, expected), "equal") << "pipe";

        auto stored = test::RunProcess(VANTLE_CLI_PATH, args);  // a regular file
        EXPECT_EQ(stored.exitStatus, 0);
        EXPECT_EQ(stored.err, "");
        EXPECT_EQ(Difference(stored.out, expected), "equal") << "regular file";

        auto discarded = test::RunProcessWithOutputTo(VANTLE_CLI_PATH, args, "/dev/null");
        EXPECT_EQ(discarded.exitStatus, 0);
        EXPECT_EQ(discarded.err, "");
    }
}

TEST(LargeOutputTest, ReportOf3000SectionsWithVariedNames) {
    auto image = ManySections(3000, true);
    ExpectSameBytesEverywhere(image->Path(), "report");
}

// The image the overrun of the output block was found with: its report (about 25 MB) once
// filled a block by the quick copy just before a line end.
TEST(LargeOutputTest, ReportAndSectionsOf20000Sections) {
    auto image = ManySections(20000, false);
    ExpectSameBytesEverywhere(image->Path(), "report");
    ExpectSameBytesEverywhere(image->Path(), "sections");
}

TEST(LargeOutputTest, ReportAndSectionsOf65535Sections) {
    auto image = MostSections();
    ExpectSameBytesEverywhere(image->Path(), "report");
    ExpectSameBytesEverywhere(image->Path(), "sections");
}

TEST(LargeOutputTest, ImportsOf100000Functions) {
    TempFile image(test::ManyImportsImage(100000), "imports-100k.exe");
    for (const char* command : {"report", "imports", "thunks"}) ExpectSameBytesEverywhere(image.Path(), command);
}

}  // namespace
}  // namespace vantle

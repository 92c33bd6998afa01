/*
 * Runs vantle-cli's relocations, tls, load-config and mitigations commands on PE32 and PE32+
 * images built with PeBuilder, and compares each output with text that Expected builds from the
 * same bytes through the core's own viewer functions. Nothing passes a line-ending option, so
 * every expected text goes through ToLf first. Usage mistakes must end with status 64, a message
 * on stderr and nothing on stdout. A last case prints a million relocation entries and checks only
 * the line count and the first and last lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/image/ImageFile.h"
#include "core/loader/LoadConfig.h"
#include "core/loader/Mitigations.h"
#include "core/loader/RelocationRows.h"
#include "core/loader/TlsDirectory.h"
#include "core/report/StructureReport.h"
#include "support/LoaderImage.h"
#include "support/PeBuilder.h"
#include "support/RunProcess.h"

namespace vantle {
namespace {

using test::AddRelocations;
using test::DataRaw;
using test::LoaderImage;
using test::LoaderSample;
using test::PeBuilder;
using test::RelocBlockSpec;
using test::RunProcess;
using test::SetLoadConfigField;
using test::TempFile;

// Removes the CR of every CR LF pair, so the core's CR LF text matches the default LF output; a CR
// without a following LF stays.
std::string ToLf(std::string s) {
    for (size_t p; (p = s.find("\r\n")) != std::string::npos;) s.erase(p, 1);
    return s;
}

// What the command prints, made by the core.
std::string Expected(const PeBuilder& pe, const std::string& command, long block = -1) {
    // The section list must be filled before any viewer runs, because every listing below reads
    // it.
    ImageFile file = pe.File();
    SectionList sections;
    CollectSectionList(&file, sections);
    const ViewerFile source = ViewerFile::Over(file);
    if (command == "tls") return TlsDirectoryText(TlsDirectoryViewer(source, sections));
    if (command == "load-config") return LoadConfigText(LoadConfigViewer(source, sections));
    // The mitigations command prints a heading line above the table, so the expected text adds
    // that heading in front of the core's table text.
    if (command == "mitigations") return std::string("[ 安全特性 ]\r\n") + ListMitigations(source, sections).TableText();
    // Every relocations form starts with the listing's status line; then comes either the whole
    // entry list, one block's entries, or the table of blocks.
    const RelocationListing listing = ListRelocations(source, sections);
    std::string text = listing.status + "\r\n";
    if (command == "entries") return text + ListAllRelocationEntries(listing).TableText();
    // A negative block means no --block option, so the cast to size_t only happens for row numbers
    // from 0 up.
    if (block >= 0) return text + ListRelocationEntries(listing, static_cast<size_t>(block)).TableText();
    return text + listing.blocks.TableText();
}

TEST(LoaderCommandsTest, PrintTheViewsOfPe32AndPe32PlusImages) {
    for (bool is64 : {false, true}) {
        SCOPED_TRACE(is64 ? "PE32+" : "PE32");
        const PeBuilder pe = LoaderSample(is64);
        TempFile file(pe.Bytes());
        struct Run {
            std::vector<std::string> args;
            std::string expected;
        };
        // Each run pairs its arguments with the core's text; the option order varies, e.g.
        // --entries before or after FILE.
        const Run runs[] = {
            {{"relocations", file.Path()}, Expected(pe, "relocations")},
            {{"relocations", file.Path(), "--block", "1"}, Expected(pe, "relocations", 1)},
            {{"relocations", "--entries", file.Path()}, Expected(pe, "entries")},
            {{"tls", file.Path()}, Expected(pe, "tls")},
            {{"load-config", file.Path()}, Expected(pe, "load-config")},
            {{"mitigations", file.Path()}, Expected(pe, "mitigations")},
        };
        for (const Run& r : runs) {
            const auto run = RunProcess(VANTLE_CLI_PATH, r.args);
            EXPECT_EQ(run.exitStatus, 0) << r.args[0] << run.err;
            EXPECT_EQ(run.out, ToLf(r.expected)) << r.args[0];
        }
        // A look at what the texts hold, beyond agreeing with the core.
        const auto entries = RunProcess(VANTLE_CLI_PATH, {"relocations", file.Path(), "--entries"});
        // Offset 108 in the page at 1000 gives the RVA 00001108; only the type column depends on
        // the layout, HIGHLOW for PE32 and DIR64 for PE32+.
        EXPECT_NE(entries.out.find(is64 ? "00001000  DIR64  108  00001108  00000508  " : "00001000  HIGHLOW  108  00001108  00000508  "),
                  std::string::npos);
        // An ABSOLUTE entry ends its row with "-" in the last column.
        EXPECT_NE(entries.out.find("00002000  ABSOLUTE  000  00002000  00001400  -\n"), std::string::npos);
        const auto tls = RunProcess(VANTLE_CLI_PATH, {"tls", file.Path()});
        EXPECT_NE(tls.out.find("[TLS回调]数目：1\n"), std::string::npos);
    }
}

TEST(LoaderCommandsTest, UsageErrors) {
    TempFile file(LoaderSample(false).Bytes());
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"relocations", file.Path(), "--block", "0", "--entries"}, "choose --block N or --entries, not both"},
        {{"relocations", file.Path(), "--block", "x"}, "--block takes a row number from 0, not 'x'"},
        {{"relocations", file.Path(), "--block", "2"}, "there is no block 2 (the table has 2 blocks)"},
        {{"tls"}, "'tls' takes exactly one FILE"},
        {{"load-config", file.Path(), file.Path()}, "'load-config' takes exactly one FILE"},
        {{"mitigations", file.Path(), "--entries"}, "'mitigations' has no option '--entries'"},
    };
    for (const Case& c : cases) {
        const auto run = RunProcess(VANTLE_CLI_PATH, c.args);
        EXPECT_EQ(run.exitStatus, 64) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// The image the benchmark measures: a million entries in 500 blocks over pages that lie in the
// file, printed whole.
TEST(LoaderCommandsTest, AMillionEntries) {
    // 500 blocks of 2000 entries each make 1,000,000 entries.
    const PeBuilder pe = test::ManyRelocationsImage(500, 2000);
    TempFile file(pe.Bytes());
    const auto run = RunProcess(VANTLE_CLI_PATH, {"relocations", file.Path(), "--entries"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // One status line plus one line per entry gives 1,000,001 LF characters.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1'000'001);
    EXPECT_TRUE(run.out.starts_with("[重定位块]数目：500  [重定位项]数目：1000000\n00001000  HIGHLOW  000  00001000  00000400  00000000\n"));
    EXPECT_TRUE(run.out.ends_with("00002000  HIGHLOW  F9E  00002F9E  0000239E  00000000\n"));
}

}  // namespace
}  // namespace vantle

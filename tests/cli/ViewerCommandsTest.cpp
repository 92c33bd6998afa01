/*
 * Checks the "sections", "imports" and "bound-imports" commands by running the program as a child
 * process and comparing its output with the status line and table that the core listing functions
 * produce for the same bytes. Sample builds an image with two import descriptors, one with no
 * lookup table and a GBK-coded name, and a bound import table with one forwarder. Expected repeats
 * in process the choice of descriptor row and thunk array that the command makes. Tests cover
 * fixed rows and line counts, byte-for-byte agreement in UTF-8 with LF and in GBK with CRLF over
 * whole, cut and damaged images, and failure statuses with empty standard output.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/image/Gbk.h"
#include "core/report/StructureReport.h"
#include "core/viewers/BoundImportRows.h"
#include "core/viewers/ImportRows.h"
#include "core/viewers/SectionTableRows.h"
#include "support/ImportImage.h"
#include "support/PeBuilder.h"
#include "support/RunProcess.h"
#include "support/ShanghaiTime.h"

namespace vantle {
namespace {

using test::AddBoundImports;
using test::AddImportSection;
using test::ImportedDll;
using test::ImportLayout;
using test::PeBuilder;
using test::RunProcess;
using test::TempFile;

// Drops the '\r' of each "\r\n" pair, since the core's texts use CRLF and the program prints LF
// unless asked otherwise.
std::string ToLf(std::string s) {
    for (size_t p; (p = s.find("\r\n")) != std::string::npos;) s.erase(p, 1);
    return s;
}

// Code, imports from two DLLs (one named in GBK, without a lookup table) and a bound import
// table with a forwarder.
PeBuilder Sample(bool is64, ImportLayout* layout = nullptr) {
    PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020});
    // KERNEL32 imports two names and, between them, an entry with an empty name and 0x10 as third
    // field, which the thunk listing shows as ordinal 0010h; its 0xFFFFFFFF appears as the second
    // column of its descriptor row.
    std::vector<ImportedDll> dlls = {
        {"KERNEL32.dll", {{"GetProcAddress", 0x01A2}, {"", 0, 0x10}, {"ExitProcess", 0x0120}}, 0xFFFFFFFF},
        {"\xD3\xC3\xBB\xA7.dll", {{"\xBB\xF1\xC8\xA1", 5}}},
    };
    // Leaves the second DLL with no Original First Thunk array, so only its First Thunk array can
    // be listed.
    dlls[1].withOriginalFirstThunk = false;
    // The layout records where each table was placed, so callers can build expected rows from real
    // RVAs.
    ImportLayout l = AddImportSection(pe, dlls, 0x2000, 0x600);
    if (layout) *layout = l;
    // KERNEL32's bound entry lists one forwarder and USER32's none; the table sits at 0x300, which
    // a later test cuts at 0x318.
    AddBoundImports(pe, {{"KERNEL32.dll", 0x5F3A1C2B, {{"NTDLL.DLL", 0x3B7D8498}}}, {"USER32.dll", 0x80000000, {}}}, 0x300);
    return pe;
}

// What the command prints, made by the core: status line, then the table. Empty when the
// descriptor row does not exist (a usage error).
std::string Expected(const std::vector<uint8_t>& bytes, const std::string& command, long row = -1,
                     int array = -1) {
    ImageFile file = ImageFile::FromBytes(bytes);
    SectionList sections;
    CollectSectionList(&file, sections);
    // The viewer source wraps the parsed file; every listing below reads through it plus the
    // collected sections.
    ViewerFile source = ViewerFile::Over(file);
    if (command == "sections") {
        SectionListing l = ListSections(source, sections);
        // Status and table are joined with "\r\n" here because that is the core's line ending;
        // callers convert with ToLf when they compare with default output.
        return l.status + "\r\n" + l.rows.TableText();
    }
    if (command == "imports") {
        ImportDescriptorListing d = ListImportDescriptors(source, sections);
        if (row < 0) return d.status + "\r\n" + d.rows.TableText();
        // A row past the last descriptor yields the empty text, which the byte-exact test takes to
        // mean exit status 64.
        if (static_cast<size_t>(row) >= d.rows.RowCount()) return "";
        // 0 and 1 stand for the two thunk flags; with neither flag the descriptor listing's
        // firstThunkChecked decides, as the command does when no flag is given.
        ThunkArray a = array == 0   ? ThunkArray::OriginalFirstThunk
                       : array == 1 ? ThunkArray::FirstThunk
                                    : (d.firstThunkChecked ? ThunkArray::FirstThunk : ThunkArray::OriginalFirstThunk);
        ThunkListing t = ListThunks(source, sections, d.rows.Row(static_cast<size_t>(row)), a);
        // The thunk status is appended to the descriptor status line, as in "[导入表]数目：2
        // [Thunks]数目：3".
        return d.status + t.statusSuffix + "\r\n" + t.rows.TableText();
    }
    BoundImportListing d = ListBoundImports(source, sections);
    if (row < 0) return d.status + "\r\n" + d.rows.TableText();
    if (static_cast<size_t>(row) >= d.rows.RowCount()) return "";
    // ListForwarders takes all bound descriptor rows plus the chosen index, not a single row.
    ForwarderListing f = ListForwarders(source, sections, d.rows, static_cast<size_t>(row));
    return d.status + f.statusSuffix + "\r\n" + f.rows.TableText();
}

class ViewerCommandsTest : public test::ShanghaiTimeTest {};

TEST_F(ViewerCommandsTest, TheListsOfAPe32Image) {
    ImportLayout layout;
    PeBuilder pe = Sample(false, &layout);
    TempFile file(pe.Bytes());
    char kernel[120];
    // First descriptor row: lookup table RVA, the 0xFFFFFFFF field, forwarder chain 0, name RVA
    // and address table RVA, all taken from the layout.
    std::snprintf(kernel, sizeof kernel, "KERNEL32.dll  %08X  FFFFFFFF  00000000  %08X  %08X\n", layout.lookupTables[0],
                  layout.dllNames[0], layout.addressTables[0]);
    char getProc[120];
    // The thunk's file offset is RVA − 0x2000 + 0x600, because the import section maps RVA 0x2000
    // to raw 0x600; a table at RVA 0x2040 would print 00000640.
    std::snprintf(getProc, sizeof getProc, "%08X  %08X  %08X  01A2  GetProcAddress\n", layout.lookupTables[0],
                  layout.lookupTables[0] - 0x2000 + 0x600, layout.hintNames[0][0]);
    struct Case {
        std::vector<std::string> args;
        std::string first;   // the status line
        std::string second;  // the first row
        size_t lines;
    };
    // Line counts include the status line: sections give 3 (.text and the import section),
    // descriptor 0 gives 4 (three thunks), the failed Original First Thunk lookup gives the status
    // line alone.
    const Case cases[] = {
        {{"sections"}, "数目：2\n", ".text  00001000  00000200  00000400  00000200  60000020\n", 3},
        {{"imports"}, "[导入表]数目：2\n", kernel, 3},
        // The second DLL has no lookup table: the load leaves First Thunk chosen.
        {{"imports", "--descriptor", "0"}, "[导入表]数目：2  [Thunks]数目：3\n", "", 4},
        {{"imports", "--descriptor=0", "--original-first-thunk"}, "[导入表]数目：2  [Thunks]数目：3\n", getProc, 4},
        {{"imports", "--descriptor", "1", "--original-first-thunk"},
         "[导入表]数目：2  (*不存在[Original First Thunk]索引)\n", "", 1},
        {{"bound-imports"}, "[绑定导入表]数目：2\n", "KERNEL32.dll  5F3A1C2B  2020.08.17 13:56:59  0020  0001h 1d\n", 3},
        {{"bound-imports", "--descriptor", "0"}, "[绑定导入表]数目：2  [Module Forwarders]数目：1\n",
         "NTDLL.DLL  3B7D8498  2001.08.18 04:54:48  002D  0000h 0d\n", 2},
        {{"bound-imports", "--descriptor", "1"}, "[绑定导入表]数目：2  [Module Forwarders]数目：0\n", "", 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // The image path goes right after the command name, ahead of any options.
        args.insert(args.begin() + 1, file.Path());
        SCOPED_TRACE(args[0] + " " + (args.size() > 2 ? args[2] : ""));
        auto run = RunProcess(VANTLE_CLI_PATH, args);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.err, "");
        // An empty second field checks only the status line.
        EXPECT_TRUE(run.out.starts_with(c.first + c.second)) << run.out;
        // Counting '\n' shows that no row is lost or split; with LF output each row ends in
        // exactly one '\n'.
        EXPECT_EQ(static_cast<size_t>(std::count(run.out.begin(), run.out.end(), '\n')), c.lines);
        EXPECT_TRUE(run.out.ends_with("\n"));
    }
    auto thunks = RunProcess(VANTLE_CLI_PATH, {"imports", file.Path(), "--descriptor", "0"});
    // The empty-named entry prints as ordinal 0x10, that is 16 decimal.
    EXPECT_NE(thunks.out.find("  -  函数序号:0010h 16d\n"), std::string::npos) << thunks.out;
    auto gbkName = RunProcess(VANTLE_CLI_PATH, {"imports", file.Path(), "--descriptor", "1"});
    EXPECT_TRUE(gbkName.out.starts_with("[导入表]数目：2  [Thunks]数目：1\n")) << gbkName.out;
    // The GBK hint/name bytes come out as UTF-8 text after the hint 0005.
    EXPECT_TRUE(gbkName.out.ends_with("  0005  获取\n")) << gbkName.out;
}

// Every command prints exactly the core's texts, in the program's own bytes too, for both
// layouts and for damaged images.
TEST_F(ViewerCommandsTest, ByteExactForWellFormedTruncatedAndMalformedImages) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> images;
    for (bool is64 : {false, true}) {
        const std::string kind = is64 ? "PE32+" : "PE32";
        PeBuilder pe = Sample(is64);
        images.emplace_back(kind, pe.Bytes());
        // 0x658 lies 0x58 bytes into the import section at 0x600; 0x318 lies 0x18 bytes into the
        // bound imports at 0x300.
        images.emplace_back(kind + " cut inside the imports", pe.Truncated(0x658));
        images.emplace_back(kind + " cut inside the bound imports", pe.Truncated(0x318));
        PeBuilder huge = Sample(is64);
        // Data directory 1 keeps its RVA 0x2000 but claims 0xFFFFFFFF bytes.
        huge.DataDirectory(1, 0x2000, 0xFFFFFFFF);
        images.emplace_back(kind + " import Size far too large", huge.Bytes());
        PeBuilder disordered = Sample(is64);
        disordered.AddSection({".late", 0x100, 0x1800, 0, 0, 0});  // out of order
        images.emplace_back(kind + " section table out of order", disordered.Bytes());
    }
    for (const auto& [what, bytes] : images) {
        SCOPED_TRACE(what);
        TempFile file(bytes);
        struct Run {
            std::vector<std::string> args;
            std::string expected;
        };
        // Expected texts are built before the program runs; an empty one means the asked row does
        // not exist in that image.
        const Run runs[] = {
            {{"sections", file.Path()}, Expected(bytes, "sections")},
            {{"imports", file.Path()}, Expected(bytes, "imports")},
            {{"imports", file.Path(), "--descriptor", "0", "--first-thunk"}, Expected(bytes, "imports", 0, 1)},
            {{"imports", file.Path(), "--descriptor", "0", "--original-first-thunk"}, Expected(bytes, "imports", 0, 0)},
            {{"bound-imports", file.Path()}, Expected(bytes, "bound-imports")},
            {{"bound-imports", file.Path(), "--descriptor", "0"}, Expected(bytes, "bound-imports", 0)},
        };
        for (const Run& r : runs) {
            SCOPED_TRACE(r.args[0] + (r.args.size() > 4 ? " " + r.args[4] : ""));
            auto utf8 = RunProcess(VANTLE_CLI_PATH, r.args);
            // A missing row is a usage error: status 64 and nothing on standard output.
            if (r.expected.empty()) {
                EXPECT_EQ(utf8.exitStatus, 64);
                EXPECT_EQ(utf8.out, "");
                continue;
            }
            EXPECT_EQ(utf8.exitStatus, 0) << utf8.err;
            EXPECT_EQ(utf8.out, ToLf(r.expected));
            // Global options go before the command. With GBK and CRLF the output must equal the
            // core's own CRLF text converted to GBK, with no line-ending change.
            std::vector<std::string> own = {"--encoding", "gbk", "--line-ending", "crlf"};
            own.insert(own.end(), r.args.begin(), r.args.end());
            auto gbk = RunProcess(VANTLE_CLI_PATH, own);
            EXPECT_EQ(gbk.exitStatus, 0);
            EXPECT_EQ(gbk.out, Utf8ToGbk(r.expected));
        }
    }
}

TEST_F(ViewerCommandsTest, FailuresPrintNothingOnStandardOutput) {
    TempFile image(Sample(false).Bytes());
    // Starts with the "MZ" mark yet is no PE image; its directory also serves as a path that is
    // not a file.
    TempFile notPe(std::string_view("MZ and nothing more"), "notes.txt");
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Status 1 is a file that is not a PE image, even with a descriptor option; 2 is a missing
    // path or a directory; 64 is a bad command line: row 2 past the two rows, a negative,
    // non-numeric or empty index, both thunk flags, a thunk flag without a descriptor, a
    // descriptor for sections, no path or two paths.
    const Case cases[] = {
        {{"sections", notPe.Path()}, 1},
        {{"imports", notPe.Path()}, 1},
        {{"bound-imports", notPe.Path(), "--descriptor", "0"}, 1},
        {{"sections", notPe.Dir() + "/missing.exe"}, 2},
        {{"imports", notPe.Dir()}, 2},
        {{"bound-imports", notPe.Dir() + "/missing.exe"}, 2},
        {{"imports", image.Path(), "--descriptor", "2"}, 64},  // beyond the last row
        {{"bound-imports", image.Path(), "--descriptor", "2"}, 64},
        {{"imports", image.Path(), "--descriptor", "-1"}, 64},
        {{"imports", image.Path(), "--descriptor", "x"}, 64},
        {{"imports", image.Path(), "--descriptor", ""}, 64},
        {{"imports", image.Path(), "--descriptor", "0", "--first-thunk", "--original-first-thunk"}, 64},
        {{"imports", image.Path(), "--first-thunk"}, 64},
        {{"sections", image.Path(), "--descriptor", "0"}, 64},
        {{"sections"}, 64},
        {{"imports", image.Path(), image.Path()}, 64},
    };
    for (const Case& c : cases) {
        // The trace shows command, first argument and the descriptor value when there is one.
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "") + (c.args.size() > 3 ? " " + c.args[3] : ""));
        auto run = RunProcess(VANTLE_CLI_PATH, c.args);
        EXPECT_EQ(run.exitStatus, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(run.err.empty());
        // Only statuses 1 and 2 are held to a single line on standard error; usage errors are only
        // required to print something.
        if (c.status != 64) {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
    }
}

}  // namespace
}  // namespace vantle

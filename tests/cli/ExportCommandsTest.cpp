/*
 * Runs the built command-line program as a child process on sample PE images and checks its
 * `exports` and `delay-imports` output byte for byte, its exit statuses and its error messages.
 * Each expected text is written once with CR LF line ends and checked two ways: with ToLf against
 * the default UTF-8 output, and with Utf8ToGbk against the `--encoding gbk --line-ending crlf`
 * output. Samples come from the shared builders (SampleExportImage, SampleDelayImage,
 * ManyExportsImage) and are written to TempFile paths that live as long as each test body.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/image/Gbk.h"
#include "support/ExportImage.h"
#include "support/PeBuilder.h"
#include "support/RunProcess.h"

namespace vantle {
namespace {

using test::PeBuilder;
using test::RunProcess;
using test::TempFile;

// Removes the CR of each CR LF pair, searching again from the start after each erase; a lone CR or
// LF is kept. For example, "a\r\nb\r\n" becomes "a\nb\n".
std::string ToLf(std::string s) {
    for (size_t p; (p = s.find("\r\n")) != std::string::npos;) s.erase(p, 1);
    return s;
}

// The sample's fields; `name` is what the Name line shows behind its value.
std::string DirectoryLines(const std::string& name) {
    // Eleven field lines and a closing blank line, twelve lines in all; TheBenchmarksImages counts
    // on the eleven.
    return "Characteristics: 00000000 (04h)\r\n"
           "TimeDateStamp: 5F3A1C2B (04h)\r\n"
           "MajorVersion: 0001 (02h)\r\n"
           "MinorVersion: 0002 (02h)\r\n"
           "Name: 00002050 (04h) " + name + "\r\n"
           "Base: 00000005 (04h)\r\n"
           "NumberOfFunctions: 00000004 (04h)\r\n"
           "NumberOfNames: 00000004 (04h)\r\n"
           "AddressOfFunctions: 00002028 (04h)\r\n"
           "AddressOfNames: 00002038 (04h)\r\n"
           "AddressOfNameOrdinals: 00002048 (04h)\r\n"
           "\r\n";
}

// Named, ordinal-only, forwarded, two names for one entry, an ordinal beyond the table, tables
// cut by the end of the file, and old-form delay descriptors: the exact bytes in UTF-8 with LF
// and in the program's own GBK with CR LF, for both layouts.
TEST(ExportCommandsTest, ByteExactTexts) {
    // Every case runs on both the PE32 and the PE32+ build of the same samples; the trace tells
    // which layout failed.
    for (bool is64 : {false, true}) {
        SCOPED_TRACE(is64 ? "PE32+" : "PE32");
        PeBuilder exports = test::SampleExportImage(is64);
        PeBuilder delay = test::SampleDelayImage(is64);
        PeBuilder gbkNamed = test::SampleDelayImage(is64);
        // The delay sample is patched at a layout-dependent offset so that its first DLL name is
        // GBK text. The default run must show that name as UTF-8, and the GBK run must give back
        // the original bytes.
        gbkNamed.SetBytes(is64 ? 0x8DC : 0x8B4, std::string_view("\xD3\xC3\xBB\xA7.dll", 9));  // with its zero
        const TempFile whole(exports.Bytes());
        // Cutting the export image at 0x64C leaves the directory header readable but not every
        // table behind it, so the expected rows carry the read-failure marker where a name or
        // offset cannot be read.
        const TempFile cut(exports.Truncated(0x64C));
        const TempFile delayed(delay.Bytes());
        const TempFile gbk(gbkNamed.Bytes());
        // The two thunk rows of descriptor 0, used for both layouts. PE32+ thunks are 8 bytes
        // wide, so the second row sits at RVA 0x3068 instead of 0x3064, and its ordinal flag is
        // the top bit of a 64-bit value (8000000000000010) rather than of a 32-bit one (80000010).
        const std::string rows32 =
            is64 ? "00003060  00000860  00000000000030C0  0215  MessageBoxA\r\n"
                   "00003068  00000868  8000000000000010  -  函数序号:0010h 16d\r\n"
                 : "00003060  00000860  00003098  0215  MessageBoxA\r\n"
                   "00003064  00000864  80000010  -  函数序号:0010h 16d\r\n";
        struct Case {
            std::vector<std::string> args;
            std::string expected;
        };
        // In the export rows, the first column is the biased ordinal Base + index (Base is 5), so
        // indices 0, 2, 3 and 9 show as 5, 7, 8 and 14. Alpha and AlphaAlias are two names for one
        // entry. Zeta's ordinal lies past NumberOfFunctions (4), so its address and offset print
        // as "-".
        const Case cases[] = {
            {{"exports", whole.Path()},
             "[导出表]数目：5  [名称]数目：4\r\n" + DirectoryLines("sample.dll") +
                 "0005h 5d  00001010  00000410  0  Alpha  \r\n"
                 "0005h 5d  00001010  00000410  1  AlphaAlias  \r\n"
                 "0007h 7d  00001020  00000420  -  -  \r\n"
                 "0008h 8d  0000207B  0000067B  2  HeapAlloc  NTDLL.RtlAllocateHeap\r\n"
                 "000Eh 14d  -  -  3  Zeta  (*序号越界)\r\n"},
            {{"exports", cut.Path()},
             "[导出表]数目：4  [名称]数目：2  (*表被截断)\r\n" + DirectoryLines("(*读文件失败)") +
                 "0005h 5d  00001010  00000410  0  (*读文件失败)  \r\n"
                 "0005h 5d  00001010  00000410  1  (*读文件失败)  \r\n"
                 "0007h 7d  00001020  00000420  -  -  \r\n"
                 "0008h 8d  0000207B  -  -  -  (*读文件失败)\r\n"},
            {{"delay-imports", delayed.Path()},
             is64 ? "[延迟导入表]数目：2\r\n"
                    "USER32.dll  00000001  000030DC  00003090  00003078  00003060  00000000  00000000  00000000\r\n"
                    "OLDDLL.dll  00000000  400030E7  400030B8  400030A8  40003098  00000000  00000000  00000000\r\n"
                  : "[延迟导入表]数目：2\r\n"
                    "USER32.dll  00000001  000030B4  00003078  0000306C  00003060  00000000  00000000  00000000\r\n"
                    "OLDDLL.dll  00000000  004030BF  00403090  00403088  00403080  00000000  00000000  00000000\r\n"},
            {{"delay-imports", delayed.Path(), "--descriptor", "0"}, "[延迟导入表]数目：2  [Thunks]数目：2\r\n" + rows32},
            {{"delay-imports", delayed.Path(), "--descriptor=1"},
             is64 ? "[延迟导入表]数目：2  [Thunks]数目：1  (VA)\r\n"
                    "00003098  00000898  00000001400030CE  0007  OldFunction\r\n"
                  : "[延迟导入表]数目：2  [Thunks]数目：1  (VA)\r\n"
                    "00003080  00000880  004030A6  0007  OldFunction\r\n"},
            {{"delay-imports", gbk.Path()},
             is64 ? "[延迟导入表]数目：2\r\n"
                    "用户.dll  00000001  000030DC  00003090  00003078  00003060  00000000  00000000  00000000\r\n"
                    "OLDDLL.dll  00000000  400030E7  400030B8  400030A8  40003098  00000000  00000000  00000000\r\n"
                  : "[延迟导入表]数目：2\r\n"
                    "用户.dll  00000001  000030B4  00003078  0000306C  00003060  00000000  00000000  00000000\r\n"
                    "OLDDLL.dll  00000000  004030BF  00403090  00403088  00403080  00000000  00000000  00000000\r\n"},
        };
        for (const Case& c : cases) {
            // The trace names the command and, when present, its third argument, which tells apart
            // the `--descriptor 0`, `--descriptor=1` and plain-path cases.
            SCOPED_TRACE(c.args[0] + (c.args.size() > 2 ? " " + c.args[2] : ""));
            auto utf8 = RunProcess(VANTLE_CLI_PATH, c.args);
            EXPECT_EQ(utf8.exitStatus, 0) << utf8.err;
            EXPECT_EQ(utf8.err, "");
            // The default output is UTF-8 with LF line ends, so the CR LF expectation is converted
            // before comparing.
            EXPECT_EQ(utf8.out, ToLf(c.expected));
            // The encoding and line-ending options are global: they go before the command name,
            // and the case's own arguments follow unchanged.
            std::vector<std::string> own = {"--encoding", "gbk", "--line-ending", "crlf"};
            own.insert(own.end(), c.args.begin(), c.args.end());
            auto gbkRun = RunProcess(VANTLE_CLI_PATH, own);
            EXPECT_EQ(gbkRun.exitStatus, 0);
            // With GBK and CR LF, the expectation is only re-encoded, because its line ends are
            // already CR LF.
            EXPECT_EQ(gbkRun.out, Utf8ToGbk(c.expected));
        }
    }
}

TEST(ExportCommandsTest, ImagesWithoutTheDirectoriesAndHostileCounts) {
    // A bare PE32 has neither an export nor a delay-import directory. Both commands must still
    // exit 0, print zero counts, and print each export field label with its size label but no
    // value.
    PeBuilder plain = PeBuilder::Pe32();
    TempFile none(plain.Bytes());
    auto exports = RunProcess(VANTLE_CLI_PATH, {"exports", none.Path()});
    EXPECT_EQ(exports.exitStatus, 0);
    // Empty fields: the labels and size labels alone.
    EXPECT_TRUE(exports.out.starts_with("[导出表]数目：0  [名称]数目：0\nCharacteristics: (04h)\n")) << exports.out;
    EXPECT_TRUE(exports.out.ends_with("AddressOfNameOrdinals: (04h)\n\n")) << exports.out;
    auto delay = RunProcess(VANTLE_CLI_PATH, {"delay-imports", none.Path()});
    EXPECT_EQ(delay.out, "[延迟导入表]数目：0\n");

    PeBuilder claims = test::SampleExportImage(false);
    // Two 32-bit words of the sample export image are overwritten with very large values. The run
    // must still succeed, mark the table as truncated on its first line, and stay small.
    claims.Set32(0x600 + 0x14, 1252141).Set32(0x600 + 0x18, 0xFFFFFFFF);
    TempFile huge(claims.Bytes());
    auto run = RunProcess(VANTLE_CLI_PATH, {"exports", huge.Path()});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(run.out.starts_with("[导出表]数目：")) << run.out;
    // The truncation marker must appear before the first newline, that is, on the header line.
    EXPECT_LT(run.out.find("  (*表被截断)"), run.out.find("\n"));
    // Output is bounded by the file size (under 64 bytes per file byte) and not by the counts
    // stored in the image.
    EXPECT_LT(run.out.size(), 64u * claims.Size());
}

TEST(ExportCommandsTest, FailuresAndUsageErrors) {
    TempFile image(test::SampleDelayImage(false).Bytes());
    TempFile notPe(std::string_view("MZ and nothing more"), "notes.txt");
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // The statuses: 1 for a readable file that is no PE image, 2 for a path that cannot be opened
    // (missing file or directory), 64 for a usage error such as an out-of-range or non-numeric
    // descriptor, an option the command does not take, a missing path or an extra path. The not-PE
    // file gives 1 even when `--descriptor` is given.
    const Case cases[] = {
        {{"exports", notPe.Path()}, 1},
        {{"delay-imports", notPe.Path(), "--descriptor", "0"}, 1},
        {{"exports", notPe.Dir() + "/missing.dll"}, 2},
        {{"delay-imports", notPe.Dir()}, 2},
        {{"delay-imports", image.Path(), "--descriptor", "2"}, 64},  // beyond the last row
        {{"delay-imports", image.Path(), "--descriptor", "x"}, 64},
        {{"exports", image.Path(), "--descriptor", "0"}, 64},
        {{"exports"}, 64},
        {{"delay-imports", image.Path(), image.Path()}, 64},
    };
    for (const Case& c : cases) {
        // The trace shows the third and last arguments only when there are more than two.
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 2 ? c.args[2] + " " + c.args.back() : ""));
        auto run = RunProcess(VANTLE_CLI_PATH, c.args);
        EXPECT_EQ(run.exitStatus, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(run.err.empty());
    }
    // Descriptor rows are numbered from 0, so with two rows, 2 is the first missing one; the
    // message names both the requested row and the row count.
    auto beyond = RunProcess(VANTLE_CLI_PATH, {"delay-imports", image.Path(), "--descriptor", "2"});
    EXPECT_NE(beyond.err.find("'delay-imports': there is no descriptor row 2 (the list has 2 rows)"), std::string::npos)
        << beyond.err;
}

// The images the benchmarks time, through the command: every export listed, in order.
TEST(ExportCommandsTest, TheBenchmarksImages) {
    // Large images check that no entry is dropped and that the output order holds at scale.
    for (size_t count : {size_t{100000}, size_t{1000000}}) {
        SCOPED_TRACE(count);
        TempFile image(test::ManyExportsImage(count), "many.dll");
        auto run = RunProcess(VANTLE_CLI_PATH, {"exports", image.Path()});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_TRUE(run.out.starts_with("[导出表]数目：" + std::to_string(count) + "  [名称]数目：" + std::to_string(count) + "\n"));
        // One header line, the eleven directory field lines, the blank line, then one line per
        // export.
        EXPECT_EQ(static_cast<size_t>(std::count(run.out.begin(), run.out.end(), '\n')), 1 + 11 + 1 + count);
        EXPECT_NE(run.out.find("\n\n0001h 1d  00001000  00000400  0  Function000000  \n"), std::string::npos);
        // Last: the last entry, with the last of the names that point to it.
        const size_t entry = std::min<size_t>(count, 0x10000) - 1;
        // The largest name index below count that is congruent to the entry modulo 0x10000. For
        // 1,000,000: (999999 - 65535) / 65536 = 14, so the name is 65535 + 14 × 65536 = 983039.
        // For 100,000 the quotient is 0, and the name is 65535.
        const size_t name = entry + (count - 1 - entry) / 0x10000 * 0x10000;
        char last[96];
        // For entry 65535 this expects "10000h 65536d  00001FF0  000013F0": the address advances
        // 16 per entry and wraps every 0x100 entries, so 0x1000 + 255 × 16 = 0x1FF0.
        std::snprintf(last, sizeof last, "%04zXh %zud  %08zX  %08zX  %zu  Function%06zu  \n", entry + 1, entry + 1,
                      0x1000 + (entry % 0x100) * 16, 0x400 + (entry % 0x100) * 16, name, name);
        EXPECT_TRUE(run.out.ends_with(last)) << run.out.substr(run.out.size() - 200);
    }
}

}  // namespace
}  // namespace vantle

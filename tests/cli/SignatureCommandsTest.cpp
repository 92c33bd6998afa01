/*
 * Runs the command-line program as a child process and checks its "hashes", "rich-header" and
 * "signature" output against text that the core row functions build in process from the same
 * bytes. The two paths must agree byte for byte once carriage returns are dropped. A built PE32
 * image serves most tests: it has a Rich header, one code section, an import section and an
 * eight-byte overlay. A signing kit makes a signed copy for the trust cases. A larger generated
 * image is hashed and compared with the system digest tools, and a table of bad invocations pins
 * the exit statuses 1, 2 and 64.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/report/StructureReport.h"
#include "core/signature/FingerprintRows.h"
#include "core/signature/SignatureRows.h"
#include "support/FingerprintImage.h"
#include "support/ImportImage.h"
#include "support/PeBuilder.h"
#include "support/RunProcess.h"
#include "support/SigningKit.h"

namespace vantle {
namespace {

using test::PeBuilder;
using test::RunProcess;
using test::TempFile;

// Core texts end lines with "\r\n" while the program prints "\n" by default. Each pass erases the
// '\r' of the first remaining pair, so "a\r\nb\r\n" becomes "a\nb\n".
std::string ToLf(std::string s) {
    for (size_t p; (p = s.find("\r\n")) != std::string::npos;) s.erase(p, 1);
    return s;
}

// .text holds raw bytes 0x400 to 0x600 and the import section starts at 0x600. The eight bytes
// "appended" are written at the current end, which the hashes test expects at 0x800, so the
// overlay is 8 bytes and the file is 0x808 bytes.
PeBuilder Sample() {
    PeBuilder pe = PeBuilder::Pe32(0x100);
    test::AddRichHeader(pe, {{0x0105, 30729, 4}, {0x0102, 30729, 1}});
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020}, std::string(0x200, 'A'));
    test::AddImportSection(pe, {{"KERNEL32.dll", {{"ExitProcess", 1}}}}, 0x2000, 0x600);
    pe.SetBytes(static_cast<uint32_t>(pe.Size()), "appended");
    return pe;
}

TEST(SignatureCommandsTest, HashesAndRichHeaderPrintTheWindowsRows) {
    PeBuilder pe = Sample();
    TempFile file(pe.Bytes());
    ImageFile image = ImageFile::FromBytes(pe.Bytes());
    // CollectSectionList fills the list that MakeFingerprint then takes with the image, so both
    // must see the same bytes the child process reads.
    SectionList sections;
    CollectSectionList(&image, sections);
    const Fingerprint fingerprint = MakeFingerprint(image, sections);

    auto hashes = RunProcess(VANTLE_CLI_PATH, {"hashes", file.Path()});
    EXPECT_EQ(hashes.exitStatus, 0);
    EXPECT_EQ(hashes.err, "");
    // Whole-output equality with LabeledLines of the core rows; the checks below also pin a few
    // rows by literal text, so a change made in core and program together still shows.
    EXPECT_EQ(hashes.out, ToLf(LabeledLines(FingerprintRows(fingerprint))));
    // The rows in the window's order, "label: value".
    EXPECT_TRUE(hashes.out.starts_with("文件大小: 0x808 (2056 字节)\nMD5: ")) << hashes.out;
    EXPECT_NE(hashes.out.find("\n校验和: 校验和：未设置\nRich 头: 0x00000080 - 0x000000A7，2 项\n"), std::string::npos);
    // The entropy 2.25 follows from the overlay's letters: in "appended" a and n occur once and p,
    // e and d twice, so 2×(1/8×3) + 3×(2/8×2) = 0.75 + 1.5 bits.
    EXPECT_TRUE(hashes.out.ends_with("附加数据: 偏移 0x00000800，0x8 (8 字节)\n"
                                     "附加数据 熵: 2.250000\n"
                                     "附加数据 SHA-256: " +
                                     fingerprint.file.overlay.sha256 + "\n"))
        << hashes.out;

    auto rich = RunProcess(VANTLE_CLI_PATH, {"rich-header", file.Path()});
    EXPECT_EQ(rich.exitStatus, 0);
    // The Rich header rows are built from the same fingerprint, so the command's parse of the
    // header must match the core's.
    EXPECT_EQ(rich.out, ToLf(LabeledLines(RichHeaderRows(fingerprint.rich))));
    EXPECT_NE(rich.out.find("Rich 条目 1: 产品 0x0105 (Utc1900_CPP)，版本 30729，数量 4\n"), std::string::npos);
}

TEST(SignatureCommandsTest, SignatureOfAnUnsignedAndASignedImage) {
    PeBuilder pe = Sample();
    TempFile file(pe.Bytes());
    auto unsignedRun = RunProcess(VANTLE_CLI_PATH, {"signature", file.Path()});
    EXPECT_EQ(unsignedRun.exitStatus, 0);
    // With no certificate table the command prints exactly two rows and still exits 0.
    EXPECT_EQ(unsignedRun.out, "证书表: 无\n签名: 未签名\n");

    test::SigningKit kit;
    // ASSERT stops the test here with the kit's error text, so the cases never run without a
    // signed file.
    ASSERT_TRUE(kit.Ready()) << kit.Error();
    const std::string signedPath = kit.Dir() + "/signed.exe";
    ASSERT_TRUE(kit.Sign(file.Path(), signedPath, "sha256")) << kit.Error();
    ImageFile image = *ImageFile::Open(signedPath);
    SectionList sections;
    CollectSectionList(&image, sections);
    struct Case {
        std::vector<std::string> args;
        std::string verdict;
    };
    // The same signed file is checked with a CA file, with none, and with a path that cannot be
    // read; the last still exits 0 and reports the failure in the trust row.
    const Case cases[] = {
        {{"signature", signedPath, "--ca-file", kit.CaFile()}, "签名 1 信任: 受信任\n"},
        {{"signature", signedPath}, "签名 1 信任: 根证书不在信任列表中\n"},
        {{"signature", "--ca-file=/nonexistent/ca.pem", signedPath}, "签名 1 信任: 无法读取 CA 文件：/nonexistent/ca.pem\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verdict);
        auto run = RunProcess(VANTLE_CLI_PATH, c.args);
        EXPECT_EQ(run.exitStatus, 0);
        TrustOptions options;
        // The expected rows use the trust options the command got: the four-word form carries the
        // CA path as its own word at index 3, and the "--ca-file=" form, ten characters long, is
        // cut off the start of index 1.
        if (c.args.size() == 4) options.caFile = c.args[3];
        if (c.args[1].starts_with("--ca-file=")) options.caFile = c.args[1].substr(10);
        EXPECT_EQ(run.out, ToLf(LabeledLines(SignatureRows(ReadSignatures(image, sections, options)))));
        EXPECT_TRUE(run.out.ends_with(c.verdict)) << run.out;
        // The file digest row reads the same whatever CA option is given.
        EXPECT_NE(run.out.find("签名 1 文件摘要: 文件摘要：匹配\n"), std::string::npos);
    }
}

// The benchmarks' image in a small size: read in several blocks, on two threads.
TEST(SignatureCommandsTest, HashesOfTheBenchmarkImageAgreeWithTheSystemTools) {
    TempFile dir(std::string_view(""));
    const std::string path = dir.Dir() + "/hash-6m.exe";
    // 6 << 20 is 0x600000 bytes; the overlay row checked below, 0x10000 bytes from 0x5F0000, ends
    // exactly there.
    ASSERT_TRUE(test::WriteHashImage(path, 6 << 20));
    auto hashes = RunProcess(VANTLE_CLI_PATH, {"hashes", path});
    ASSERT_EQ(hashes.exitStatus, 0) << hashes.err;
    for (auto [tool, label] : {std::pair<const char*, const char*>{"/usr/bin/md5sum", "\nMD5: "},
                               {"/usr/bin/sha1sum", "\nSHA-1: "},
                               {"/usr/bin/sha256sum", "\nSHA-256: "}}) {
        auto reference = RunProcess(tool, {path});
        ASSERT_EQ(reference.exitStatus, 0);
        // The digest tools print the hex digest, a space and the path; the text before the first
        // space is the digest.
        const std::string digest = reference.out.substr(0, reference.out.find(' '));
        // The label begins with "\n", so it matches only a row that starts with it and not, for
        // example, the overlay's "附加数据 SHA-256: " row.
        EXPECT_NE(hashes.out.find(label + digest + "\n"), std::string::npos) << tool << "\n" << hashes.out;
    }
    EXPECT_NE(hashes.out.find("Rich 校验和: Rich 校验和：正确\n"), std::string::npos);
    EXPECT_NE(hashes.out.find("附加数据: 偏移 0x005F0000，0x10000 (65536 字节)\n"), std::string::npos) << hashes.out;
}

TEST(SignatureCommandsTest, ExitStatusesAndUsage) {
    TempFile text(std::string_view("not a PE image"));
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Status 1 is a readable file that is not a PE image, 2 a path that cannot be opened, 64 a
    // wrong command line: no path, "--ca-file" with no value, or two paths.
    const Case cases[] = {
        {{"hashes", text.Path()}, 1},
        {{"rich-header", "/nonexistent/file.exe"}, 2},
        {{"hashes"}, 64},
        {{"signature", text.Path(), "--ca-file"}, 64},
        {{"signature", text.Path()}, 1},
        {{"rich-header", text.Path(), text.Path()}, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + std::to_string(c.args.size()));
        auto run = RunProcess(VANTLE_CLI_PATH, c.args);
        EXPECT_EQ(run.exitStatus, c.status);
        // In each failure standard output stays empty and the reason goes to standard error.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err, "");
    }
}

}  // namespace
}  // namespace vantle

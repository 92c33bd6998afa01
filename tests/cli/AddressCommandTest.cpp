/*
 * Runs the command-line tool's address command in its own process on images built in memory. One
 * test checks the eight labelled fields printed for an RVA and for offset 0 of a bare image.
 * Another requires the output in GBK with CR LF to equal, byte for byte, the window's text from
 * the core Calculate over truncated, disordered and extreme images. The last checks the exit
 * statuses: 64 for usage errors, 1 for a file that is no image and 2 for a missing file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/image/Gbk.h"
#include "core/report/StructureReport.h"
#include "core/tools/AddressConvert.h"
#include "support/PeBuilder.h"
#include "support/RunProcess.h"

namespace vantle {
namespace {

using test::PeBuilder;
using test::RunProcess;
using test::TempFile;

// .text starts at RVA 0x1000 and file offset 0x400, so RVA 0x1234 maps to offset 0x1234 - 0x1000 +
// 0x400 = 0x634, as the first test expects.
PeBuilder Example(bool is64) {
    PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
    pe.ImageBase(is64 ? 0x0000000100400000ull : 0x00400000u);
    pe.AddSection({".text", 0x1800, 0x1000, 0x1800, 0x400, 0x60000020});
    pe.AddSection({".data", 0x2000, 0x3000, 0x200, 0x1C00, 0xC0000040});
    pe.Resize(0x5000);
    // From 0x600 on, each byte is its offset's low byte, so the eight data bytes at offset 0x634
    // read 34 35 up to 3B.
    for (uint32_t at = 0x600; at < 0x5000; ++at) pe.Set8(at, static_cast<uint8_t>(at));
    return pe;
}

// What the window shows after the calculation, as the command prints it (UTF-8, CR LF).
std::string WindowText(const std::vector<uint8_t>& bytes, AddressKind kind, const std::string& input) {
    ImageFile file = ImageFile::FromBytes(bytes);
    SectionList sections;
    CollectSectionList(&file, sections);
    const AddressFields fields = Calculate(kind, input, &file, sections);
    std::string text;
    // A label gets its text after one space only when the text is non-empty, so an empty field
    // leaves the bare label, as 所在区段: shows.
    for (const AddressFieldLabel& field : kAddressFieldLabels) {
        text += field.label;
        if (!(fields.*field.text).empty()) text += " " + fields.*field.text;
        text += "\r\n";
    }
    return text;
}

TEST(AddressCommandTest, PrintsTheEightFields) {
    TempFile file(Example(false).Bytes());
    auto run = RunProcess(VANTLE_CLI_PATH, {"address", file.Path(), "--rva", "1234"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out,
              "虚拟地址(VA): 00401234\n"
              "相对虚拟地址(RVA): 00001234\n"
              "文件偏移地址(RAW): 00000634\n"
              "所在区段: [.text] [1/2]\n"
              "数据: 34 35 36 37 38 39 3A 3B \n"
              "基地址: 00400000\n"
              "内存中的节对齐: 00001000\n"
              "文件中的节对齐: 00000200\n");
    EXPECT_EQ(run.err, "");

    // An empty text leaves the label alone: offset 0 of an image without sections lies in none.
    TempFile bare(PeBuilder::Pe32().Resize(0x400).Bytes());
    // The option may come before the file and carry its value after '='.
    run = RunProcess(VANTLE_CLI_PATH, {"address", "--raw=0", bare.Path()});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out,
              "虚拟地址(VA): 超出范围\n"
              "相对虚拟地址(RVA): 超出范围\n"
              "文件偏移地址(RAW): 00000000\n"
              "所在区段:\n"
              "数据: 4D 5A 90 00 03 00 00 00 \n"
              "基地址: 00400000\n"
              "内存中的节对齐: 00001000\n"
              "文件中的节对齐: 00000200\n");
}

TEST(AddressCommandTest, ProgramsOwnBytesForEveryKindOfImage) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* option;
        AddressKind kind;
        const char* hex;
    };
    PeBuilder disordered = PeBuilder::Pe32();
    disordered.AddSection({".b", 0x100, 0x2000, 0x200, 0x400, 0});
    disordered.AddSection({".a", 0x100, 0x1000, 0x200, 0x600, 0});  // out of order: the list ends here
    disordered.Resize(0x800);
    PeBuilder wild = PeBuilder::Pe64();
    // Zero alignments, an image base 0x1000 below the top of the 64-bit space, and a section whose
    // sizes and address sit at the 32-bit limit make the address sums overflow.
    wild.SectionAlignment(0).FileAlignment(0).ImageBase(0xFFFFFFFFFFFFF000ull);
    wild.AddSection({"\xC7\xF8\xB6\xCE\x01\x02\x03\x04", 0xFFFFFFFF, 0xFFFFF000, 0xFFFFFFFF, 0x200, 0});
    // The cut at 0x636 keeps only two of the eight bytes the data field reads at 0x634, and the
    // other cut ends 60 bytes into the section table. An empty hex string is passed as the value.
    const std::vector<Case> cases = {
        {"PE32 VA", Example(false).Bytes(), "--va", AddressKind::Va, "403100"},
        {"PE32+ RAW", Example(true).Bytes(), "--raw", AddressKind::Raw, "1dff"},
        {"PE32+ empty VA", Example(true).Bytes(), "--va", AddressKind::Va, ""},
        {"cut inside .text", Example(false).Truncated(0x636), "--rva", AddressKind::Rva, "1234"},
        {"cut inside the section table", Example(true).Truncated(Example(true).SectionTableOffset() + 60), "--rva",
         AddressKind::Rva, "3100"},
        {"out of order", disordered.Bytes(), "--rva", AddressKind::Rva, "1000"},
        {"zero alignments, GBK name, wrapping sums", wild.Bytes(), "--va", AddressKind::Va, "FFFFFFFF"},
        {"zero alignments, RAW", wild.Bytes(), "--raw", AddressKind::Raw, "200"},
    };
    for (const Case& c : cases) {
        TempFile file(c.bytes);
        // Each run asks for GBK and CR LF, so the expected text is the window's own CR LF text
        // converted to GBK.
        auto run = RunProcess(VANTLE_CLI_PATH,
                              {"--encoding", "gbk", "address", file.Path(), c.option, c.hex, "--line-ending=crlf"});
        EXPECT_EQ(run.exitStatus, 0) << c.name << run.err;
        EXPECT_EQ(run.out, Utf8ToGbk(WindowText(c.bytes, c.kind, c.hex))) << c.name;
    }
}

TEST(AddressCommandTest, UsageErrorsAndFilesThatAreNotImages) {
    TempFile image(Example(false).Bytes());
    // Each must exit with 64, print nothing to standard output and write to standard error. The
    // cases are: a value over eight characters, no address option, two of them, no file, two
    // files, an option without a value and an unknown option.
    const std::vector<std::vector<std::string>> usage = {
        {"address", image.Path(), "--rva", "123456789"},  // nine characters: the field takes eight
        {"address", image.Path(), "--rva", "0x1234567"},
        {"address", image.Path()},
        {"address", image.Path(), "--va", "1", "--raw", "2"},
        {"address", "--rva", "1"},
        {"address", image.Path(), image.Path(), "--rva", "1"},
        {"address", image.Path(), "--rva"},
        {"address", image.Path(), "--offset", "1"},
    };
    for (const auto& args : usage) {
        auto run = RunProcess(VANTLE_CLI_PATH, args);
        EXPECT_EQ(run.exitStatus, 64) << args.back();
        EXPECT_EQ(run.out, "") << args.back();
        EXPECT_NE(run.err, "") << args.back();
    }
    // Eight hex digits, the longest value allowed, are accepted.
    EXPECT_EQ(RunProcess(VANTLE_CLI_PATH, {"address", image.Path(), "--rva", "12345678"}).exitStatus, 0);

    // Starting with "MZ" does not make a file an image: the run ends with status 1 and one line of
    // error.
    TempFile text(std::string_view("MZ, but no image"));
    auto run = RunProcess(VANTLE_CLI_PATH, {"address", text.Path(), "--rva", "1234"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);

    // A file that cannot be opened gives status 2, again with one error line.
    run = RunProcess(VANTLE_CLI_PATH, {"address", image.Dir() + "/missing.exe", "--rva", "1234"});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
}

}  // namespace
}  // namespace vantle

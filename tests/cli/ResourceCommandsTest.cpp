/*
 * Checks the tool's resource commands (resources, version-info, manifest, extract-resource and
 * their JSON forms) against the core's resource code run on the same image bytes. Most tests build
 * the sample resource image, write it to a temporary file and compare the tool's stdout with text
 * or bytes that test::ResourcesOf produces in-process. Other tests check the fixed messages for
 * files without resources and the status and message of each refused extraction. They also check
 * agreement with wrestool on icon groups, very large trees, and a broken directory whose loop and
 * overlong count must show as marks in text and as anomalies in JSON.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/report/StructureReport.h"
#include "core/resources/ResourceContent.h"
#include "core/resources/ResourceExport.h"
#include "core/resources/ResourceTree.h"
#include "core/resources/TextDecode.h"
#include "core/resources/VersionInfo.h"
#include "support/PeBuilder.h"
#include "support/ResourceImage.h"
#include "support/RunProcess.h"

namespace vantle {
namespace {

using test::PeBuilder;
using test::RunProcess;
using test::TempFile;

// Drops a carriage return only when a line feed follows it, so "a\rb\r\n" becomes "a\rb\n". This
// turns the core's CRLF texts into the tool's default output.
std::string ToLf(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
    return out;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; the default-constructed iterator stands for the end of the
    // stream.
    return {std::istreambuf_iterator<char>(in), {}};
}

// The bytes the core saves for a leaf.
std::string Export(const test::ResourcesOf& core, const char* type, const char* name, bool raw = false) {
    // The leaf index from core.Leaf picks the resource. raw selects the stored bytes rather than
    // the converted file, as the --raw case below expects.
    const std::vector<uint8_t> bytes = ExportBytes(core.tree, core.file, core.Leaf(type, name), raw);
    return {bytes.begin(), bytes.end()};
}

TEST(ResourceCommandsTest, TreeVersionInformationAndManifest) {
    const PeBuilder pe = test::SampleResourceImage();
    TempFile image(pe.Bytes());
    const test::ResourcesOf core(pe.Bytes());
    // The core's tree text is in CRLF form. The default run must match it with line ends
    // converted, and the --line-ending crlf run must match it byte for byte.
    const std::string tree = core.TreeText();

    auto resources = RunProcess(VANTLE_CLI_PATH, {"resources", image.Path()});
    EXPECT_EQ(resources.exitStatus, 0);
    EXPECT_EQ(resources.err, "");
    EXPECT_EQ(resources.out, ToLf(tree));
    auto crlf = RunProcess(VANTLE_CLI_PATH, {"--line-ending", "crlf", "resources", image.Path()});
    EXPECT_EQ(crlf.out, tree);

    // This is the expected text for the first RT_VERSION resource. The default run prints only
    // this one and gives no resource header line.
    const std::string english = "文件版本: 1.2.3.4\n"
                                "产品版本: 1.2.3.4\n"
                                "文件标志: 00000000\n"
                                "操作系统: 00040004 VOS_NT_WINDOWS32\n"
                                "文件类型: 00000001 VFT_APP\n"
                                "文件子类型: 00000000\n"
                                "文件日期: 0000000000000000\n"
                                "StringFileInfo: 040904B0\n"
                                "CompanyName: Vantle Sample Co.\n"
                                "FileDescription: Sample program\n"
                                "FileVersion: 1.2.3.4\n"
                                "InternalName: sample\n"
                                "LegalCopyright: (C) Vantle\n"
                                "OriginalFilename: sample.exe\n"
                                "ProductName: Vantle Sample\n"
                                "ProductVersion: 1.2\n"
                                "VarFileInfo\\Translation: 0409 04B0\n";
    auto version = RunProcess(VANTLE_CLI_PATH, {"version-info", image.Path()});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, english);
    // With --all, each version resource is headed by a line with its ID and language, and a blank
    // line separates resources. The second resource, language 0804, has file version 1.2.3.5.
    auto all = RunProcess(VANTLE_CLI_PATH, {"version-info", "--all", image.Path()});
    EXPECT_EQ(all.exitStatus, 0);
    EXPECT_TRUE(all.out.starts_with("资源: #1 0409 English (US)\n" + english + "\n资源: #1 0804 中文(简体)\n文件版本: 1.2.3.5\n"))
        << all.out;
    EXPECT_TRUE(all.out.ends_with("ProductName: Sample CN\nVarFileInfo\\Translation: 0804 04B0\n")) << all.out;

    auto manifest = RunProcess(VANTLE_CLI_PATH, {"manifest", image.Path()});
    EXPECT_EQ(manifest.exitStatus, 0);
    EXPECT_EQ(manifest.out, test::kSampleManifest);
}

TEST(ResourceCommandsTest, FilesWithoutResources) {
    PeBuilder pe = PeBuilder::Pe32();
    // An image with one code section and no resource directory.
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020}, "x");
    TempFile image(pe.Bytes());
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // Each command reports the absence with a fixed line and status 0 rather than an error.
    const std::vector<Case> cases = {
        {{"resources", image.Path()}, "[资源]数目：0\n"},
        {{"version-info", image.Path()}, "无版本信息\n"},
        {{"version-info", "--all", image.Path()}, "无版本信息\n"},
        {{"manifest", image.Path()}, "无清单\n"},
    };
    for (const Case& c : cases) {
        auto run = RunProcess(VANTLE_CLI_PATH, c.args);
        EXPECT_EQ(run.exitStatus, 0) << c.args[0];
        EXPECT_EQ(run.out, c.out);
    }
}

TEST(ResourceCommandsTest, ExtractWritesTheUsableFileOrTheRawBytes) {
    const PeBuilder pe = test::SampleResourceImage();
    TempFile image(pe.Bytes());
    const test::ResourcesOf core(pe.Bytes());
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    // Each case gives the arguments after the image path and the bytes the output must hold. Type
    // and name may be symbolic or numeric: 14, 101 and 0409 reach the same icon group. A named
    // type and name are matched as strings, and a language picks one version of a resource.
    const std::vector<Case> cases = {
        {{"RT_GROUP_ICON", "#101"}, Export(core, "RT_GROUP_ICON", "#101")},
        {{"14", "101", "0409"}, Export(core, "RT_GROUP_ICON", "#101")},
        {{"RT_GROUP_ICON", "#101", "--raw"}, Export(core, "RT_GROUP_ICON", "#101", true)},
        {{"RT_GROUP_CURSOR", "#102"}, Export(core, "RT_GROUP_CURSOR", "#102")},
        {{"RT_BITMAP", "#103"}, Export(core, "RT_BITMAP", "#103")},
        {{"RT_MANIFEST", "#1"}, test::kSampleManifest},
        {{"MYDATA", "CONFIG"}, "key=value"},
        {{"RT_VERSION", "#1", "0804"}, test::SampleResources()[1].data},
    };
    // One output path serves every case, and each run overwrites it.
    const std::string out = image.Dir() + "/out.bin";
    for (const Case& c : cases) {
        std::vector<std::string> args = {"extract-resource", image.Path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", out});
        auto run = RunProcess(VANTLE_CLI_PATH, args);
        EXPECT_EQ(run.exitStatus, 0) << c.args[0] << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(ReadFile(out), c.expected) << c.args[0];
        // The same arguments with -o - must send identical bytes to stdout.
        args.back() = "-";
        auto toStdout = RunProcess(VANTLE_CLI_PATH, args);
        EXPECT_EQ(toStdout.out, c.expected) << c.args[0];
    }
    // The saved group starts with an ICO header whose three little-endian 16-bit fields read 0, 1
    // and 2: reserved, icon type and image count.
    EXPECT_EQ(Export(core, "RT_GROUP_ICON", "#101").substr(0, 6), std::string("\0\0\1\0\2\0", 6));
}

TEST(ResourceCommandsTest, ExtractRefusesWhatItCannotDo) {
    const PeBuilder pe = test::SampleResourceImage();
    TempFile image(pe.Bytes());
    const std::string original = ReadFile(image.Path());
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // its start
    };
    const std::string path = image.Path();
    // Each case gives the arguments after the command, the expected status and the start of
    // stderr. Status 1 means no such resource, including a right name in a wrong language. Status
    // 64 means the output would overwrite the inspected file or the arguments are wrong. Status 3
    // means the output cannot be written, and status 2 means the input cannot be opened.
    const std::vector<Case> cases = {
        {{path, "RT_ICON", "#9", "-o", "-"}, 1, "vantle-cli: '" + path + "' has no resource RT_ICON #9\n"},
        {{path, "RT_ICON", "#1", "0804", "-o", "-"}, 1, "vantle-cli: '" + path + "' has no resource RT_ICON #1 0804\n"},
        {{path, "RT_ICON", "#1", "-o", path}, 64, "vantle-cli: '" + path + "' is the inspected file; it is never written\n"},
        {{path, "RT_ICON", "#1", "-o", image.Dir() + "/no/such/dir/x.ico"}, 3,
         "vantle-cli: cannot write '" + image.Dir() + "/no/such/dir/x.ico': No such file or directory\n"},
        {{path, "RT_ICON", "#1"}, 64, "vantle-cli: 'extract-resource' needs -o OUT"},
        {{path, "RT_ICON", "-o", "-"}, 64, "vantle-cli: 'extract-resource' takes FILE TYPE NAME [LANG]"},
        {{image.Dir() + "/missing.exe", "RT_ICON", "#1", "-o", "-"}, 2, "vantle-cli: cannot open"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"extract-resource"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto run = RunProcess(VANTLE_CLI_PATH, args);
        EXPECT_EQ(run.exitStatus, c.status) << run.err;
        EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // No case may have changed the inspected file, including the one that names it as the output.
    EXPECT_EQ(ReadFile(image.Path()), original);
}

// The .ico of an icon group is, byte for byte, what icoutils' wrestool writes for it, up to the
// end of the last image. wrestool (0.32.3) then appends as many bytes again as the group's
// directory is long, which no entry of the file accounts for; ours ends with the last image, where
// the entries' offsets and sizes say it ends. (A cursor group it writes with more such bytes and
// the hot spot counted in the image's size; our .cur is read back by Qt's reader in the window's
// tests.)
TEST(ResourceCommandsTest, GroupIconSavedAsWrestoolSavesIt) {
    // Finds wrestool through the shell's command -v, whose first output line is the path.
    auto where = RunProcess("/bin/sh", {"-c", "command -v wrestool"});
    ASSERT_EQ(where.exitStatus, 0) << "wrestool (Debian icoutils, installed by scripts/install-deps.sh) is needed";
    const std::string wrestool = where.out.substr(0, where.out.find('\n'));
    const PeBuilder pe = test::SampleResourceImage();
    TempFile image(pe.Bytes());
    const test::ResourcesOf core(pe.Bytes());
    // This is the size of the group's stored directory, which is how many extra bytes wrestool's
    // file has beyond ours.
    const size_t directory = core.Data(core.Leaf("RT_GROUP_ICON", "#101")).size();
    // The ID given with and without # must name the same group.
    for (const char* name : {"#101", "101"}) {
        const std::string ours = image.Dir() + "/ours.ico", theirs = image.Dir() + "/theirs.ico";
        auto run = RunProcess(VANTLE_CLI_PATH, {"extract-resource", image.Path(), "RT_GROUP_ICON", name, "-o", ours});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        // Type 14 is RT_GROUP_ICON, so wrestool extracts the same group.
        auto tool = RunProcess(wrestool, {"-x", "--type=14", "--name=101", "-o", theirs, image.Path()});
        ASSERT_EQ(tool.exitStatus, 0) << tool.err;
        const std::string expected = ReadFile(theirs), saved = ReadFile(ours);
        ASSERT_EQ(expected.size(), saved.size() + directory) << name;
        EXPECT_TRUE(expected.starts_with(saved)) << name;
        // The entries account for every byte of ours: header, 16 bytes per entry, the images.
        const auto u32 = [&](size_t at) {
            return static_cast<uint32_t>(static_cast<uint8_t>(saved[at]) | static_cast<uint8_t>(saved[at + 1]) << 8 |
                                         static_cast<uint8_t>(saved[at + 2]) << 16 |
                                         static_cast<uint32_t>(static_cast<uint8_t>(saved[at + 3])) << 24);
        };
        // With two images, the second 16-byte entry starts at 6 + 16 = 22. Its fields at +8 and
        // +12 are the image's size and file offset, so offset plus size must equal the saved
        // file's size.
        EXPECT_EQ(u32(22 + 12) + u32(22 + 8), saved.size());
    }
}

// The images the benchmarks time: 10,000 and 50,000 resources, every one listed.
TEST(ResourceCommandsTest, TheBenchmarksImagesAreListedWhole) {
    // Builds images with 10,000 and 50,000 resources. The tool's whole tree text must equal the
    // core's and start with the count line.
    for (uint32_t count : {10000u, 50000u}) {
        const PeBuilder pe = test::ManyResourcesImage(count);
        TempFile image(pe.Bytes(), "many.dll");
        const test::ResourcesOf core(pe.Bytes());
        auto run = RunProcess(VANTLE_CLI_PATH, {"resources", image.Path()});
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_TRUE(run.out.starts_with("[资源]数目：" + std::to_string(count) + "\n")) << run.out.substr(0, 100);
        EXPECT_EQ(run.out, ToLf(core.TreeText()));
        auto version = RunProcess(VANTLE_CLI_PATH, {"version-info", image.Path()});
        // The version resource of these images must still be found and printed.
        EXPECT_TRUE(version.out.starts_with("文件版本: 1.2.3.4\n"));
    }
}

TEST(ResourceCommandsTest, HostileImagesEndWithTheirTexts) {
    // A root directory that claims 65535 entries of a file that is cut short, with entries that
    // point back at the root.
    PeBuilder pe = test::SampleResourceImage();
    // Offset 14 of a resource directory holds its count of ID entries, so 65535 claims 65535 × 8
    // bytes of entries.
    pe.Set16(0x800 + 14, 0xFFFF);
    // This is the first entry's OffsetToData (directory +16, then +4). The high bit marks a
    // subdirectory, and offset 0 is the root itself, so the walk meets the root again.
    pe.Set32(0x800 + 16 + 4, 0x80000000u);
    // Cutting the file at 0x900 leaves 0x900 − 0x810 = 240 bytes after the root's header, which is
    // room for 30 entries, not 65535.
    TempFile image(pe.Truncated(0x900));
    // No command may fail on such an image: each must give status 0 and nothing on stderr.
    for (const char* command : {"resources", "version-info", "manifest"}) {
        auto run = RunProcess(VANTLE_CLI_PATH, {command, image.Path()});
        EXPECT_EQ(run.exitStatus, 0) << command;
        EXPECT_EQ(run.err, "");
    }
    auto run = RunProcess(VANTLE_CLI_PATH, {"resources", image.Path()});
    // The tree text marks the loop and the overlong count where they occur.
    EXPECT_NE(run.out.find("(*循环引用)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("(*数目超出文件)"), std::string::npos) << run.out;
}

// The JSON forms hold what the texts show: the tree's labels and data entries, every version
// resource parsed as the text parses it, the manifest decoded as the text decodes it.
TEST(ResourceCommandsTest, JsonFormsHoldWhatTheTextsShow) {
    const PeBuilder pe = test::SampleResourceImage();
    TempFile image(pe.Bytes());
    const test::ResourcesOf core(pe.Bytes());
    // Reports a parse error without stopping the test, so each field check below still fails on
    // its own.
    auto parse = [](const std::string& text) {
        rapidjson::Document d;
        d.Parse(text.data(), text.size());
        EXPECT_FALSE(d.HasParseError()) << text;
        return d;
    };
    auto str = [](const rapidjson::Value& v) { return std::string(v.GetString(), v.GetStringLength()); };

    // With --format json, the tree is wrapped in a resources object that holds the leaf count, the
    // types in the core's top-level order and each leaf's data entry fields.
    auto run = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "resources", image.Path()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    rapidjson::Document d = parse(run.out);
    const rapidjson::Value& tree = d["resources"];
    EXPECT_EQ(tree["leaf_count"].GetUint64(), core.tree.leafCount);
    const rapidjson::Value& types = tree["types"];
    ASSERT_EQ(types.Size(), core.tree.topCount);
    // In this image the named type MYDATA comes first and RT_VERSION (ID 16) second. A named type
    // has a null id and a name string.
    const rapidjson::Value& version = types[1];
    EXPECT_EQ(str(version["label"]), "RT_VERSION 版本信息");
    EXPECT_EQ(version["id"].GetUint(), 16u);
    // This is the first name's second language, which the core finds as RT_VERSION #1 0804. Its
    // OffsetToData, Size and file_offset must mirror the core's leaf.
    const rapidjson::Value& chinese = version["children"][0]["children"][1];
    const ResourceNode& leaf = core.tree.nodes[core.Leaf("RT_VERSION", "#1", "0804")];
    EXPECT_EQ(str(chinese["label"]), "0804 中文(简体)");
    EXPECT_EQ(chinese["OffsetToData"].GetUint(), leaf.dataRva);
    EXPECT_EQ(chinese["Size"].GetUint(), leaf.dataSize);
    EXPECT_EQ(chinese["file_offset"].GetUint(), leaf.dataOffset);
    EXPECT_TRUE(types[0]["id"].IsNull());
    EXPECT_EQ(str(types[0]["name"]), "MYDATA");
    EXPECT_EQ(tree["anomalies"].Size(), 0u);

    // The JSON rows hold both version resources with or without --all. Row 1 is the 0804 one,
    // checked field by field against the core's parse of the same data.
    for (bool all : {false, true}) {
        std::vector<std::string> args = {"version-info", image.Path(), "--format", "json"};
        if (all) args.push_back("--all");
        run = RunProcess(VANTLE_CLI_PATH, args);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        d = parse(run.out);
        const rapidjson::Value& rows = d["version_info"]["rows"];
        ASSERT_EQ(rows.Size(), 2u);
        const VersionInfo info = ParseVersionInfo(core.Data(core.Leaf("RT_VERSION", "#1", "0804")));
        const rapidjson::Value& row = rows[1];
        EXPECT_EQ(row["resource"]["language"].GetUint(), 0x0804u);
        EXPECT_EQ(str(row["resource"]["name"]), "#1");
        EXPECT_EQ(str(row["fixed"]["file_version"]), "1.2.3.5");
        // The raw fixed-info field sits beside the formatted version string and must match the
        // core's value.
        EXPECT_EQ(row["fixed"]["dwFileVersionMS"].GetUint(), info.fixed->fileVersionMs);
        ASSERT_EQ(row["string_tables"].Size(), info.tables.size());
        const rapidjson::Value& strings = row["string_tables"][0]["strings"];
        ASSERT_EQ(strings.Size(), info.tables[0].strings.size());
        for (rapidjson::SizeType i = 0; i < strings.Size(); ++i) {
            EXPECT_EQ(str(strings[i]["key"]), info.tables[0].strings[i].first);
            EXPECT_EQ(str(strings[i]["value"]), info.tables[0].strings[i].second);
        }
        ASSERT_EQ(row["translations"].Size(), info.translations.size());
    }

    run = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "manifest", image.Path()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    d = parse(run.out);
    // The manifest text must be the core's decoding of the manifest resource, reported with the
    // encoding it detected.
    const DecodedText manifest = DecodeDocument(core.Data(core.Leaf("RT_MANIFEST", "#1")));
    EXPECT_EQ(str(d["manifest"]["text"]), manifest.text);
    EXPECT_EQ(str(d["manifest"]["encoding"]), "UTF-8");

    // A file without resources: no rows, no manifest.
    TempFile bare(PeBuilder::Pe32().Bytes());
    // The json command takes its views as a list. For an image without resources each view is
    // present but empty or null.
    run = RunProcess(VANTLE_CLI_PATH, {"json", bare.Path(), "--views", "resources,version_info,manifest"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    d = parse(run.out);
    EXPECT_EQ(d["resources"]["types"].Size(), 0u);
    EXPECT_TRUE(d["resources"]["directory_file_offset"].IsNull());
    EXPECT_EQ(d["version_info"]["rows"].Size(), 0u);
    EXPECT_TRUE(d["manifest"]["text"].IsNull());
}

// The walk's marks on a hostile tree are the document's anomalies.
TEST(ResourceCommandsTest, JsonAnomaliesOfAHostileTree) {
    PeBuilder pe = test::SampleResourceImage();
    // This is the same broken tree as in HostileImagesEndWithTheirTexts.
    pe.Set16(0x800 + 14, 0xFFFF);
    pe.Set32(0x800 + 16 + 4, 0x80000000u);
    TempFile image(pe.Truncated(0x900));
    auto run = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "resources", image.Path()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    rapidjson::Document d;
    d.Parse(run.out.data(), run.out.size());
    ASSERT_FALSE(d.HasParseError()) << run.out;
    std::vector<std::string> codes;
    // Collects each anomaly's what code; the two marks of the text must appear as resource_loop
    // and count_exceeds_file.
    for (const rapidjson::Value& a : d["resources"]["anomalies"].GetArray())
        codes.emplace_back(a["what"].GetString(), a["what"].GetStringLength());
    EXPECT_NE(std::find(codes.begin(), codes.end(), "resource_loop"), codes.end()) << run.out;
    EXPECT_NE(std::find(codes.begin(), codes.end(), "count_exceeds_file"), codes.end()) << run.out;
}

}  // namespace
}  // namespace vantle

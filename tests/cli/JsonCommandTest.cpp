#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "support/ImportImage.h"
#include "support/PeBuilder.h"
#include "support/RunProcess.h"

namespace vantle {
namespace {

using test::AddBoundImports;
using test::AddImportSection;
using test::ImportedDll;
using test::PeBuilder;
using test::RunProcess;
using test::TempFile;

rapidjson::Document Parse(const std::string& text) {
    rapidjson::Document d;
    d.Parse(text.data(), text.size());
    EXPECT_FALSE(d.HasParseError()) << text;
    return d;
}

std::string StringOf(const rapidjson::Value& v) { return std::string(v.GetString(), v.GetStringLength()); }

// Imports from two DLLs (one named with a byte that is no GBK character) and a bound import table.
PeBuilder Sample(bool is64) {
    PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020});
    std::vector<ImportedDll> dlls = {
        {"KERNEL32.dll", {{"GetProcAddress", 0x01A2}, {"", 0, 0x10}, {"ExitProcess", 0x0120}}, 0xFFFFFFFF},
        {"\xD3\xC3\xBB\xA7\xFF.dll", {{"\xBB\xF1\xC8\xA1", 5}}},
    };
    dlls[1].withOriginalFirstThunk = false;
    AddImportSection(pe, dlls, 0x2000, 0x600);
    AddBoundImports(pe, {{"KERNEL32.dll", 0x48025287, {{"NTDLL.DLL", 0x4802A12C}}}, {"USER32.dll", 1, {}}}, 0x300);
    return pe;
}

TEST(JsonCommandTest, ImportsAreTheViewersRowsWithTheirThunksNested) {
    TempFile file(Sample(true).ImageBase(0xFFFFFFFF80000000).Bytes());
    auto r = RunProcess(VANTLE_CLI_PATH, {"json", file.Path(), "--views", "imports,optional_header"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    ASSERT_EQ(r.out.back(), '\n');
    rapidjson::Document d = Parse(r.out);
    EXPECT_EQ(d["schema_version"].GetInt(), 1);
    EXPECT_EQ(StringOf(d["file"]["path"]), file.Path());
    EXPECT_EQ(d["optional_header"]["ImageBase"].GetUint64(), 0xFFFFFFFF80000000u);
    const rapidjson::Value& rows = d["imports"]["rows"];
    ASSERT_EQ(rows.Size(), 2u);
    EXPECT_EQ(StringOf(rows[0]["name"]), "KERNEL32.dll");
    EXPECT_TRUE(rows[0]["TimeDateStamp_utc"].IsNull());
    // One descriptor lacks its lookup table, so the viewer loads the First Thunk arrays.
    const rapidjson::Value& thunks = rows[0]["thunks"];
    EXPECT_EQ(StringOf(thunks["array"]), "FirstThunk");
    ASSERT_EQ(thunks["rows"].Size(), 3u);
    EXPECT_EQ(StringOf(thunks["rows"][0]["name"]), "GetProcAddress");
    EXPECT_EQ(thunks["rows"][0]["hint"].GetUint(), 0x01A2u);
    EXPECT_EQ(StringOf(thunks["rows"][1]["kind"]), "ordinal");
    EXPECT_EQ(thunks["rows"][1]["ordinal"].GetUint(), 0x10u);
    EXPECT_EQ(thunks["rows"][1]["value"].GetUint64(), 0x8000000000000010u);
    // The invalid byte: U+FFFD in the text, the raw bytes beside it.
    EXPECT_EQ(StringOf(rows[1]["name"]), "用户\xEF\xBF\xBD.dll");
    EXPECT_EQ(StringOf(rows[1]["name_hex"]), "D3C3BBA7FF2E646C6C");
    EXPECT_EQ(StringOf(rows[1]["thunks"]["rows"][0]["name"]), "获取");
}

TEST(JsonCommandTest, TheHundredThousandImportsOfTheBenchmarkAreAllThere) {
    TempFile file(test::ManyImportsImage(100000));
    auto r = RunProcess(VANTLE_CLI_PATH, {"json", file.Path()});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    rapidjson::Document d = Parse(r.out);
    const rapidjson::Value& thunks = d["imports"]["rows"][0]["thunks"];
    EXPECT_EQ(thunks["count"].GetUint(), 100000u);
    ASSERT_EQ(thunks["rows"].Size(), 100000u);
    EXPECT_EQ(StringOf(thunks["rows"][99999]["kind"]), "name");
    EXPECT_EQ(d["imports"]["anomalies"].Size(), 0u);
}

// 500 descriptors that all name one array of 20,000 entries: ten million rows if each were
// listed, from a file of 132 KiB. The rows of all descriptors together stay within the bound.
TEST(JsonCommandTest, DescriptorsSharingOneLongArrayAreListedWithinABound) {
    PeBuilder pe = PeBuilder::Pe32();
    constexpr uint32_t kRaw = 0x400;
    constexpr uint32_t kRva = 0x1000;
    constexpr uint32_t kEntries = 20000;
    pe.AddSection({".idata", 0x20000, kRva, 0x20000, kRaw, 0xC0000040});
    auto at = [&](uint32_t rva) { return kRaw + rva - kRva; };
    pe.SetBytes(at(0x4000), std::string_view("\0\0Fn\0", 5));
    pe.SetBytes(at(0x4010), std::string_view("A.dll\0", 6));
    for (uint32_t i = 0; i < kEntries; ++i) pe.Set32(at(0x5000 + 4 * i), 0x4000);
    for (uint32_t d = 0; d < 500; ++d) {
        pe.Set32(at(kRva + 20 * d), 0x5000);
        pe.Set32(at(kRva + 20 * d + 12), 0x4010);
        pe.Set32(at(kRva + 20 * d + 16), 0x5000);
    }
    pe.DataDirectory(1, kRva, 501 * 20);
    TempFile file(pe.Bytes());
    auto r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "imports", file.Path()});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    rapidjson::Document d = Parse(r.out);
    const rapidjson::Value& rows = d["imports"]["rows"];
    ASSERT_EQ(rows.Size(), 500u);
    size_t listed = 0;
    for (const auto& row : rows.GetArray()) {
        EXPECT_EQ(row["thunks"]["count"].GetUint(), kEntries);
        listed += row["thunks"]["rows"].Size();
    }
    EXPECT_GE(listed, kEntries);
    EXPECT_LE(listed, pe.Size() / 4 + 65536);
    const rapidjson::Value& anomalies = d["imports"]["anomalies"];
    ASSERT_GT(anomalies.Size(), 0u);
    EXPECT_EQ(StringOf(anomalies[anomalies.Size() - 1]["what"]), "rows_not_listed");
}

TEST(JsonCommandTest, DescriptorOptionsKeepOneRowAndTheChosenArray) {
    TempFile file(Sample(false).Bytes());
    auto r = RunProcess(VANTLE_CLI_PATH,
                        {"--format", "json", "imports", file.Path(), "--descriptor", "1", "--original-first-thunk"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    rapidjson::Document d = Parse(r.out);
    const rapidjson::Value& rows = d["imports"]["rows"];
    ASSERT_EQ(rows.Size(), 1u);
    EXPECT_EQ(rows[0]["index"].GetUint(), 1u);
    EXPECT_EQ(rows[0]["thunks"]["rows"].Size(), 0u);
    ASSERT_EQ(d["imports"]["anomalies"].Size(), 1u);
    EXPECT_EQ(StringOf(d["imports"]["anomalies"][0]["what"]), "no_original_first_thunk");
    EXPECT_EQ(StringOf(d["imports"]["anomalies"][0]["where"]), "rows[1].thunks");

    r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "bound-imports", file.Path(), "--descriptor", "0"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    d = Parse(r.out);
    ASSERT_EQ(d["bound_imports"]["rows"].Size(), 1u);
    const rapidjson::Value& forwarders = d["bound_imports"]["rows"][0]["forwarders"]["rows"];
    ASSERT_EQ(forwarders.Size(), 1u);
    EXPECT_EQ(StringOf(forwarders[0]["name"]), "NTDLL.DLL");
    EXPECT_EQ(StringOf(forwarders[0]["TimeDateStamp_utc"]), "2008-04-14T00:11:24Z");

    r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "imports", file.Path(), "--descriptor", "2"});
    EXPECT_EQ(r.exitStatus, 64);
    EXPECT_TRUE(r.out.empty());
}

TEST(JsonCommandTest, FilesThatAreNoImageGiveADocumentWithTheirError) {
    TempFile text(std::string_view("not an image\n"), "notes.txt");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* kind;
    };
    const Case cases[] = {
        {{"json", text.Path()}, 1, "not_pe"},
        {{"--format", "json", "sections", text.Path()}, 1, "not_pe"},
        {{"--format", "json", "address", text.Path(), "--va", "0"}, 1, "not_pe"},
        {{"json", text.Dir() + "/missing.exe"}, 2, "cannot_open"},
        {{"--format", "json", "dos-header", text.Dir()}, 2, "cannot_open"},
    };
    for (const Case& c : cases) {
        auto r = RunProcess(VANTLE_CLI_PATH, c.args);
        EXPECT_EQ(r.exitStatus, c.status) << c.args[1];
        rapidjson::Document d = Parse(r.out);
        EXPECT_EQ(StringOf(d["error"]["kind"]), c.kind);
        EXPECT_FALSE(r.err.empty());
    }
}

TEST(JsonCommandTest, UsageErrors) {
    TempFile file(Sample(false).Bytes());
    const std::vector<std::vector<std::string>> cases = {
        {"--format", "json", "report", file.Path()},
        {"--format", "json", "--encoding", "gbk", "sections", file.Path()},
        {"--line-ending", "crlf", "json", file.Path()},
        {"--format", "yaml", "sections", file.Path()},
        {"json", file.Path(), "--views", "imports,exportz"},
        {"json"},
    };
    for (const auto& args : cases) {
        auto r = RunProcess(VANTLE_CLI_PATH, args);
        EXPECT_EQ(r.exitStatus, 64) << args[1];
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST(JsonCommandTest, ATerminalGetsOnlyAsciiOfTheSameDocument) {
    PeBuilder pe = Sample(false);
    pe.SetSectionHeader(0, {"\xD6\xD0\x1B[2J", 0x200, 0x1000, 0x200, 0x400, 0x60000020});
    TempFile file(pe.Bytes());
    auto terminal = test::RunProcessInTerminal(VANTLE_CLI_PATH, {"--format", "json", "sections", file.Path()});
    auto pipe = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "sections", file.Path()});
    ASSERT_EQ(terminal.exitStatus, 0);
    std::string out = terminal.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    for (char c : out) ASSERT_TRUE(c >= 0x20 && c < 0x7F) << out;
    EXPECT_EQ(Parse(out), Parse(pipe.out));
    EXPECT_EQ(StringOf(Parse(pipe.out)["sections"]["rows"][0]["name"]), "中\x1B[2J");
}

TEST(JsonCommandTest, ConvertersGiveTheirNumbers) {
    TempFile file(Sample(false).Bytes());
    auto r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "address", file.Path(), "--rva", "1010"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    rapidjson::Document d = Parse(r.out);
    EXPECT_EQ(d["address"]["va"].GetUint(), 0x401010u);
    EXPECT_EQ(d["address"]["file_offset"].GetUint(), 0x410u);
    EXPECT_EQ(StringOf(d["address"]["section"]), "[.text] [1/2]");

    r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "address", file.Path(), "--raw", "FFFFFF"});
    d = Parse(r.out);
    EXPECT_TRUE(d["address"]["rva"].IsNull());
    EXPECT_EQ(d["address"]["bytes"].Size(), 0u);

    r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "timestamp", "80000000"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    d = Parse(r.out);
    EXPECT_FALSE(d.HasMember("file"));
    EXPECT_EQ(d["timestamp"]["TimeDateStamp"].GetUint(), 0x80000000u);
    EXPECT_TRUE(d["timestamp"]["local"].IsNull());
    r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "timestamp", "--date", "1988-6-1", "--time", "12:00:00"});
    d = Parse(r.out);
    EXPECT_EQ(d["timestamp"]["TimeDateStamp"].GetUint(), 0x22A37330u);  // Asia/Shanghai, daylight saving
    EXPECT_EQ(StringOf(d["timestamp"]["local"]), "1988-06-01T12:00:00");
}

}  // namespace
}  // namespace vantle

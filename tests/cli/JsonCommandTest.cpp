/*
 * Runs the command-line program in JSON mode, either through the `json` command with a `--views`
 * list or through `--format json` on a single command, and parses stdout with rapidjson. It checks
 * members, numbers and anomalies on builder-made images: imports, exports, delay imports, loader
 * structures, hashes and signatures, exceptions, CLR metadata and data directories. JSON output
 * follows the text commands' exit statuses: 0, 1 for not PE, 2 for cannot open, 64 for usage
 * errors. For statuses 1 and 2 an error document still goes to stdout, and for 64 stdout stays
 * empty.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/EfiStubImage.h"
#include "core/json/JsonViews.h"
#include "support/ClrImage.h"
#include "support/ExceptionImage.h"
#include "support/ExportImage.h"
#include "support/ImportImage.h"
#include "support/LoaderImage.h"
#include "support/PeBuilder.h"
#include "support/RunProcess.h"
#include "support/SigningKit.h"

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
    // The length is passed explicitly, so the parse covers the whole output string.
    d.Parse(text.data(), text.size());
    // A parse error is reported but the document is still returned, so later member lookups in the
    // caller show where the content differs.
    EXPECT_FALSE(d.HasParseError()) << text;
    return d;
}

// Built from the stored length, so embedded zero bytes and invalid sequences in the value are
// kept.
std::string StringOf(const rapidjson::Value& v) { return std::string(v.GetString(), v.GetStringLength()); }

// Imports from two DLLs (one named with a byte that is no GBK character) and a bound import table.
PeBuilder Sample(bool is64) {
    PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020});
    std::vector<ImportedDll> dlls = {
        {"KERNEL32.dll", {{"GetProcAddress", 0x01A2}, {"", 0, 0x10}, {"ExitProcess", 0x0120}}, 0xFFFFFFFF},
        {"\xD3\xC3\xBB\xA7\xFF.dll", {{"\xBB\xF1\xC8\xA1", 5}}},
    };
    // The second descriptor gets no OriginalFirstThunk, so the viewer falls back to reading the
    // FirstThunk arrays.
    dlls[1].withOriginalFirstThunk = false;
    AddImportSection(pe, dlls, 0x2000, 0x600);
    AddBoundImports(pe, {{"KERNEL32.dll", 0x48025287, {{"NTDLL.DLL", 0x4802A12C}}}, {"USER32.dll", 1, {}}}, 0x300);
    return pe;
}

TEST(JsonCommandTest, ImportsAreTheViewersRowsWithTheirThunksNested) {
    // An ImageBase with the high bit set checks that the value travels as a full unsigned 64-bit
    // number.
    TempFile file(Sample(true).ImageBase(0xFFFFFFFF80000000).Bytes());
    auto r = RunProcess(VANTLE_CLI_PATH, {"json", file.Path(), "--views", "imports,optional_header"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // The document is followed by a single newline.
    ASSERT_EQ(r.out.back(), '\n');
    rapidjson::Document d = Parse(r.out);
    EXPECT_EQ(d["schema_version"].GetInt(), 1);
    EXPECT_EQ(StringOf(d["file"]["path"]), file.Path());
    EXPECT_EQ(d["optional_header"]["ImageBase"].GetUint64(), 0xFFFFFFFF80000000u);
    const rapidjson::Value& rows = d["imports"]["rows"];
    ASSERT_EQ(rows.Size(), 2u);
    EXPECT_EQ(StringOf(rows[0]["name"]), "KERNEL32.dll");
    // The first descriptor's TimeDateStamp_utc is expected to be null.
    EXPECT_TRUE(rows[0]["TimeDateStamp_utc"].IsNull());
    // One descriptor lacks its lookup table, so the viewer loads the First Thunk arrays.
    const rapidjson::Value& thunks = rows[0]["thunks"];
    EXPECT_EQ(StringOf(thunks["array"]), "FirstThunk");
    ASSERT_EQ(thunks["rows"].Size(), 3u);
    EXPECT_EQ(StringOf(thunks["rows"][0]["name"]), "GetProcAddress");
    EXPECT_EQ(thunks["rows"][0]["hint"].GetUint(), 0x01A2u);
    EXPECT_EQ(StringOf(thunks["rows"][1]["kind"]), "ordinal");
    EXPECT_EQ(thunks["rows"][1]["ordinal"].GetUint(), 0x10u);
    // The raw thunk value keeps the PE32+ ordinal flag in bit 63, and the ordinal field gives only
    // the low bits.
    EXPECT_EQ(thunks["rows"][1]["value"].GetUint64(), 0x8000000000000010u);
    // The invalid byte: U+FFFD in the text, the raw bytes beside it.
    EXPECT_EQ(StringOf(rows[1]["name"]), "用户\xEF\xBF\xBD.dll");
    // name_hex spells every byte of the stored name in uppercase hex, including the invalid 0xFF.
    EXPECT_EQ(StringOf(rows[1]["name_hex"]), "D3C3BBA7FF2E646C6C");
    EXPECT_EQ(StringOf(rows[1]["thunks"]["rows"][0]["name"]), "获取");
}

// Without --views a document holds every view in table order but hashes, which reads the whole
// file; "all" adds it in its place.
TEST(JsonCommandTest, TheDefaultViewsLeaveOutOnlyHashesAndAllGivesEveryView) {
    TempFile file(Sample(false).Bytes());
    std::vector<std::string> every;
    // JsonViews() gives the table order, and the expected member lists are taken from it.
    for (const JsonView& view : JsonViews()) every.emplace_back(view.member);
    auto members = [&](std::vector<std::string> args) {
        auto r = RunProcess(VANTLE_CLI_PATH, args);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        rapidjson::Document d = Parse(r.out);
        std::vector<std::string> names;
        for (const auto& m : d.GetObject()) names.push_back(StringOf(m.name));
        // The first three members of the document come before the views, so they are skipped.
        return std::vector<std::string>(names.begin() + 3, names.end());  // after the version and file
    };
    std::vector<std::string> byDefault = every;
    std::erase(byDefault, "hashes");
    EXPECT_EQ(members({"json", file.Path()}), byDefault);
    EXPECT_EQ(members({"json", file.Path(), "--views", "all"}), every);
    // An explicit list gives exactly the views named, hashes included.
    EXPECT_EQ(members({"json", file.Path(), "--views", "hashes,info"}), (std::vector<std::string>{"hashes", "info"}));
}

// Base 5: the ordinal is biased, the index is the entry's place in the address table.
TEST(JsonCommandTest, ExportsGiveTheBiasedOrdinalAndTheAddressTableIndex) {
    for (bool is64 : {false, true}) {
        TempFile file(test::SampleExportImage(is64).Bytes());
        auto r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "exports", file.Path()});
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        rapidjson::Document d = Parse(r.out);
        const rapidjson::Value& e = d["exports"];
        EXPECT_EQ(e["Base"].GetUint(), 5u);
        EXPECT_EQ(StringOf(e["dll_name"]), "sample.dll");
        // The text listing shows 5F3A1C2B for this stamp, and the JSON gives it as an ISO 8601 UTC
        // time.
        EXPECT_EQ(StringOf(e["TimeDateStamp_utc"]), "2020-08-17T05:56:59Z");
        const rapidjson::Value& rows = e["rows"];
        ASSERT_EQ(rows.Size(), 5u);
        struct Expected {
            unsigned index, ordinal;
            const char* name;       // nullptr: null
            const char* forwarder;  // nullptr: null
        };
        const Expected expected[] = {
            {0, 5, "Alpha", nullptr}, {0, 5, "AlphaAlias", nullptr}, {2, 7, nullptr, nullptr},
            {3, 8, "HeapAlloc", "NTDLL.RtlAllocateHeap"}, {9, 14, "Zeta", nullptr},
        };
        for (rapidjson::SizeType i = 0; i < rows.Size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rows[i]["index"].GetUint(), expected[i].index);
            EXPECT_EQ(rows[i]["ordinal"].GetUint(), expected[i].ordinal);
            if (expected[i].name) EXPECT_EQ(StringOf(rows[i]["name"]), expected[i].name);
            else EXPECT_TRUE(rows[i]["name"].IsNull());
            if (expected[i].forwarder) EXPECT_EQ(StringOf(rows[i]["forwarder"]), expected[i].forwarder);
            else EXPECT_TRUE(rows[i]["forwarder"].IsNull());
        }
        // Zeta's ordinal lies beyond the address table: no RVA, and flagged.
        EXPECT_TRUE(rows[4]["rva"].IsNull());
        ASSERT_EQ(e["anomalies"].Size(), 1u);
        // The anomaly's `where` is a path into the same document, here the fifth row.
        EXPECT_EQ(StringOf(e["anomalies"][0]["where"]), "rows[4]");
        EXPECT_EQ(StringOf(e["anomalies"][0]["what"]), "ordinal_out_of_range");
    }
    // An image without exports says so.
    TempFile plain(PeBuilder::Pe32().Bytes());
    auto r = RunProcess(VANTLE_CLI_PATH, {"json", plain.Path(), "--views", "exports"});
    rapidjson::Document d = Parse(r.out);
    // The exports member is still emitted, with present false and an empty rows array.
    EXPECT_FALSE(d["exports"]["present"].GetBool());
    EXPECT_EQ(d["exports"]["rows"].Size(), 0u);
}

// The old form holds virtual addresses: its name table is still found, and --descriptor keeps
// one row.
TEST(JsonCommandTest, DelayImportsNestTheirNameTables) {
    TempFile file(test::SampleDelayImage(true).Bytes());
    auto r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "delay-imports", file.Path()});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    rapidjson::Document d = Parse(r.out);
    const rapidjson::Value& rows = d["delay_imports"]["rows"];
    ASSERT_EQ(rows.Size(), 2u);
    EXPECT_EQ(StringOf(rows[0]["name"]), "USER32.dll");
    // holds_rvas is true for the first descriptor and false for the old-form one, whose fields are
    // virtual addresses.
    EXPECT_TRUE(rows[0]["holds_rvas"].GetBool());
    const rapidjson::Value& thunks = rows[0]["thunks"]["rows"];
    ASSERT_EQ(thunks.Size(), 2u);
    EXPECT_EQ(StringOf(thunks[0]["name"]), "MessageBoxA");
    EXPECT_EQ(thunks[0]["hint"].GetUint(), 0x0215u);
    EXPECT_EQ(StringOf(thunks[1]["kind"]), "ordinal");
    EXPECT_EQ(thunks[1]["ordinal"].GetUint(), 0x10u);

    r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "delay-imports", file.Path(), "--descriptor", "1"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    d = Parse(r.out);
    ASSERT_EQ(d["delay_imports"]["rows"].Size(), 1u);
    const rapidjson::Value& old = d["delay_imports"]["rows"][0];
    // The single row kept by --descriptor still reports its index in the full list.
    EXPECT_EQ(old["index"].GetUint(), 1u);
    EXPECT_FALSE(old["holds_rvas"].GetBool());
    EXPECT_EQ(StringOf(old["thunks"]["rows"][0]["name"]), "OldFunction");

    r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "delay-imports", file.Path(), "--descriptor", "2"});
    // A descriptor past the last row is a usage error, just as in the text command.
    EXPECT_EQ(r.exitStatus, 64);
    EXPECT_EQ(r.out, "");
}

// Relocations with their targets, the TLS callback, the load configuration's fields and the
// security features, in both layouts.
TEST(JsonCommandTest, LoaderViewsGiveTheValuesTheirTextsShow) {
    for (bool is64 : {false, true}) {
        SCOPED_TRACE(is64);
        const uint64_t base = is64 ? 0x140000000ull : 0x400000;
        // A known value is written at the file offset of RVA 0x2020, so the relocation target read
        // from there can be checked.
        TempFile file(test::LoaderSample(is64).Set32(test::DataRaw(0x2020), 0x12345678).Bytes());
        auto r = RunProcess(VANTLE_CLI_PATH, {"json", file.Path(), "--views", "relocations,tls,load-config,mitigations"});
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        rapidjson::Document d = Parse(r.out);
        const rapidjson::Value& blocks = d["relocations"]["rows"];
        ASSERT_EQ(blocks.Size(), 2u);
        EXPECT_EQ(blocks[1]["VirtualAddress"].GetUint(), 0x2000u);
        // 12 = the 8-byte block header plus two 2-byte entries.
        EXPECT_EQ(blocks[1]["SizeOfBlock"].GetUint(), 12u);
        const rapidjson::Value& entries = blocks[1]["entries"]["rows"];
        ASSERT_EQ(entries.Size(), 2u);
        EXPECT_EQ(StringOf(entries[0]["type_name"]), is64 ? "DIR64" : "HIGHLOW");
        EXPECT_EQ(entries[0]["rva"].GetUint(), 0x2020u);
        EXPECT_EQ(entries[0]["file_offset"].GetUint(), test::DataRaw(0x2020));
        // The same 0x12345678 in both layouts: the 64-bit read of DIR64 finds zero in the upper
        // half.
        EXPECT_EQ(entries[0]["target"].GetUint64(), 0x12345678u);
        EXPECT_EQ(entries[1]["type"].GetUint(), 0u);  // ABSOLUTE patches nothing
        EXPECT_TRUE(entries[1]["target"].IsNull());
        // The first block's entries point into the TLS directory: its first field is 0.
        EXPECT_EQ(blocks[0]["entries"]["rows"][0]["target"].GetUint64(), 0u);

        const rapidjson::Value& tls = d["tls"];
        EXPECT_TRUE(tls["present"].GetBool());
        // AddressOfCallBacks is a VA, so it includes the image base. The callback's VA is
        // converted to RVA 0x1500 by subtracting that base.
        EXPECT_EQ(tls["AddressOfCallBacks"].GetUint64(), base + 0x1140);
        ASSERT_EQ(tls["rows"].Size(), 1u);
        EXPECT_EQ(tls["rows"][0]["va"].GetUint64(), base + 0x1500);
        EXPECT_EQ(tls["rows"][0]["rva"].GetUint(), 0x1500u);
        EXPECT_EQ(tls["rows"][0]["file_offset"].GetUint(), test::DataRaw(0x1500));

        const rapidjson::Value& config = d["load_config"];
        EXPECT_EQ(config["Size"].GetUint(), is64 ? 0x94u : 0x5Cu);
        EXPECT_EQ(config["SecurityCookie"].GetUint64(), base + 0x1800);
        EXPECT_EQ(config["GuardFlags"].GetUint(), 0u);
        EXPECT_EQ(config["rows"].Size(), 0u);

        const rapidjson::Value& features = d["mitigations"]["rows"];
        // The feature list has eleven rows in a fixed order, so rows are checked by position: 1 is
        // high-entropy ASLR, which applies only to PE32+, 6 is gs, 10 is signed.
        ASSERT_EQ(features.Size(), 11u);
        EXPECT_EQ(StringOf(features[10]["feature"]), "signed");
        EXPECT_EQ(StringOf(features[6]["feature"]), "gs");
        EXPECT_EQ(StringOf(features[6]["state"]), "yes");
        EXPECT_EQ(StringOf(features[1]["state"]), is64 ? "no" : "not_applicable");  // high-entropy ASLR
    }
    // A block beyond the table is the usage error of the text.
    TempFile file(test::LoaderSample(false).Bytes());
    // The relocation image has two blocks, numbered 0 and 1, so block 2 is a usage error with the
    // same message as the text command.
    auto r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "relocations", file.Path(), "--block", "2"});
    EXPECT_EQ(r.exitStatus, 64);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("there is no block 2 (the table has 2 blocks)"), std::string::npos) << r.err;
    r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "relocations", file.Path(), "--block", "1"});
    rapidjson::Document d = Parse(r.out);
    ASSERT_EQ(d["relocations"]["rows"].Size(), 1u);
    EXPECT_EQ(d["relocations"]["rows"][0]["index"].GetUint(), 1u);
}

// The digests are those the fingerprint window shows; a signature is described with its
// verdict, trusted by the CA given.
TEST(JsonCommandTest, HashesAndSignatureAreTheWindowsValues) {
    test::SigningKit kit;
    // The signing kit must be ready; when it is not, the test stops with its error.
    ASSERT_TRUE(kit.Ready()) << kit.Error();
    TempFile file(Sample(false).Bytes());
    const std::string signedPath = file.Path() + ".signed";
    ASSERT_TRUE(kit.Sign(file.Path(), signedPath, "sha256")) << kit.Error();

    auto text = RunProcess(VANTLE_CLI_PATH, {"hashes", signedPath});
    auto r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "hashes", signedPath});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    rapidjson::Document d = Parse(r.out);
    const rapidjson::Value& h = d["hashes"];
    for (const char* key : {"md5", "sha1", "sha256", "authentihash_sha256", "imphash"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(h[key].IsString());
        // Each JSON digest must appear in the text output as the value of some ": " line.
        EXPECT_NE(text.out.find(": " + StringOf(h[key]) + "\n"), std::string::npos) << text.out;
    }
    // The file is signed with SHA-256 only, so there is no SHA-1 Authenticode hash.
    EXPECT_TRUE(h["authentihash_sha1"].IsNull());
    EXPECT_EQ(h["rows"].Size(), 2u);
    const std::string authentihash = StringOf(h["authentihash_sha256"]);

    r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "signature", signedPath, "--ca-file", kit.CaFile()});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    d = Parse(r.out);
    const rapidjson::Value& s = d["signature"];
    EXPECT_TRUE(s["signed"].GetBool());
    ASSERT_EQ(s["rows"].Size(), 1u);
    const rapidjson::Value& one = s["rows"][0];
    EXPECT_EQ(StringOf(one["digest_algorithm"]), "SHA256");
    EXPECT_TRUE(one["digest_matches"].GetBool());
    EXPECT_EQ(StringOf(one["computed_digest"]), kit.CalculatedDigests(signedPath).at(0));
    // The Authenticode hash from the hashes view must equal the digest the signature check
    // computes, and that must also match the signing kit's own calculation.
    EXPECT_EQ(StringOf(one["computed_digest"]), authentihash);
    EXPECT_TRUE(one["trusted"].GetBool());
    EXPECT_EQ(s["anomalies"].Size(), 0u);

    // The unsigned original: signed is false and the certificate table is absent.
    r = RunProcess(VANTLE_CLI_PATH, {"json", file.Path(), "--views", "signature"});
    d = Parse(r.out);
    EXPECT_FALSE(d["signature"]["signed"].GetBool());
    EXPECT_FALSE(d["signature"]["certificate_table"]["present"].GetBool());
}

TEST(JsonCommandTest, ExceptionsAndClrGiveTheirRows) {
    const std::string record = std::string("\x01\x04\x01\x00\x04\x42", 6);  // ALLOC_SMALL 40
    // Machine 0x8664 with two functions given as begin, end and unwind info. The second ends at
    // 0x1010, before its begin at 0x1020.
    TempFile functions(test::ExceptionImage(0x8664, {{0x1000, 0x1020, 0x2000}, {0x1020, 0x1010, 0x2000}}, record).Bytes());
    auto r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "exceptions", functions.Path()});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    rapidjson::Document d = Parse(r.out);
    EXPECT_EQ(StringOf(d["exceptions"]["layout"]), "x64");
    const rapidjson::Value& rows = d["exceptions"]["rows"];
    ASSERT_EQ(rows.Size(), 2u);
    EXPECT_EQ(rows[0]["size"].GetUint(), 0x20u);
    EXPECT_TRUE(rows[1]["size"].IsNull());  // it would end before it begins
    // Unwind lines appear only when --function selects a row.
    EXPECT_FALSE(rows[0].HasMember("unwind_lines"));
    r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "exceptions", functions.Path(), "--function", "0"});
    d = Parse(r.out);
    ASSERT_EQ(d["exceptions"]["rows"].Size(), 1u);
    bool alloc = false;
    for (const rapidjson::Value& line : d["exceptions"]["rows"][0]["unwind_lines"].GetArray())
        alloc = alloc || StringOf(line) == "  0x04: UWOP_ALLOC_SMALL size=40";
    EXPECT_TRUE(alloc) << r.out;
    // There are two functions, 0 and 1, so function 2 is a usage error.
    EXPECT_EQ(RunProcess(VANTLE_CLI_PATH, {"--format", "json", "exceptions", functions.Path(), "--function", "2"}).exitStatus, 64);

    TempFile assembly(test::ManyTypesAssembly(3).Bytes(), "types.dll");
    r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "clr", assembly.Path()});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    d = Parse(r.out);
    const rapidjson::Value& clr = d["clr"];
    EXPECT_TRUE(clr["present"].GetBool());
    EXPECT_EQ(StringOf(clr["metadata"]["Version"]).substr(0, 2), "v4");
    ASSERT_EQ(clr["types"]["rows"].Size(), 4u);
    // A TypeDef token has table 0x02 in its top byte and the 1-based row in the rest, so the
    // fourth row is 0x02000004.
    EXPECT_EQ(clr["types"]["rows"][3]["token"].GetUint(), 0x02000004u);
    EXPECT_EQ(StringOf(clr["types"]["rows"][3]["full_name"]),
              StringOf(clr["types"]["rows"][3]["namespace"]) + "." + StringOf(clr["types"]["rows"][3]["name"]));
    ASSERT_EQ(clr["assembly_refs"]["rows"].Size(), 1u);
    EXPECT_EQ(StringOf(clr["assembly_refs"]["rows"][0]["name"]), "mscorlib");
    // Not an assembly.
    TempFile plain(PeBuilder::Pe32().Bytes());
    d = Parse(RunProcess(VANTLE_CLI_PATH, {"--format", "json", "clr", plain.Path()}).out);
    EXPECT_FALSE(d["clr"]["present"].GetBool());
    // A non-CLR image gives present false and a null metadata member rather than omitting them.
    EXPECT_TRUE(d["clr"]["metadata"].IsNull());
}

// The EFI stub's six entries: the views of the others say why they are empty; the data directory
// rows are all there, those past the count marked. A Size of 0 and a layout Machine does not name
// are anomalies of the views that read them.
TEST(JsonCommandTest, DirectoriesPastTheCountAreMarkedAndTheOthersNoted) {
    TempFile stub(bench::EfiStubImage(0x200), "vmlinuz.efi");
    auto r = RunProcess(VANTLE_CLI_PATH, {"json", stub.Path(), "--views", "data-directories,delay-imports,load-config,tls,relocations,signature"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    rapidjson::Document d = Parse(r.out);
    const rapidjson::Value& rows = d["data_directories"]["rows"];
    // The stub's NumberOfRvaAndSizes covers directories 0 to 5, so rows 6 to 15 carry
    // beyond_count.
    for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(rows[i].HasMember("beyond_count"), i >= 6) << i;
    for (const char* view : {"delay_imports", "load_config", "tls"}) {
        // TLS (9), load config (10) and delay imports (13) lie past the count, so their views say
        // so and add no anomalies.
        EXPECT_TRUE(d[view]["beyond_count"].GetBool()) << view;
        EXPECT_EQ(d[view]["anomalies"].Size(), 0u) << view;
    }
    EXPECT_FALSE(d["load_config"]["present"].GetBool());
    EXPECT_FALSE(d["relocations"].HasMember("beyond_count"));
    // Base relocations (5) and the certificate table (4) lie within the count, so those views are
    // read normally.
    EXPECT_EQ(d["relocations"]["rows"].Size(), 1u);
    EXPECT_FALSE(d["signature"]["certificate_table"].HasMember("beyond_count"));

    PeBuilder pe = test::LoaderSample(false);
    // The TLS entry (directory 9) gets an RVA and a Size of 0, and Machine is set to AMD64 while
    // the optional header stays PE32.
    pe.DataDirectory(9, 0x1100, 0).Machine(0x8664);
    TempFile odd(pe.Bytes());
    r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "tls", odd.Path()});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    d = Parse(r.out);
    EXPECT_TRUE(d["tls"]["present"].GetBool());
    // The layout follows the optional header's Magic, not Machine.
    EXPECT_STREQ(d["tls"]["layout"].GetString(), "IMAGE_TLS_DIRECTORY32");
    const rapidjson::Value& anomalies = d["tls"]["anomalies"];
    ASSERT_EQ(anomalies.Size(), 2u);
    EXPECT_STREQ(anomalies[0]["what"].GetString(), "directory_size_zero");
    EXPECT_STREQ(anomalies[1]["what"].GetString(), "machine_magic_mismatch");
    // An empty `where` marks an anomaly of the whole view rather than of a row.
    EXPECT_STREQ(anomalies[1]["where"].GetString(), "");
    r = RunProcess(VANTLE_CLI_PATH, {"tls", odd.Path()});
    // The text command shows the same two anomalies as notes on its header line.
    EXPECT_NE(r.out.find("[TLS回调]数目：1  (*数据目录项的 Size 为 0)  (*Machine 8664 为 64 位，Magic 010B 为 PE32：按 Magic 读取)\n"),
              std::string::npos)
        << r.out;
}

TEST(JsonCommandTest, TheHundredThousandImportsOfTheBenchmarkAreAllThere) {
    TempFile file(test::ManyImportsImage(100000));
    auto r = RunProcess(VANTLE_CLI_PATH, {"json", file.Path()});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    rapidjson::Document d = Parse(r.out);
    const rapidjson::Value& thunks = d["imports"]["rows"][0]["thunks"];
    // count gives the whole array length, and all 100,000 rows are listed, with no anomaly about
    // rows left out.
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
    // Maps an RVA in the .idata section to its file offset: raw start plus distance from the
    // section's RVA.
    auto at = [&](uint32_t rva) { return kRaw + rva - kRva; };
    // A hint/name entry: a zero hint followed by the name and its terminating zero.
    pe.SetBytes(at(0x4000), std::string_view("\0\0Fn\0", 5));
    pe.SetBytes(at(0x4010), std::string_view("A.dll\0", 6));
    // Every one of the 20,000 thunks points at the same hint/name entry.
    for (uint32_t i = 0; i < kEntries; ++i) pe.Set32(at(0x5000 + 4 * i), 0x4000);
    for (uint32_t d = 0; d < 500; ++d) {
        // The 20-byte descriptor fields: OriginalFirstThunk at offset 0, Name at 12, FirstThunk at
        // 16. All 500 descriptors share one thunk array.
        pe.Set32(at(kRva + 20 * d), 0x5000);
        pe.Set32(at(kRva + 20 * d + 12), 0x4010);
        pe.Set32(at(kRva + 20 * d + 16), 0x5000);
    }
    // The size covers 501 descriptors, the last left zero as the terminator.
    pe.DataDirectory(1, kRva, 501 * 20);
    TempFile file(pe.Bytes());
    auto r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "imports", file.Path()});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    rapidjson::Document d = Parse(r.out);
    const rapidjson::Value& rows = d["imports"]["rows"];
    ASSERT_EQ(rows.Size(), 500u);
    size_t listed = 0;
    for (const auto& row : rows.GetArray()) {
        // Each row still reports the array's full length, even when its rows are not all listed.
        EXPECT_EQ(row["thunks"]["count"].GetUint(), kEntries);
        listed += row["thunks"]["rows"].Size();
    }
    EXPECT_GE(listed, kEntries);
    // The rows listed across all descriptors stay under a quarter of the file size plus 65536. For
    // an image ending at 0x20400 bytes that is 98,560 rows, against 10,000,000 if every row were
    // listed.
    EXPECT_LE(listed, pe.Size() / 4 + 65536);
    const rapidjson::Value& anomalies = d["imports"]["anomalies"];
    ASSERT_GT(anomalies.Size(), 0u);
    // The last anomaly records that rows were left out.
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
    // Descriptor 1 has no OriginalFirstThunk, so asking for that array lists no thunks and records
    // an anomaly at the row's thunks.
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
    // The forwarder's stamp 0x4802A12C is given as UTC.
    EXPECT_EQ(StringOf(forwarders[0]["TimeDateStamp_utc"]), "2008-04-14T00:11:24Z");

    r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "imports", file.Path(), "--descriptor", "2"});
    EXPECT_EQ(r.exitStatus, 64);
    // The sample has two import descriptors, so descriptor 2 is a usage error and stdout stays
    // empty.
    EXPECT_TRUE(r.out.empty());
}

TEST(JsonCommandTest, FilesThatAreNoImageGiveADocumentWithTheirError) {
    TempFile text(std::string_view("not an image\n"), "notes.txt");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* kind;
    };
    // `json` and the single commands alike give a document with an error kind: not_pe with status
    // 1, cannot_open with status 2. A message also goes to stderr.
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
    // Usage errors with JSON: a command that has no JSON form, an encoding or line-ending option
    // given with JSON, an unknown format name, an unknown view, and `json` without a path.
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
    // The section name mixes GBK bytes with an ESC byte that starts a terminal control sequence.
    pe.SetSectionHeader(0, {"\xD6\xD0\x1B[2J", 0x200, 0x1000, 0x200, 0x400, 0x60000020});
    TempFile file(pe.Bytes());
    auto terminal = test::RunProcessInTerminal(VANTLE_CLI_PATH, {"--format", "json", "sections", file.Path()});
    auto pipe = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "sections", file.Path()});
    ASSERT_EQ(terminal.exitStatus, 0);
    std::string out = terminal.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    // On a terminal, after trailing line ends are removed, every byte must be printable ASCII, so
    // characters outside it must be escaped in the JSON strings.
    for (char c : out) ASSERT_TRUE(c >= 0x20 && c < 0x7F) << out;
    // Both outputs parse to the same document. The piped form carries the decoded name, ESC byte
    // included, as raw UTF-8.
    EXPECT_EQ(Parse(out), Parse(pipe.out));
    EXPECT_EQ(StringOf(Parse(pipe.out)["sections"]["rows"][0]["name"]), "中\x1B[2J");
}

TEST(JsonCommandTest, ConvertersGiveTheirNumbers) {
    TempFile file(Sample(false).Bytes());
    auto r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "address", file.Path(), "--rva", "1010"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    rapidjson::Document d = Parse(r.out);
    // RVA 0x1010 lies in .text (RVA 0x1000, raw 0x400), giving file offset 0x1010 - 0x1000 + 0x400
    // = 0x410 and VA 0x400000 + 0x1010.
    EXPECT_EQ(d["address"]["va"].GetUint(), 0x401010u);
    EXPECT_EQ(d["address"]["file_offset"].GetUint(), 0x410u);
    // The section is named with its place among the image's two sections.
    EXPECT_EQ(StringOf(d["address"]["section"]), "[.text] [1/2]");

    r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "address", file.Path(), "--raw", "FFFFFF"});
    d = Parse(r.out);
    // A raw offset outside every section has no RVA, and no bytes are shown.
    EXPECT_TRUE(d["address"]["rva"].IsNull());
    EXPECT_EQ(d["address"]["bytes"].Size(), 0u);

    r = RunProcess(VANTLE_CLI_PATH, {"--format", "json", "timestamp", "80000000"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    d = Parse(r.out);
    // timestamp takes no file, so the document has no file member.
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

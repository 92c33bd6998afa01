// The images the benchmarks time (the same makers the bench/ image writers call) through every
// command of vantle-cli that reads a file, in each output form: the text in UTF-8 with LF, the
// text in GBK with CR LF, and the JSON document, which must parse. The sanitizer builds run this
// too, so a fast path over a million rows keeps the bounds of the slow one. (The 512 MiB digest
// image is left out: it is the 20 MB one's shape, only longer.)

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bench/BenchImages.h"
#include "support/ClrImage.h"
#include "support/ExceptionImage.h"
#include "support/ExportImage.h"
#include "support/FingerprintImage.h"
#include "support/ImportImage.h"
#include "support/LoaderImage.h"
#include "support/PeBuilder.h"
#include "support/ResourceImage.h"
#include "support/RunProcess.h"

namespace vantle {
namespace {

using test::RunProcess;
using test::TempFile;

// One image the suite runs: a name that is also the temporary file's name and the test's, and a
// maker that builds the file only when that image's test starts.
struct BenchImage {
    const char* name;
    std::function<std::unique_ptr<TempFile>(const std::string& name)> make;
};

// Test names and messages show the image by its name.
void PrintTo(const BenchImage& image, std::ostream* os) { *os << image.name; }

// Hands the bytes and the name to a TempFile.
std::unique_ptr<TempFile> FromBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    return std::make_unique<TempFile>(bytes, name);
}

// A file the maker writes itself, at the temporary file's place.
std::unique_ptr<TempFile> Written(const std::string& name, const std::function<void(const std::string&)>& write) {
    // The file is made empty first so the writer gets its path, and the writer then fills it in
    // place.
    auto file = std::make_unique<TempFile>(std::string_view(), name);
    write(file->Path());
    return file;
}

// Three makers write their files themselves through Written; the rest build their bytes in memory.
const BenchImage kImages[] = {
    {"imports-100k.exe", [](const std::string& n) { return FromBytes(n, test::ManyImportsImage(100000)); }},
    {"imports-1m.exe", [](const std::string& n) { return FromBytes(n, test::ManyImportsImage(1000000)); }},
    {"imports-100k-65535.exe", [](const std::string& n) { return FromBytes(n, test::ManyImportsImage(100000, 65534)); }},
    {"exports-100k.dll", [](const std::string& n) { return FromBytes(n, test::ManyExportsImage(100000)); }},
    {"exports-1m.dll", [](const std::string& n) { return FromBytes(n, test::ManyExportsImage(1000000)); }},
    {"functions-200k.exe", [](const std::string& n) { return FromBytes(n, test::ManyFunctionsImage(200000).Bytes()); }},
    {"types-100k.dll", [](const std::string& n) { return FromBytes(n, test::ManyTypesAssembly(100000).Bytes()); }},
    {"relocations-1m.exe", [](const std::string& n) { return FromBytes(n, test::ManyRelocationsImage(500, 2000).Bytes()); }},
    {"relocations-1m-one-block.exe",
     [](const std::string& n) { return FromBytes(n, test::ManyRelocationsImage(1, 1000000).Bytes()); }},
    {"resources-10k.dll", [](const std::string& n) { return FromBytes(n, test::ManyResourcesImage(10000).Bytes()); }},
    {"resources-50k.dll", [](const std::string& n) { return FromBytes(n, test::ManyResourcesImage(50000).Bytes()); }},
    {"sections-65535.exe",
     [](const std::string& n) { return Written(n, [](const std::string& p) { bench::WriteManySections32(p, 65535); }); }},
    {"typical-12k.dll", [](const std::string& n) { return Written(n, bench::WriteTypicalDll); }},
    {"hash-20m.exe", [](const std::string& n) {
         // ASSERT_TRUE needs a function returning void, which is why the check sits in the inner
         // writer lambda rather than in the maker.
         return Written(n, [](const std::string& p) { ASSERT_TRUE(test::WriteHashImage(p, 20'000'000)); });
     }},
};

struct Command {
    std::vector<std::string> args;  // FILE goes after the first word
    bool json;                      // takes --format json
    bool mayLackTheRow;             // picks a row the image may not have (a usage error, 64)
};

// Commands ending in "0" pick row 0 (descriptor, block or function), which an image without such
// rows lacks. The ones with json false run only as text.
const Command kCommands[] = {
    {{"report"}, false, false},
    {{"info"}, true, false},
    {{"dos-header"}, true, false},
    {{"file-header"}, true, false},
    {{"optional-header"}, true, false},
    {{"data-directories"}, true, false},
    {{"debug-directory"}, true, false},
    {{"sections"}, true, false},
    {{"imports"}, true, false},
    {{"imports", "--descriptor", "0"}, true, true},
    {{"bound-imports"}, true, false},
    {{"relocations"}, true, false},
    {{"relocations", "--entries"}, false, false},
    {{"relocations", "--block", "0"}, true, true},
    {{"tls"}, true, false},
    {{"load-config"}, true, false},
    {{"mitigations"}, true, false},
    {{"exports"}, true, false},
    {{"delay-imports"}, true, false},
    {{"exceptions"}, true, false},
    {{"exceptions", "--function", "0"}, true, true},
    {{"clr"}, true, false},
    {{"clr", "--types"}, false, false},
    {{"address", "--rva", "1000"}, true, false},
    {{"resources"}, true, false},
    {{"version-info", "--all"}, false, false},
    {{"version-info"}, true, false},
    {{"manifest"}, true, false},
    {{"signature"}, true, false},
    {{"hashes"}, true, false},
    {{"rich-header"}, true, false},
};

// Global options come first, then the command word, the file and the command's other words. For
// example, {"imports", "--descriptor", "0"} with {"--format", "json"} gives --format json imports
// FILE --descriptor 0.
std::vector<std::string> WithFile(const std::vector<std::string>& args, const std::string& path,
                                  const std::vector<std::string>& options) {
    std::vector<std::string> all = options;
    all.push_back(args[0]);
    all.push_back(path);
    all.insert(all.end(), args.begin() + 1, args.end());
    return all;
}

// Parsing validates the encoding, so output that is not valid UTF-8 fails as a parse error. The
// document must then be an object with no "error" member.
void ExpectDocument(const std::string& out, const std::string& what) {
    rapidjson::Document d;
    d.Parse<rapidjson::kParseValidateEncodingFlag>(out.data(), out.size());
    ASSERT_FALSE(d.HasParseError()) << what;
    ASSERT_TRUE(d.IsObject()) << what;
    EXPECT_FALSE(d.HasMember("error")) << what;
}

class BenchmarkImagesTest : public ::testing::TestWithParam<BenchImage> {};

TEST_P(BenchmarkImagesTest, EveryCommandInEveryForm) {
    // The image is made once and shared by every command and form below.
    const std::unique_ptr<TempFile> image = GetParam().make(GetParam().name);
    const std::string& path = image->Path();
    for (const Command& c : kCommands) {
        // There are three forms: the defaults, GBK with CR LF, and JSON only where the command
        // takes it.
        std::vector<std::vector<std::string>> forms = {{}, {"--encoding", "gbk", "--line-ending", "crlf"}};
        if (c.json) forms.push_back({"--format", "json"});
        for (const auto& options : forms) {
            const std::vector<std::string> args = WithFile(c.args, path, options);
            std::string what = GetParam().name;
            for (const std::string& a : args) what += " " + a;
            const test::ProcessResult r = RunProcess(VANTLE_CLI_PATH, args);
            // A command that picks row 0 may end with 64 on an image lacking that row; any other
            // status still has to be 0.
            if (c.mayLackTheRow && r.exitStatus == 64) continue;
            ASSERT_EQ(r.exitStatus, 0) << what << "\n" << r.err;
            EXPECT_FALSE(r.out.empty()) << what;
            // Only the JSON form is two options starting with --format; the GBK form has four, so
            // it is never parsed.
            if (options.size() == 2 && options[0] == "--format") ExpectDocument(r.out, what);
        }
    }
    // Last, every view together in one JSON document must also parse.
    const test::ProcessResult all = RunProcess(VANTLE_CLI_PATH, {"json", path, "--views", "all"});
    ASSERT_EQ(all.exitStatus, 0) << all.err;
    ExpectDocument(all.out, std::string("json --views all ") + GetParam().name);
}

// Test names may hold only letters, digits and underscores, so every other character of the
// image's name becomes '_': imports-100k.exe runs as imports_100k_exe.
INSTANTIATE_TEST_SUITE_P(Images, BenchmarkImagesTest, ::testing::ValuesIn(kImages),
                         [](const ::testing::TestParamInfo<BenchImage>& param) {
                             std::string name;
                             for (const char* p = param.param.name; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace
}  // namespace vantle

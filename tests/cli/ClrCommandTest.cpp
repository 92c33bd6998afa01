/*
 * Checks the `clr` command against monodis. The suite compiles a small C# library once with mcs
 * into a temporary directory. Each fixture test first asserts that the compile worked, then runs
 * monodis and the tool on the same DLL. It compares assembly identity, references and type names
 * parsed from both outputs, using Lines and Value to read monodis text. Two plain tests need no
 * compiler: one generates a large assembly to check wide indexes and row counts, the other uses a
 * native PE image and an unknown option.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/clr/ClrRows.h"
#include "core/report/StructureReport.h"
#include "support/ClrImage.h"
#include "support/PeBuilder.h"
#include "support/RunProcess.h"

namespace vantle {
namespace {

using test::PeBuilder;
using test::RunProcess;
using test::TempFile;

// A small library: types in and out of namespaces, nested types (two levels), generics, and
// references to two framework assemblies.
constexpr const char kLibrary[] = R"(
using System;
using System.Reflection;
[assembly: AssemblyVersion("3.1.4.1")]
[assembly: AssemblyCulture("")]
namespace Shapes.Core {
  public interface IShape { double Area(); }
  public struct Point { public int X, Y; }
  public enum Kind { Round, Square }
  public class Circle : IShape {
    public double R;
    public double Area() { return Math.PI * R * R; }
    public class Builder { public class Step {} }
  }
  public class Box<T> where T : IShape { public T Item; }
}
namespace Shapes { public static class Names { public static string Of(object o) { return System.Xml.XmlConvert.EncodeName(o.ToString()); } } }
public class Global {}
)";

// Splits on '\n' with std::getline, dropping the newline. A last line without '\n' is still kept,
// and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Value(const std::string& line, const std::string& key) {
    if (!line.starts_with(key)) return "";
    std::string v = line.substr(key.size());
    while (!v.empty() && v.front() == ' ') v.erase(0, 1);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    return v;
}

class ClrCommandTest : public testing::Test {
protected:
    // Runs once for the whole suite and writes shapes.dll beside the source; System.Xml is
    // referenced because Names.Of calls XmlConvert. A compile failure is recorded rather than
    // asserted, so every test fails at its own ASSERT_TRUE(compiled_), and the compiler's messages
    // go to stderr.
    static void SetUpTestSuite() {
        source_ = new TempFile(std::string_view(kLibrary), "shapes.cs");
        dll_ = source_->Dir() + "/shapes.dll";
        auto mcs = RunProcess("/usr/bin/mcs", {"-target:library", "-r:System.Xml.dll", "-out:" + dll_, source_->Path()});
        compiled_ = mcs.exitStatus == 0;
        if (!compiled_) std::fprintf(stderr, "%s%s", mcs.out.c_str(), mcs.err.c_str());
    }
    // Nulls the pointer after deleting so nothing later sees the freed TempFile.
    static void TearDownTestSuite() {
        delete source_;
        source_ = nullptr;
    }
    // Shared by every test in the suite and written only by SetUpTestSuite.
    static TempFile* source_;
    static std::string dll_;
    static bool compiled_;
};

TempFile* ClrCommandTest::source_ = nullptr;
std::string ClrCommandTest::dll_;
bool ClrCommandTest::compiled_ = false;

// Takes the Name, Version and Culture lines from monodis and expects the tool's assembly block to
// show them in that order, with an empty culture printed as "neutral". Also expects the module to
// be named shapes.dll, the flags to read exactly ILONLY, and no "(*" text anywhere.
TEST_F(ClrCommandTest, AssemblyIdentitySameAsMonodis) {
    ASSERT_TRUE(compiled_);
    auto monodis = RunProcess("/usr/bin/monodis", {"--assembly", dll_});
    ASSERT_EQ(monodis.exitStatus, 0) << monodis.err;
    std::string name, version, culture;
    for (const std::string& line : Lines(monodis.out)) {
        if (line.starts_with("Name:")) name = Value(line, "Name:");
        if (line.starts_with("Version:")) version = Value(line, "Version:");
        if (line.starts_with("Culture:")) culture = Value(line, "Culture:");
    }
    // Guards the parse: if no Name line matched, the later find would compare against empty
    // fields.
    ASSERT_EQ(name, "shapes");
    auto clr = RunProcess(VANTLE_CLI_PATH, {"clr", dll_});
    ASSERT_EQ(clr.exitStatus, 0) << clr.err;
    EXPECT_NE(clr.out.find("[ 程序集 ]\nName: " + name + "\nVersion: " + version + "\nCulture: " +
                           (culture.empty() ? "neutral" : culture) + "\n"),
              std::string::npos)
        << clr.out << monodis.out;
    EXPECT_NE(clr.out.find("[ 模块 ]\nName: shapes.dll\n"), std::string::npos) << clr.out;
    EXPECT_NE(clr.out.find("Flags: 00000001 (ILONLY)\n"), std::string::npos) << clr.out;
    EXPECT_EQ(clr.out.find("(*"), std::string::npos) << clr.out;
}

// For each reference, builds the line "name  version  neutral  TOKEN" from monodis, where TOKEN is
// the hex bytes of the first key line joined without spaces. The tool must print exactly these
// lines after its reference count, in monodis's order.
TEST_F(ClrCommandTest, ReferencesSameAsMonodis) {
    ASSERT_TRUE(compiled_);
    auto monodis = RunProcess("/usr/bin/monodis", {"--assemblyref", dll_});
    ASSERT_EQ(monodis.exitStatus, 0) << monodis.err;
    // "N: Version=V", "\tName=N", "\tPublic Key:", then "0x...: B7 7A ..." lines of the token.
    std::vector<std::string> expected;
    std::string version, token;
    bool inKey = false;
    for (const std::string& line : Lines(monodis.out)) {
        const size_t v = line.find(": Version=");
        // Only lines starting with a digit are entry headers; the version starts 10 characters
        // after the match, the length of ": Version=".
        if (v != std::string::npos && std::isdigit(static_cast<unsigned char>(line[0]))) {
            version = line.substr(v + 10);
            inKey = false;
        } else if (line.starts_with("\tName=")) {
            // Each Name line opens a new expected entry, using the version from the header read
            // before it.
            expected.push_back(line.substr(6) + "  " + version + "  neutral");
        } else if (line.starts_with("\tPublic Key:")) {
            inKey = true;
            token.clear();
        } else if (inKey && line.starts_with("0x")) {
            std::istringstream bytes(line.substr(line.find(':') + 1));
            for (std::string b; bytes >> b;) token += b;
            // Relies on a Name line having come first, since back() on an empty vector is
            // undefined.
            expected.back() += "  " + token;
            inKey = false;
        }
    }
    // The library references exactly two assemblies, so any other count means the parse went
    // wrong.
    ASSERT_EQ(expected.size(), 2u) << monodis.out;
    auto clr = RunProcess(VANTLE_CLI_PATH, {"clr", dll_});
    const std::vector<std::string> lines = Lines(clr.out);
    // The reference block must be the last in the output: everything after its count line is
    // compared.
    const auto status = std::find(lines.begin(), lines.end(), "[AssemblyRef]数目：2");
    ASSERT_NE(status, lines.end()) << clr.out;
    EXPECT_EQ(std::vector<std::string>(status + 1, lines.end()), expected) << monodis.out;
}

// monodis numbers each TypeDef row, with the full name between ": " and " (flist=". The tool's
// --types output is one count line plus one row per type. Each row's last field is compared with
// monodis in table order.
TEST_F(ClrCommandTest, TypesSameAsMonodis) {
    ASSERT_TRUE(compiled_);
    auto monodis = RunProcess("/usr/bin/monodis", {"--typedef", dll_});
    ASSERT_EQ(monodis.exitStatus, 0) << monodis.err;
    // "N: Full.Name (flist=..."; monodis leaves the module's own type unnamed ("(null)").
    std::vector<std::string> expected;
    for (const std::string& line : Lines(monodis.out)) {
        const size_t colon = line.find(": ");
        // Skips every line that is not a numbered row.
        if (colon == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
        expected.push_back(line.substr(colon + 2, line.find(" (flist=") - colon - 2));
    }
    // A lower bound, so an empty or broken parse fails here instead of in the row loop.
    ASSERT_GE(expected.size(), 9u) << monodis.out;
    auto clr = RunProcess(VANTLE_CLI_PATH, {"clr", dll_, "--types"});
    ASSERT_EQ(clr.exitStatus, 0);
    const std::vector<std::string> lines = Lines(clr.out);
    // One count line plus one line per row, with nothing else printed.
    ASSERT_EQ(lines.size(), expected.size() + 1);
    EXPECT_EQ(lines[0], "[TypeDef]数目：" + std::to_string(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        // The full name is the text after the last two-space separator of the row.
        const std::string fullName = lines[i + 1].substr(lines[i + 1].rfind("  ") + 2);
        // monodis shows the module's own type as "(null)"; the tool must show "<Module>" instead.
        if (expected[i] == "(null)") EXPECT_EQ(fullName, "<Module>");
        else EXPECT_EQ(fullName, expected[i]) << "row " << i;
    }
    // Nested names join outer to inner with '/', two levels deep for Circle's Builder and Step.
    EXPECT_NE(clr.out.find("  Shapes.Core.Circle/Builder/Step\n"), std::string::npos) << clr.out;
}

// The benchmark's assembly: 100,000 types, whose names need wide #Strings and TypeDefOrRef
// indexes.
TEST(ClrCommandPlainTest, HundredThousandTypes) {
    // 100,000 generated types plus the module type make 100,001 rows. The output is one count line
    // plus those rows, 100,002 newlines. The last token 020186A1 is TypeDef table 0x02, row
    // 0x186A1 = 100,001. HeapSizes 01 sets only the four-byte #Strings index bit, and the single
    // mscorlib reference must end the default output.
    TempFile file(test::ManyTypesAssembly(100000).Bytes(), "types.dll");
    auto run = RunProcess(VANTLE_CLI_PATH, {"clr", file.Path(), "--types"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(run.out.starts_with("[TypeDef]数目：100001\n02000001  00000000    <Module>  <Module>\n")) << run.out.substr(0, 200);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 100002);
    EXPECT_TRUE(run.out.ends_with("\n020186A1  00100001  Bench.Space99  Type99999  Bench.Space99.Type99999\n"))
        << run.out.substr(run.out.size() - 200);
    auto fields = RunProcess(VANTLE_CLI_PATH, {"clr", file.Path()});
    EXPECT_NE(fields.out.find("HeapSizes: 01\n"), std::string::npos) << fields.out;
    EXPECT_TRUE(fields.out.ends_with("[AssemblyRef]数目：1\nmscorlib  4.0.0.0  neutral  B77A5C561934E089\n")) << fields.out;
    EXPECT_EQ(fields.out.find("(*"), std::string::npos) << fields.out;
}

// A native PE32 image with no CLR data gives the same one-line notice and exit status 0, with or
// without --types. Only an unknown option fails, with 64.
TEST(ClrCommandPlainTest, NotAnAssemblyAndTheCoreText) {
    TempFile native(PeBuilder::Pe32().Bytes());
    auto run = RunProcess(VANTLE_CLI_PATH, {"clr", native.Path()});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "不是 .NET 程序集\n");
    EXPECT_EQ(RunProcess(VANTLE_CLI_PATH, {"clr", native.Path(), "--types"}).out, "不是 .NET 程序集\n");
    EXPECT_EQ(RunProcess(VANTLE_CLI_PATH, {"clr", native.Path(), "--bogus"}).exitStatus, 64);
}

}  // namespace
}  // namespace vantle

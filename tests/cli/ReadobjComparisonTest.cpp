// The relocations, TLS directory and callbacks, and load configuration of images linked here with
// clang and lld-link (PE32 and PE32+, from tests/fixtures/loader-image.c) as vantle-cli prints
// them, compared value by value with llvm-readobj and the linker's map.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/PeBuilder.h"
#include "support/RunProcess.h"

namespace vantle {
namespace {

using test::RunProcess;
using test::TempFile;

// Splits at LF, dropping it; a last line without LF still counts, and text ending in LF yields no
// empty last line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Trim(const std::string& s) {
    // Only spaces are trimmed; an empty or all-space string gives "".
    const size_t begin = s.find_first_not_of(' ');
    const size_t end = s.find_last_not_of(' ');
    return begin == std::string::npos ? "" : s.substr(begin, end - begin + 1);
}

// A value as llvm-readobj prints it: "0x1A", "5", or "2020-08-17 ... (0x5F3A1C2B)".
uint64_t ReadobjValue(const std::string& text) {
    // Prefers the hex value in parentheses: "... (0x5F3A1C2B)" gives 0x5F3A1C2B, "0x1A" gives 26
    // and "5" gives 5; a value that is no number makes stoull throw, which fails the test.
    const size_t paren = text.find("(0x");
    if (paren != std::string::npos) return std::stoull(text.substr(paren + 3), nullptr, 16);
    if (text.starts_with("0x")) return std::stoull(text.substr(2), nullptr, 16);
    return std::stoull(text, nullptr, 10);
}

// "Name: value" lines of llvm-readobj between the line `open` and the next line that is "]" or
// "}" alone, and the lists "Name [" ... "]" after it.
struct ReadobjBlock {
    // Fields keep readobj's order and may repeat a name; lists are keyed by the name before " [".
    std::vector<std::pair<std::string, uint64_t>> fields;
    std::map<std::string, std::vector<uint64_t>> lists;
};

// If the line `open` is missing, i runs to the end and the result is empty, which the size checks
// in the test then catch.
ReadobjBlock ParseReadobj(const std::string& out, const std::string& open) {
    ReadobjBlock block;
    const std::vector<std::string> lines = Lines(out);
    size_t i = 0;
    while (i < lines.size() && lines[i] != open) ++i;
    // Only a "]" or "}" at the start of a line ends the block; closers of nested blocks are
    // indented and pass through.
    for (++i; i < lines.size() && lines[i] != "]" && lines[i] != "}"; ++i) {
        const std::string line = Trim(lines[i]);
        const size_t colon = line.find(": ");
        // The closing line of an indented flag list ends with "]"; it is skipped before the colon
        // test so it never counts as a field.
        if (line.ends_with("]")) continue;  // the end of a flag list
        if (colon != std::string::npos) {
            block.fields.emplace_back(line.substr(0, colon), ReadobjValue(line.substr(colon + 2)));
        } else if (line.ends_with(" [ (0x" ) || line.find(" [ (0x") != std::string::npos) {
            block.fields.emplace_back(line.substr(0, line.find(' ')), ReadobjValue(line));
        }
    }
    // The lists of addresses that follow the block: "SEHTable [", "GuardFidTable [".
    for (; i < lines.size(); ++i) {
        // Only unindented lines ending in " [" open a list; indented ones belong inside the block
        // above.
        if (!lines[i].ends_with(" [") || lines[i].starts_with(" ")) continue;
        const std::string name = lines[i].substr(0, lines[i].size() - 2);
        // The list's items run until an unindented "]", and only lines that start with 0x after
        // trimming are taken.
        for (++i; i < lines.size() && lines[i] != "]"; ++i)
            if (Trim(lines[i]).starts_with("0x")) block.lists[name].push_back(ReadobjValue(Trim(lines[i])));
    }
    return block;
}

// The field lines of vantle-cli: "Name: HEX (04h)".
std::map<std::string, uint64_t> VantleFields(const std::string& out) {
    std::map<std::string, uint64_t> fields;
    for (const std::string& line : Lines(out)) {
        const size_t colon = line.find(": ");
        // Only lines ending in "h)" are fields: "Size: 00000028 (04h)" gives the key "Size" and
        // the value 0x28, the hex word between ": " and the next blank. A repeated name keeps its
        // last value.
        if (colon == std::string::npos || !line.ends_with("h)")) continue;
        const std::string value = line.substr(colon + 2, line.find(' ', colon + 2) - colon - 2);
        fields[line.substr(0, colon)] = std::stoull(value, nullptr, 16);
    }
    return fields;
}

// The lines of a listing after its status line, split at the two blanks between cells.
std::vector<std::vector<std::string>> Rows(const std::string& out, const std::string& statusStart) {
    std::vector<std::vector<std::string>> rows;
    bool listing = false;
    for (const std::string& line : Lines(out)) {
        // Lines before the status line are skipped; from there on every line becomes a row, even a
        // blank one, which yields a single empty cell.
        if (line.starts_with(statusStart)) {
            listing = true;
            continue;
        }
        if (!listing) continue;
        std::vector<std::string> cells;
        for (size_t at = 0;;) {
            // Four blanks in a row give an empty cell between them; when no gap is left, substr
            // takes the rest of the line as the last cell.
            const size_t gap = line.find("  ", at);
            cells.push_back(line.substr(at, gap - at));
            if (gap == std::string::npos) break;
            at = gap + 2;
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

// The first element is the program and the rest its arguments; a failed run is recorded as a test
// failure but its output is still returned, so later checks also report.
std::string Output(const std::vector<std::string>& command) {
    const std::string program = command.front();
    const auto run = RunProcess(program, std::vector<std::string>(command.begin() + 1, command.end()));
    EXPECT_EQ(run.exitStatus, 0) << program << ": " << run.err;
    return run.out;
}

// llvm-readobj 14 names the two fields of the 32-bit layout that follow VirtualMemoryThreshold
// the other way round; the loader reads ProcessHeapFlags first there.
std::string ReadobjName(const std::string& name, bool is64) {
    // Maps a vantle-cli field name to the name llvm-readobj prints for the same field.
    if (name == "GuardCFCheckFunction") return "GuardCFCheckFunctionPointer";
    if (name == "GuardCFCheckDispatch") return "GuardCFDispatchFunctionPointer";
    if (!is64 && name == "ProcessHeapFlags") return "ProcessAffinityMask";
    if (!is64 && name == "ProcessAffinityMask") return "ProcessHeapFlags";
    return name;
}

class ReadobjComparisonTest : public testing::TestWithParam<bool> {};

TEST_P(ReadobjComparisonTest, RelocationsTlsAndLoadConfigurationMatchTheReference) {
    const bool is64 = GetParam();
    const std::string target = is64 ? "x86_64-pc-windows-msvc" : "i686-pc-windows-msvc";
    // The temporary file serves only for its directory; the object, image and map files are
    // written beside it.
    TempFile scratch(std::string_view("x"), "scratch");
    const std::string dir = scratch.Dir();
    const std::string obj = dir + "/image.obj";
    const std::string exe = dir + "/image.exe";
    const std::string map = dir + "/image.map";
    // -cfguard here and /guard:cf at link time give the load configuration a guard function table
    // to compare.
    Output({"/usr/bin/clang", "--target=" + target, "-O1", "-Xclang", "-cfguard", "-fno-stack-protector", "-c",
         VANTLE_TEST_FIXTURES "/loader-image.c", "-o", obj});
    Output({"/usr/bin/lld-link", "/nodefaultlib", "/entry:entry", "/subsystem:console", "/dynamicbase", "/guard:cf",
         "/out:" + exe, "/map:" + map, obj});
    const std::string readobj =
        Output({"/usr/bin/llvm-readobj", "--coff-basereloc", "--coff-tls-directory", "--coff-load-config", exe});
    // These are lld-link's default image bases for executables; they turn the RVAs vantle-cli
    // prints into the VAs readobj prints.
    const uint64_t imageBase = is64 ? 0x140000000ull : 0x400000;

    // Relocations: every entry, in order, with its type and address.
    std::vector<std::pair<std::string, uint64_t>> expected;
    {
        const std::vector<std::string> lines = Lines(readobj);
        // Inside each "Entry {", the next line "Type: HIGHLOW" gives "HIGHLOW" after its 6 leading
        // characters, and the one after, "Address: 0x1108", gives 0x1108 after 9.
        for (size_t i = 0; i + 2 < lines.size(); ++i)
            if (Trim(lines[i]) == "Entry {")
                expected.emplace_back(Trim(lines[i + 1]).substr(6), ReadobjValue(Trim(lines[i + 2]).substr(9)));
    }
    // A row such as "00001000  HIGHLOW  108  00001108  ..." splits into cells whose [1] is the
    // type and [3] the RVA, 0x1108.
    const auto entries = Rows(Output({VANTLE_CLI_PATH, "relocations", exe, "--entries"}), "[重定位块]");
    ASSERT_EQ(entries.size(), expected.size());
    // At least 8 entries, so that the equality above cannot hold on two near-empty lists.
    ASSERT_GE(entries.size(), 8u);
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i][1], expected[i].first) << i;
        EXPECT_EQ(std::stoull(entries[i][3], nullptr, 16), expected[i].second) << i;
    }

    // TLS: the six fields, and the callbacks are the two functions the map names.
    const std::string tls = Output({VANTLE_CLI_PATH, "tls", exe});
    const std::map<std::string, uint64_t> tlsFields = VantleFields(tls);
    // Every TLS field readobj prints must appear under the same name in vantle-cli's output with
    // the same value.
    const ReadobjBlock tlsReference = ParseReadobj(readobj, "TLSDirectory {");
    ASSERT_EQ(tlsReference.fields.size(), 6u);
    for (const auto& [name, value] : tlsReference.fields) {
        ASSERT_TRUE(tlsFields.count(name)) << name;
        EXPECT_EQ(tlsFields.at(name), value) << name;
    }
    std::map<std::string, uint64_t> symbols;
    // Map lines are read as three whitespace-separated words; only those whose third word has 16
    // characters count as symbol addresses.
    for (const std::string& line : Lines(Output({"/bin/cat", map}))) {
        std::istringstream in(line);
        std::string section, name, address;
        if (in >> section >> name >> address && address.size() == 16) symbols[name] = std::stoull(address, nullptr, 16);
    }
    // The 32-bit build gives C symbols a leading underscore.
    const std::string prefix = is64 ? "" : "_";
    const auto callbacks = Rows(tls, "[TLS回调]");
    ASSERT_EQ(callbacks.size(), 2u);
    // A callback row holds the VA in cell 0 and the RVA in cell 1, which must equal the VA minus
    // the image base.
    EXPECT_EQ(std::stoull(callbacks[0][0], nullptr, 16), symbols.at(prefix + "tls_one"));
    EXPECT_EQ(std::stoull(callbacks[1][0], nullptr, 16), symbols.at(prefix + "tls_two"));
    EXPECT_EQ(std::stoull(callbacks[1][1], nullptr, 16), symbols.at(prefix + "tls_two") - imageBase);

    // Load configuration: every field the reference prints, and the tables.
    const std::string config = Output({VANTLE_CLI_PATH, "load-config", exe});
    const std::map<std::string, uint64_t> configFields = VantleFields(config);
    // Not const, because lists[] below inserts an empty list when readobj printed none.
    ReadobjBlock configReference = ParseReadobj(readobj, "LoadConfig [");
    ASSERT_GE(configReference.fields.size(), 40u);
    for (const auto& [name, value] : configReference.fields) {
        const std::string ours = ReadobjName(name, is64);
        ASSERT_TRUE(configFields.count(ours)) << ours;
        EXPECT_EQ(configFields.at(ours), value) << ours;
    }
    EXPECT_EQ(configFields.at("GuardFlags"), 0x500u);
    std::vector<uint64_t> fids, seh;
    // Rows after the "[SafeSEH]" status line mark guard function entries with "CFG" in cell 0 and
    // hold an RVA in cell 1; adding the image base gives the VAs readobj lists.
    for (const auto& row : Rows(config, "[SafeSEH]")) {
        const uint64_t va = std::stoull(row[1], nullptr, 16) + imageBase;
        (row[0] == "CFG" ? fids : seh).push_back(va);
    }
    EXPECT_EQ(fids, configReference.lists["GuardFidTable"]);
    ASSERT_GE(fids.size(), 4u);
    EXPECT_EQ(seh, configReference.lists["SEHTable"]);
    // The PE32+ image has no SEH table; the PE32 image lists exactly one handler.
    EXPECT_EQ(seh.size(), is64 ? 0u : 1u);
}

// Runs the test once per layout, naming the instances Pe32 and Pe32Plus.
INSTANTIATE_TEST_SUITE_P(Layouts, ReadobjComparisonTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& layout) { return layout.param ? "Pe32Plus" : "Pe32"; });

}  // namespace
}  // namespace vantle

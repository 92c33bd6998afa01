/*
 * Checks the exceptions command, which lists an image's x64 RuntimeFunction rows and, with
 * --function N, decodes one row's unwind info. Expected builds the same text straight from the
 * core, and ToLf adapts its CRLF to the default LF output. The last test assembles and links a
 * real image with clang and lld-link. FromLlvm rewrites llvm-readobj's unwind text and FromVantle
 * rewrites the tool's per-function text into one shared key-and-value form, compared function by
 * function.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/exceptions/RuntimeFunctionRows.h"
#include "core/exceptions/UnwindInfo.h"
#include "core/image/AddressTranslator.h"
#include "core/image/ImageReader.h"
#include "core/report/StructureReport.h"
#include "support/ExceptionImage.h"
#include "support/PeBuilder.h"
#include "support/RunProcess.h"

namespace vantle {
namespace {

using test::ExceptionImage;
using test::PeBuilder;
using test::RunProcess;
using test::TempFile;
using test::Words;

// Deletes the '\r' of every CRLF pair, so "a\r\nb" becomes "a\nb".
std::string ToLf(std::string s) {
    for (size_t p; (p = s.find("\r\n")) != std::string::npos;) s.erase(p, 1);
    return s;
}

// What the command prints, made by the core.
std::string Expected(const std::vector<uint8_t>& bytes, long row) {
    // A negative row asks for the list view; otherwise the row's unwind info. Both start with the
    // listing's status and CRLF, as the command prints them.
    ImageFile file = ImageFile::FromBytes(bytes);
    SectionList sections;
    CollectSectionList(&file, sections);
    const AddressTranslator translator(sections, file);
    RuntimeFunctionListing l = ListRuntimeFunctions(ViewerFile::Over(file), sections, &translator);
    if (row < 0) return l.status + "\r\n" + l.rows.TableText();
    return l.status + "\r\n" + UnwindInfoText(file, translator, GetMachine(file), l.rows, static_cast<size_t>(row));
}

TEST(ExceptionsCommandTest, ListAndOneFunction) {
    const std::string record = std::string("\x01\x04\x01\x00\x04\x42", 6);  // ALLOC_SMALL 40
    // Two rows share the unwind info at 0x2000. The directory size is 2*12+1 = 25 (0x19), one byte
    // past a whole number of 12-byte entries. The status reports this while still listing both
    // rows.
    PeBuilder pe = ExceptionImage(0x8664, {{0x1000, 0x1020, 0x2000}, {0x1020, 0x1030, 0x2000}}, record, 2 * 12 + 1);
    TempFile file(pe.Bytes());
    auto list = RunProcess(VANTLE_CLI_PATH, {"exceptions", file.Path()});
    EXPECT_EQ(list.exitStatus, 0);
    // Each row shows begin, end, unwind address, length (end minus begin, 0x1020-0x1000 = 0x20)
    // and the section holding it.
    EXPECT_EQ(list.out,
              "[函数]数目：2  (*目录大小 00000019 不是 12 的整数倍)\n"
              "00001000  00001020  00002000  00000020  .text\n"
              "00001020  00001030  00002000  00000010  .text\n");
    EXPECT_EQ(list.out, ToLf(Expected(pe.Bytes(), -1)));
    auto one = RunProcess(VANTLE_CLI_PATH, {"exceptions", file.Path(), "--function", "1"});
    EXPECT_EQ(one.exitStatus, 0);
    EXPECT_EQ(one.out, ToLf(Expected(pe.Bytes(), 1)));
    EXPECT_NE(one.out.find("  0x04: UWOP_ALLOC_SMALL size=40\n"), std::string::npos) << one.out;
    // With the "--function=0" form and CRLF output, the text matches the core exactly with no
    // conversion.
    auto crlf = RunProcess(VANTLE_CLI_PATH, {"--line-ending", "crlf", "exceptions", file.Path(), "--function=0"});
    EXPECT_EQ(crlf.out, Expected(pe.Bytes(), 0));

    // Row 2 is one past the last of two rows. A missing value only has its exit code and empty
    // stdout checked, since an empty error string is found in any stderr.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } usage[] = {
        {{"--function", "2"}, "there is no function row 2 (the list has 2 rows)"},
        {{"--function", "x"}, "--function takes a row number from 0, not 'x'"},
        {{"--function"}, ""},
    };
    for (const auto& u : usage) {
        std::vector<std::string> args = {"exceptions", file.Path()};
        args.insert(args.end(), u.args.begin(), u.args.end());
        auto run = RunProcess(VANTLE_CLI_PATH, args);
        EXPECT_EQ(run.exitStatus, 64);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(u.error), std::string::npos) << run.err;
    }
    // An image without an exception directory lists nothing.
    TempFile plain(PeBuilder::Pe64().Bytes());
    EXPECT_EQ(RunProcess(VANTLE_CLI_PATH, {"exceptions", plain.Path()}).out, "[函数]数目：0\n");
}

// The benchmark's image: 200,000 functions, listed in full.
TEST(ExceptionsCommandTest, TwoHundredThousandFunctions) {
    // 200,000 rows plus the count line make 200,001 newlines. The last row is 16 bytes long
    // (0x30E400 - 0x30E3F0).
    TempFile file(test::ManyFunctionsImage(200000).Bytes());
    auto run = RunProcess(VANTLE_CLI_PATH, {"exceptions", file.Path()});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(run.out.starts_with("[函数]数目：200000\n00001000  00001010  ")) << run.out.substr(0, 200);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 200001);
    EXPECT_TRUE(run.out.ends_with("0030E3F0  0030E400  004959F8  00000010  .text\n")) << run.out.substr(run.out.size() - 200);
    // Row 199999 is the last one, so the decode works at the far end of the table too.
    auto last = RunProcess(VANTLE_CLI_PATH, {"exceptions", file.Path(), "--function", "199999"});
    EXPECT_NE(last.out.find("  0x05: UWOP_ALLOC_SMALL size=40\n  0x01: UWOP_PUSH_NONVOL reg=RBX\n"), std::string::npos)
        << last.out;
}

// One function of llvm-readobj's or our text, in one normal form for comparing.
struct Function {
    std::string text;
};

// Reads the hex digits after the last "0x", stopping at the first non-hex character, so "start
// (0x140001000)" gives 0x140001000. Gives 0 when there is no "0x".
uint64_t LastHex(const std::string& line) {
    const size_t at = line.rfind("0x");
    return at == std::string::npos ? 0 : std::strtoull(line.c_str() + at + 2, nullptr, 16);
}

// Returns the text after the first occurrence of key, or an empty string when key is absent.
std::string After(const std::string& line, const std::string& key) {
    const size_t at = line.find(key);
    return at == std::string::npos ? "" : line.substr(at + key.size());
}

// Strips leading spaces only; trailing spaces are kept.
std::string Trim(std::string s) {
    while (!s.empty() && (s.front() == ' ')) s.erase(0, 1);
    return s;
}

// llvm-readobj --unwind: each RuntimeFunction's addresses (less the image base) and unwind info.
std::vector<std::string> FromLlvm(const std::string& text, uint64_t imageBase) {
    // Each "RuntimeFunction {" closes the text of the previous function and starts a new one. The
    // last function is pushed after the loop, since no later block closes it. Lines between
    // "UnwindCodes [" and "]" are copied as "code ..." lines.
    std::vector<std::string> functions;
    std::istringstream in(text);
    std::string line;
    std::string f;
    bool codes = false;
    while (std::getline(in, line)) {
        const std::string t = Trim(line);
        char buf[64];
        if (t.starts_with("RuntimeFunction {")) {
            if (!f.empty()) functions.push_back(f);
            f.clear();
        } else if (t.starts_with("StartAddress:") || t.starts_with("EndAddress:") || t.starts_with("UnwindInfoAddress:") ||
                   t.starts_with("Handler:")) {
            // Addresses are rebased to RVAs: "StartAddress: start (0x140001000)" with base
            // 0x140000000 becomes "StartAddress 1000".
            std::snprintf(buf, sizeof buf, "%s %X\n", t.substr(0, t.find(':')).c_str(),
                          static_cast<unsigned>(LastHex(t) - imageBase));
            f += buf;
        } else if (t.starts_with("Version:") || t.starts_with("PrologSize:") || t.starts_with("UnwindCodeCount:")) {
            f += t + "\n";
        } else if (t.starts_with("Flags [")) {
            std::snprintf(buf, sizeof buf, "Flags %X\n", static_cast<unsigned>(LastHex(t)));
            f += buf;
        } else if (t.starts_with("FrameRegister:")) {
            // "FrameRegister: " is 15 characters, so this keeps the register name up to the next
            // space, or "-" when none is set.
            f += "FrameRegister " + (t == "FrameRegister: -" ? std::string("-") : t.substr(15, t.find(' ', 15) - 15)) + "\n";
        } else if (t.starts_with("FrameOffset:")) {
            // The offset is read as hex and rewritten in decimal, the form FromVantle also
            // produces.
            f += "FrameOffset " + (t == "FrameOffset: -" ? std::string("-") : std::to_string(LastHex(t))) + "\n";
        } else if (t.starts_with("UnwindCodes [")) {
            codes = true;
        } else if (codes && t == "]") {
            codes = false;
        } else if (codes) {
            f += "code " + t + "\n";
        }
    }
    if (!f.empty()) functions.push_back(f);
    return functions;
}

// Our text of one function in the same form.
std::string FromVantle(const std::string& text) {
    // Emits the keys in the order FromLlvm produces them. The row line gives the three addresses,
    // each field labelled with a full-width colon is renamed to llvm-readobj's key, and unwind
    // codes lose their UWOP_ prefix.
    std::istringstream in(text);
    std::string line;
    std::string f;
    std::string count;
    char buf[64];
    while (std::getline(in, line)) {
        if (line.starts_with("[地址(RAW)")) {
            // The row: BeginAddress, EndAddress, UnwindInfoAddress.
            const char* keys[] = {"BeginAddress：", "EndAddress：", "UnwindInfoAddress："};
            const char* names[] = {"StartAddress", "EndAddress", "UnwindInfoAddress"};
            // Each address is read as hex after its key and reprinted in the same %X form FromLlvm
            // uses, so leading zeros drop out.
            for (int k = 0; k < 3; ++k) {
                std::snprintf(buf, sizeof buf, "%s %X\n", names[k],
                              static_cast<unsigned>(std::strtoul(After(line, keys[k]).c_str(), nullptr, 16)));
                f += buf;
            }
        } else if (line.starts_with("Version：")) {
            f += "Version: " + After(line, "：") + "\n";
        } else if (line.starts_with("Flags：")) {
            std::snprintf(buf, sizeof buf, "Flags %X\n", static_cast<unsigned>(std::strtoul(After(line, "：").c_str(), nullptr, 16)));
            f += buf;
        } else if (line.starts_with("SizeOfProlog：")) {
            f += "PrologSize: " + After(line, "：") + "\n";
        } else if (line.starts_with("FrameRegister：")) {
            f += "FrameRegister " + After(line, "：") + "\n";
        } else if (line.starts_with("FrameOffset：")) {
            const std::string v = After(line, "：");
            // Parsed as decimal here, unlike the hex-only fields.
            f += "FrameOffset " + (v == "-" ? v : std::to_string(std::strtoul(v.c_str(), nullptr, 10))) + "\n";
            f += count;  // llvm-readobj gives the count after the frame
        } else if (line.starts_with("CountOfCodes：")) {
            // Held back until FrameOffset so the count lands where llvm-readobj puts it. If no
            // FrameOffset line follows, the count is never emitted.
            count = "UnwindCodeCount: " + After(line, "：") + "\n";
        } else if (line.starts_with("  0x")) {
            std::string code = Trim(line);
            const size_t uwop = code.find("UWOP_");
            // Removes only the first "UWOP_", so "UWOP_ALLOC_SMALL size=40" becomes "ALLOC_SMALL
            // size=40".
            if (uwop != std::string::npos) code.erase(uwop, 5);
            f += "code " + code + "\n";
        } else if (line.starts_with("ExceptionHandler：")) {
            std::snprintf(buf, sizeof buf, "Handler %X\n", static_cast<unsigned>(std::strtoul(After(line, "：").c_str(), nullptr, 16)));
            f += buf;
        }
    }
    return f;
}

// Prologs with every kind of x64 unwind code the assembler writes, a handler, a machine frame,
// and C functions as the compiler lays them out; linked without any system library.
constexpr const char kAssembly[] = R"(
  .text
  .globl start
  .seh_proc start
start:
  pushq %rbp
  .seh_pushreg %rbp
  pushq %rbx
  .seh_pushreg %rbx
  subq $0x1000, %rsp
  .seh_stackalloc 0x1000
  subq $0x100000, %rsp
  .seh_stackalloc 0x100000
  leaq 0x80(%rsp), %rbp
  .seh_setframe %rbp, 0x80
  movq %rsi, 0x100(%rsp)
  .seh_savereg %rsi, 0x100
  movq %rdi, 0x80100(%rsp)
  .seh_savereg %rdi, 0x80100
  movaps %xmm6, 0x20(%rsp)
  .seh_savexmm %xmm6, 0x20
  movaps %xmm15, 0x100020(%rsp)
  .seh_savexmm %xmm15, 0x100020
  .seh_endprologue
  call other
  call compute
  addq $0x101000, %rsp
  popq %rbx
  popq %rbp
  ret
  .seh_handler handler, @except, @unwind
  .seh_endproc

  .globl other
  .seh_proc other
other:
  .seh_pushframe @code
  subq $8, %rsp
  .seh_stackalloc 8
  pushq %r12
  .seh_pushreg %r12
  .seh_endprologue
  popq %r12
  addq $8, %rsp
  ret
  .seh_endproc

  .globl handler
  .seh_proc handler
handler:
  .seh_pushframe
  .seh_endprologue
  ret
  .seh_endproc
)";

// __chkstk and _fltused are defined here because the link below uses /nodefaultlib. big's array is
// 20000 ints, 80,000 bytes, and vla's size is known only at run time.
constexpr const char kC[] = R"(
void __chkstk(void) {}
int _fltused;
__attribute__((noinline)) void fill(volatile int* p, int n) { for (int i = 0; i < n; ++i) p[i] = i; }
__attribute__((noinline)) int big(int x) { volatile int buf[20000]; fill(buf, x); return buf[x / 2]; }
__attribute__((noinline)) int vla(int n) { volatile int z[n]; fill(z, n); return z[n - 1]; }
__attribute__((noinline)) double fp(double a, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i) { volatile int z[4]; fill(z, 4); s += a * z[i % 4]; }
  return s;
}
int compute(void) { return big(3) + vla(5) + (int)fp(1.5, 7); }
)";

// Builds prologs.exe for an x86-64 Windows target from both sources. The tool must report as many
// functions as llvm-readobj, and each function's normalized text must match llvm-readobj's block
// at the same index. The image base 0x140000000 is given to both the linker and FromLlvm, so the
// rebased addresses are RVAs.
TEST(ExceptionsCommandTest, SameFunctionsAndUnwindCodesAsLlvmReadobj) {
    TempFile asmFile(std::string_view(kAssembly), "prologs.s");
    const std::string dir = asmFile.Dir();
    const std::string cPath = dir + "/code.c";
    {
        // The C file goes into the assembly file's temporary directory, so every build input and
        // output sits together.
        FILE* f = std::fopen(cPath.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(kC, f);
        std::fclose(f);
    }
    const std::string target = "--target=x86_64-pc-windows-msvc";
    auto as = RunProcess("/usr/bin/clang", {target, "-c", asmFile.Path(), "-o", dir + "/prologs.obj"});
    ASSERT_EQ(as.exitStatus, 0) << as.err;
    auto cc = RunProcess("/usr/bin/clang", {target, "-O2", "-c", cPath, "-o", dir + "/code.obj"});
    ASSERT_EQ(cc.exitStatus, 0) << cc.err;
    const std::string image = dir + "/prologs.exe";
    auto link = RunProcess("/usr/bin/lld-link", {"/nologo", "/entry:start", "/subsystem:console", "/nodefaultlib",
                                        "/base:0x140000000", dir + "/prologs.obj", dir + "/code.obj", "/out:" + image});
    ASSERT_EQ(link.exitStatus, 0) << link.err << link.out;

    auto readobj = RunProcess("/usr/bin/llvm-readobj", {"--unwind", image});
    ASSERT_EQ(readobj.exitStatus, 0) << readobj.err;
    const std::vector<std::string> expected = FromLlvm(readobj.out, 0x140000000);
    // A lower bound on functions with unwind data, so a failed parse stops here before any
    // comparison.
    ASSERT_GE(expected.size(), 6u) << readobj.out;

    auto list = RunProcess(VANTLE_CLI_PATH, {"exceptions", image});
    ASSERT_EQ(list.exitStatus, 0);
    // The count in the list's first line must match the number of llvm-readobj blocks.
    EXPECT_TRUE(list.out.starts_with("[函数]数目：" + std::to_string(expected.size()) + "\n")) << list.out;
    std::string codesSeen;
    for (size_t i = 0; i < expected.size(); ++i) {
        auto one = RunProcess(VANTLE_CLI_PATH, {"exceptions", image, "--function", std::to_string(i)});
        EXPECT_EQ(FromVantle(one.out), expected[i]) << "function " << i << "\n" << one.out;
        // Collects every function's text so each code can be looked for anywhere in the image. In
        // the names below, the trailing spaces in "UWOP_SAVE_NONVOL " and "UWOP_SAVE_XMM128 " stop
        // their _FAR forms from satisfying them. errcode=yes and errcode=no come from other's
        // "@code" machine frame and handler's plain one.
        codesSeen += one.out;
    }
    // The image holds every code the assembler writes, both handler flags and a frame register.
    for (const char* name : {"UWOP_PUSH_NONVOL", "UWOP_ALLOC_LARGE", "UWOP_ALLOC_SMALL", "UWOP_SET_FPREG",
                             "UWOP_SAVE_NONVOL ", "UWOP_SAVE_NONVOL_FAR", "UWOP_SAVE_XMM128 ", "UWOP_SAVE_XMM128_FAR",
                             "UWOP_PUSH_MACHFRAME errcode=yes", "UWOP_PUSH_MACHFRAME errcode=no", "EHANDLER UHANDLER"})
        EXPECT_NE(codesSeen.find(name), std::string::npos) << name;
}

}  // namespace
}  // namespace vantle

// The command-line tool's output stream on its own: texts fed in pieces of every size and
// written in blocks of every size give the bytes the whole text gives, in each encoding and
// line end; on a terminal, control characters from the file become escapes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/CliOutput.h"
#include "core/image/Gbk.h"
#include "core/image/ImageFile.h"
#include "core/report/StructureReport.h"
#include "support/PeBuilder.h"

namespace vantle {
namespace {

using cli::OutputOptions;
using cli::TextOutput;
using test::PeBuilder;

// A file in memory for the output to go to.
class MemoryFile {
public:
    MemoryFile() : fd_(memfd_create("vantle-output", MFD_CLOEXEC)) {}
    ~MemoryFile() { close(fd_); }
    int Fd() const { return fd_; }
    std::string Contents() const {
        std::string text;
        char buffer[65536];
        for (off_t at = 0;;) {
            ssize_t n = pread(fd_, buffer, sizeof buffer, at);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
            at += n;
        }
        return text;
    }

private:
    int fd_;
};

// What the output gives for `pieces`, fed one after another, in blocks of `blockSize` (the
// first of `firstBlockSize`, when given, and growing from there).
template <typename Feed>
std::string Output(OutputOptions options, size_t blockSize, Feed feed, size_t firstBlockSize = 0) {
    MemoryFile file;
    TextOutput out(options, file.Fd(), blockSize, firstBlockSize == 0 ? blockSize : firstBlockSize);
    feed(out);
    EXPECT_TRUE(out.Finish());
    return file.Contents();
}

std::string ToLf(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

// The bytes a text gives in a pipe, made independently of the stream.
std::string Expected(const std::string& text, OutputOptions options) {
    std::string lines = options.crlf ? text : ToLf(text);
    return options.gbk ? Utf8ToGbk(lines) : lines;
}

std::vector<OutputOptions> AllModes(bool withTerminal) {
    std::vector<OutputOptions> modes;
    for (bool terminal : {false, true})
        for (bool gbk : {false, true})
            for (bool crlf : {false, true})
                if (withTerminal || !terminal) modes.push_back({gbk, crlf, terminal});
    return modes;
}

std::string Describe(OutputOptions o) {
    return std::string(o.gbk ? "gbk" : "utf8") + (o.crlf ? " crlf" : " lf") + (o.terminal ? " terminal" : "");
}

// Characters of one to four bytes, CR LF pairs, a lone CR, a CR at the very end, a byte that is
// no UTF-8, the private-use forms of a control byte and of a byte that is no GBK character.
const std::string kMixed =
    "a\r\n名称：\r\n\r\né€😀x\ry\r\r\n\xFF\t\xEF\x9C\x9B[1m\xEF\x9E\x81z€\r\n结束\r";

TEST(CliOutputTest, PiecesOfEverySizeGiveTheWholeText) {
    std::mt19937 random(7);
    for (const OutputOptions& mode : AllModes(true)) {
        const std::string whole = Output(mode, 1 << 16, [](TextOutput& out) { out.Write(kMixed); });
        if (!mode.terminal) {
            ASSERT_EQ(whole, Expected(kMixed, mode)) << Describe(mode);
        }
        for (size_t blockSize : {1, 2, 3, 5, 7, 64}) {
            // One byte at a time cuts every pair and character; random pieces cut them unevenly.
            for (int pattern = 0; pattern < 8; ++pattern) {
                std::string got = Output(mode, blockSize, [&](TextOutput& out) {
                    for (size_t at = 0; at < kMixed.size();) {
                        size_t n = pattern == 0 ? 1 : 1 + random() % 6;
                        out.Write(std::string_view(kMixed).substr(at, n));
                        at += n;
                    }
                });
                ASSERT_EQ(got, whole) << Describe(mode) << " block " << blockSize << " pattern " << pattern;
            }
        }
    }
}

TEST(CliOutputTest, LinesAndEmptyPieces) {
    std::string got = Output({}, 4, [](TextOutput& out) {
        out.Line("报告");
        out.Write("");
        out.Line("");
        out.Write("x\r");
        out.Write("");
        out.Write("\ny");
    });
    EXPECT_EQ(got, "报告\n\nx\ny");
}

// Where each character of `text` starts (UTF-8, or GBK: a lead byte and its trail byte).
std::vector<bool> CharacterStarts(const std::string& text, bool gbk) {
    std::vector<bool> starts(text.size() + 1, false);
    for (size_t i = 0; i < text.size();) {
        starts[i] = true;
        const auto b = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        if (gbk) {
            if (b >= 0x81 && b <= 0xFE && i + 1 < text.size()) length = 2;
        } else {
            while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) ++length;
        }
        i += length;
    }
    starts[text.size()] = true;
    return starts;
}

// The report of a table of 400 sections (half a megabyte, many blocks of the report and of the
// output), handed over piece by piece as it is made, against the text the desktop program gets.
TEST(CliOutputTest, StreamedReportMatchesTheTextInMemory) {
    PeBuilder pe = PeBuilder::Pe32();
    for (uint32_t i = 0; i < 400; ++i) {
        std::string name = i % 3 == 0 ? "\xCA\xFD\xBE\xDD" + std::to_string(i % 100) : ".s" + std::to_string(i);
        pe.AddSection({name, 0x100, 0x1000 * (i + 1), 0x200, 0x400 + 0x200 * i, 0x60000020});
    }
    ImageFile image = pe.File();
    SectionList inMemory;
    const std::string text = BuildStructureReport(&image, inMemory);
    ASSERT_GT(text.size(), 400000u);

    for (const OutputOptions& mode : AllModes(false)) {
        const std::string expected = Expected(text, mode);
        const std::vector<bool> starts = CharacterStarts(expected, mode.gbk);
        // Prime block sizes put the block boundaries anywhere; two more put the first boundary
        // just after a CR and just after the first byte of a character. Check that boundaries do
        // fall inside a CR LF pair (with CR LF kept) and inside a character.
        std::vector<size_t> blockSizes = {4093, 65521};
        if (mode.crlf) blockSizes.push_back(expected.find('\r', 70000) + 1);
        size_t characterAt = 70000;
        while (starts[characterAt + 1]) ++characterAt;
        blockSizes.push_back(characterAt + 1);
        bool cutPair = false, cutCharacter = false;
        for (size_t blockSize : blockSizes) {
            for (size_t at = blockSize; at < expected.size(); at += blockSize) {
                cutPair |= expected[at - 1] == '\r' && expected[at] == '\n';
                cutCharacter |= !starts[at];
            }
            SectionList streamed;
            std::string got = Output(mode, blockSize, [&](TextOutput& out) { WriteStructureReport(&image, streamed, out); });
            ASSERT_EQ(got.size(), expected.size()) << Describe(mode) << " block " << blockSize;
            ASSERT_TRUE(got == expected) << Describe(mode) << " block " << blockSize;
            EXPECT_EQ(streamed.Records().size(), inMemory.Records().size());
        }
        // The blocks of the command-line tool: a small first one, growing to the full size.
        SectionList streamed;
        std::string got = Output(
            mode, TextOutput::kBlockSize, [&](TextOutput& out) { WriteStructureReport(&image, streamed, out); },
            TextOutput::kFirstBlockSize);
        ASSERT_TRUE(got == expected) << Describe(mode) << " growing blocks";
        EXPECT_TRUE(cutCharacter) << Describe(mode);
        if (mode.crlf) {
            EXPECT_TRUE(cutPair) << Describe(mode);
        }
    }
}

// Where the output goes when the test wants to see each write(2) on its own: a socket that keeps
// every write as one message. Its buffer holds a few hundred kilobytes, read once the output is
// done; a longer output would fail to write rather than wait.
class MessageSocket {
public:
    MessageSocket() {
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds_) != 0) throw std::runtime_error("socketpair");
        const int most = 1 << 20;  // the system caps it at what it allows
        setsockopt(fds_[0], SOL_SOCKET, SO_SNDBUF, &most, sizeof most);
        fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    }
    ~MessageSocket() {
        close(fds_[0]);
        close(fds_[1]);
    }
    int Fd() const { return fds_[0]; }
    // The writes, in order.
    std::vector<std::string> Messages() const {
        std::vector<std::string> messages;
        static char buffer[1 << 18];  // more than a block
        for (;;) {
            const ssize_t n = recv(fds_[1], buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0) break;
            messages.emplace_back(buffer, static_cast<size_t>(n));
        }
        return messages;
    }

private:
    int fds_[2] = {-1, -1};
};

// Lines that end a run of the output's quick copy exactly where a block can end, followed by
// what the careful conversion takes: a line end after 32 or 64 plain bytes, an empty line after
// 31, a line end, a lone CR and a byte that is no UTF-8 after runs of three-byte characters.
// Then a line of characters of every length and a tab.
std::string Stanza() {
    auto times = [](std::string_view piece, size_t n) {
        std::string text;
        while (n-- > 0) text += piece;
        return text;
    };
    return std::string(64, 'a') + "\r\n" + std::string(32, 'c') + "\r\n" + std::string(31, 'b') + "\r\n\r\n" +
           times("段", 16) + "\r\n" + times("名", 17) + "\rx\r\n" + times("称", 16) + "\xFF\r\n" + "é😀名称：x\t\r\n";
}

// The sizes of the writes of an output of `total` bytes: the first block, each after it twice as
// long up to the full size, the last one shorter.
std::vector<size_t> BlockSizes(size_t total, size_t first, size_t full) {
    std::vector<size_t> sizes;
    for (size_t block = first; total > 0; block = std::min(block * 2, full)) {
        sizes.push_back(std::min(block, total));
        total -= sizes.back();
    }
    return sizes;
}

// The command-line tool's own blocks (16 KiB, growing to 64 KiB) in all eight modes, on texts
// that grow the block and fill it several times: every write is one block of its size, and the
// bytes are the whole text's. The text, repeated stanzas, is shifted one byte at a time over a
// stanza's length, so every line of it ends at every block boundary once. It is handed over
// whole; now and then also in pieces of random size, and line by line.
TEST(CliOutputTest, RealBlocksGrowAndHoldEveryText) {
    std::mt19937 random(17);
    const std::string stanza = Stanza();
    std::string body;
    while (body.size() < 130 * 1024) body += stanza;
    for (const OutputOptions& mode : AllModes(true)) {
        // The shift is plain ASCII, the same bytes in every mode; the terminal's escapes are
        // checked elsewhere, here the body written in a single block is its own reference.
        const std::string expectedBody =
            mode.terminal ? Output(mode, 4 * body.size(), [&](TextOutput& out) { out.Write(body); }) : Expected(body, mode);
        for (size_t shift = 0; shift < stanza.size(); ++shift) {
            const std::string text = std::string(shift, 'a') + body;
            const std::string expected = std::string(shift, 'a') + expectedBody;
            for (int way = 0; way < (shift % 16 == 0 ? 3 : 1); ++way) {
                MessageSocket socket;
                {
                    TextOutput out(mode, socket.Fd(), TextOutput::kBlockSize, TextOutput::kFirstBlockSize);
                    if (way == 0) {
                        out.Write(text);
                    } else if (way == 1) {
                        for (size_t at = 0; at < text.size();) {
                            const size_t n = 1 + random() % 9000;
                            out.Write(std::string_view(text).substr(at, n));
                            at += n;
                        }
                    } else {
                        for (size_t at = 0, end; at < text.size(); at = end + 2) {
                            end = std::min(text.find("\r\n", at), text.size());
                            out.Line(std::string_view(text).substr(at, end - at));
                        }
                    }
                    out.Finish();
                }
                std::string got;
                std::vector<size_t> sizes;
                for (const std::string& message : socket.Messages()) {
                    got += message;
                    sizes.push_back(message.size());
                }
                const std::string where = Describe(mode) + " shift " + std::to_string(shift) + " way " + std::to_string(way);
                ASSERT_EQ(got.size(), expected.size()) << where;
                ASSERT_TRUE(got == expected) << where;
                // Without conversion, big pieces go out as whole blocks straight from the text.
                if (mode.gbk || !mode.crlf || mode.terminal) {
                    ASSERT_EQ(sizes, BlockSizes(expected.size(), TextOutput::kFirstBlockSize, TextOutput::kBlockSize)) << where;
                }
            }
        }
    }
}

struct TerminalCase {
    std::string text;
    std::string utf8;  // what a UTF-8 terminal gets, LF line ends
    std::string gbk;   // what a GBK terminal gets, LF line ends
};

TEST(CliOutputTest, TerminalEscapesControlCharactersOfTheFile) {
    const TerminalCase cases[] = {
        // The private-use forms of control bytes from the file: ESC, CR LF, TAB, DEL, 0x01.
        {"[A\xEF\x9C\x9B[31mB]\r\n", "[A\\x1b[31mB]\n", "[A\\x1b[31mB]\n"},
        {"[\xEF\x9C\x8D\xEF\x9C\x8A]", "[\\x0d\\x0a]", "[\\x0d\\x0a]"},
        {"[\xEF\x9C\x89\xEF\x9D\xBF\xEF\x9C\x81]", "[\\x09\\x7f\\x01]", "[\\x09\\x7f\\x01]"},
        // The text's own tabs and line ends stay; raw control bytes that reached the text by some
        // other way are escaped all the same, and so is a lone CR.
        {"a\tb\r\nc\n", "a\tb\nc\n", "a\tb\nc\n"},
        {"\x1b]0;title\x07|\x7f|x\ry", "\\x1b]0;title\\x07|\\x7f|x\\x0dy", "\\x1b]0;title\\x07|\\x7f|x\\x0dy"},
        // C1 controls, and bytes that are no UTF-8.
        {"\xC2\x9B" "31m|\xC2\x85", "\\x9b31m|\\x85", "\\x9b31m|\\x85"},
        {"\xFF|\xC3", "\\xff|\\xc3", "\\xff|\\xc3"},
        {"\xC0\x9B|\xEF\xBF\xBD", "\\xc0\\x9b|\xEF\xBF\xBD", "\\xc0\\x9b|?"},  // an overlong ESC
        // Bytes of the file that are no GBK character: harmless private-use characters in UTF-8;
        // in GBK the byte itself, unless it lies in the C1 range.
        {"\xEF\x9F\xBF|\xEF\x9E\x9B", "\xEF\x9F\xBF|\xEF\x9E\x9B", "\xFF|\\x9b"},
        // Everything else as in a pipe.
        {"名称：结束!!", "名称：结束!!", Utf8ToGbk("名称：结束!!")},
    };
    for (const TerminalCase& c : cases) {
        OutputOptions utf8{false, false, true}, gbk{true, false, true};
        EXPECT_EQ(Output(utf8, 64, [&](TextOutput& out) { out.Write(c.text); }), c.utf8) << c.text;
        EXPECT_EQ(Output(gbk, 64, [&](TextOutput& out) { out.Write(c.text); }), c.gbk) << c.text;
    }
    // With CR LF kept, the text's line ends stay CR LF and a control from the file still differs.
    OutputOptions crlf{false, true, true};
    EXPECT_EQ(Output(crlf, 64, [](TextOutput& out) { out.Write("a\r\n\xEF\x9C\x8D\xEF\x9C\x8A"); }), "a\r\n\\x0d\\x0a");
}

}  // namespace
}  // namespace vantle

// The command-line tool's output stream on arbitrary text, cut into pieces of arbitrary size, in
// blocks of arbitrary sizes and growth. The first byte chooses the mode (encoding, line ends,
// terminal escapes) and how many times the pieces are handed over (a long text that repeats,
// as a report does, meets the block boundaries at many places); the next two bytes the size of
// the first block and how many times it may double. Then each piece is a length byte (its high
// bit: handed over as a line) and that many bytes.
// Traps when the bytes written differ from those of the whole text converted in one go: in a
// pipe the text with its line ends and encoding changed, on a terminal what one block holding
// everything gives. A write past the block is the sanitizer's to find.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/CliOutput.h"
#include "core/image/Gbk.h"

namespace {

using vantle::cli::OutputOptions;
using vantle::cli::TextOutput;

// What `feed` makes the output write, read back from a file in memory.
template <typename Feed>
std::string Written(OutputOptions options, size_t blockSize, size_t firstBlockSize, Feed feed) {
    const int fd = memfd_create("vantle-output-fuzz", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    {
        TextOutput out(options, fd, blockSize, firstBlockSize);
        feed(out);
        out.Finish();
    }
    std::string text;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, at);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
        at += n;
    }
    close(fd);
    return text;
}

std::string ToLf(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const OutputOptions options{(data[0] & 1) != 0, (data[0] & 2) != 0, (data[0] & 4) != 0};
    const size_t firstBlock = 1 + data[1] % 128u;
    const size_t block = firstBlock << (data[2] % 6u);
    const unsigned rounds = 1 + (data[0] >> 3);
    const std::string_view pieces(reinterpret_cast<const char*>(data) + 3, size - 3);

    std::string whole;
    const std::string got = Written(options, block, firstBlock, [&](TextOutput& out) {
        for (unsigned round = 0; round < rounds; ++round) {
            for (std::string_view rest = pieces; !rest.empty();) {
                const auto head = static_cast<unsigned char>(rest[0]);
                rest.remove_prefix(1);
                const std::string_view piece = rest.substr(0, head & 0x7Fu);
                rest.remove_prefix(piece.size());
                if ((head & 0x80u) != 0) {
                    out.Line(piece);
                    whole.append(piece).append("\r\n");
                } else {
                    out.Write(piece);
                    whole.append(piece);
                }
            }
        }
    });

    std::string expected;
    if (options.terminal) {
        const size_t all = 4 * whole.size() + 1;
        expected = Written(options, all, all, [&](TextOutput& out) { out.Write(whole); });
    } else {
        const std::string lines = options.crlf ? whole : ToLf(whole);
        expected = options.gbk ? vantle::Utf8ToGbk(lines) : lines;
    }
    if (got != expected) std::abort();
    return 0;
}

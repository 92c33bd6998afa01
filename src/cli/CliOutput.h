#pragma once
// Where a command's text goes: standard output, in the encoding and line ends the user chose.
//
// Commands hand over the core's texts as they are (UTF-8, "\r\n" line ends), in pieces of any
// size, and this class makes the bytes: line ends "\n" unless CR LF was asked for, and code page
// 936 with --encoding gbk. It converts as the pieces arrive and writes blocks of a bounded size,
// so a text of any length goes out through the same few dozen kilobytes. A CR LF pair or a
// character that a piece boundary cuts in two is held back until the next piece completes it.
//
// On a terminal, every control character that came from the file (C0 other than the text's own
// line ends and tabs, DEL, C1) is written as a visible escape "\xNN" of the file's byte, never
// raw, so a crafted name cannot drive the terminal. (The program turns on the private-use form
// of control bytes, see Gbk.h, so that a CR LF in a name differs from a line end.) Into a pipe or
// a file the bytes are exactly the text's.
//
// When standard output cannot take the bytes, Write and Finish throw: OutputClosed when the
// reader has gone (a closed pipe: a normal early end, as with `| head`), OutputFailed for any
// other error. main() ends the run on either.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/report/TextSink.h"

namespace vantle::cli {

struct OutputOptions {
    bool gbk = false;       // code page 936 instead of UTF-8
    bool crlf = false;      // keep the core's "\r\n" line ends instead of "\n"
    bool terminal = false;  // escape the control characters of the file (standard output is a terminal)
    bool json = false;      // --format json: the commands write JSON documents
    bool asciiJson = false; // JSON with every character beyond ASCII escaped (for a terminal)
};

// The reader of the output has gone away.
class OutputClosed : public std::runtime_error {
public:
    OutputClosed() : std::runtime_error("the reader of the output has gone") {}
};

// The output could not be written (a full disk, an I/O error); what() says why.
class OutputFailed : public std::runtime_error {
public:
    explicit OutputFailed(const std::string& reason) : std::runtime_error(reason) {}
};

class TextOutput final : public TextSink {
public:
    static constexpr size_t kBlockSize = 64 * 1024;
    // The first block is smaller: a short text then goes out through a few pages of memory,
    // and every fresh page costs the process a page fault, which on some machines is dearer
    // than a write.
    static constexpr size_t kFirstBlockSize = 16 * 1024;

    // Writes to file descriptor `fd` in blocks of `blockSize` bytes (the last one shorter); the
    // first of `firstBlockSize` bytes, each after it twice as long as the one before, up to
    // `blockSize`.
    explicit TextOutput(OutputOptions options, int fd = 1, size_t blockSize = kBlockSize,
                        size_t firstBlockSize = kFirstBlockSize);
    ~TextOutput();
    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

    // Appends a core text exactly as it stands (its own line ends included).
    void Write(std::string_view text) override;
    // Appends one line of text and a line end.
    void Line(std::string_view text);
    // Writes out everything still held. True when it is out (a failure throws, see above).
    bool Finish();

    const OutputOptions& Options() const { return options_; }

private:
    // Converts the front of `text` and returns how many bytes it took: all of them when `final`,
    // otherwise all but a trailing CR or an unfinished character, which need what follows.
    size_t Convert(const char* text, size_t size, bool final);
    template <bool kLf, bool kGbk, bool kTerminal>
    size_t ConvertAs(const char* text, size_t size, bool final);
    // The bulk of the work for the modes without escapes: a block copy with the few bytes that
    // change done in place. Converts what it can and returns how many bytes it took.
    template <bool kLf, bool kGbk>
    size_t ConvertFast(const char* text, size_t size);

    // The free part of the block, at least one byte: a full block goes out first. Every write
    // into the block takes its room from here and stays within it, so the block holds at most
    // `limit_` bytes whatever path the bytes took; a full block waits for the next byte (or
    // Finish), which keeps every block but the last at its full size.
    size_t Room();
    void Put(const char* bytes, size_t size);
    void PutByte(char byte);
    void PutEscape(unsigned value);
    void FlushBlock();
    void WriteAll(const char* bytes, size_t size);

    OutputOptions options_;
    int fd_;
    size_t blockSize_;
    size_t limit_;  // the size of the block being filled
    std::unique_ptr<char[]> block_;
    size_t used_ = 0;
    // The held-back tail of the last piece: at most a CR or the first three bytes of a character.
    char held_[4] = {};
    size_t heldSize_ = 0;
    bool started_ = false;
};

}  // namespace vantle::cli

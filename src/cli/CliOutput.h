#pragma once
// Where a command's text goes: standard output, in the encoding and line ends the user chose.
//
// Commands hand over the core's texts as they are (UTF-8, "\r\n" line ends) and this class makes
// the bytes: line ends "\n" unless CR LF was asked for, and code page 936 with --encoding gbk.

#include <string>
#include <string_view>

namespace vantle::cli {

struct OutputOptions {
    bool gbk = false;   // code page 936 instead of UTF-8
    bool crlf = false;  // keep the core's "\r\n" line ends instead of "\n"
};

class TextOutput {
public:
    explicit TextOutput(OutputOptions options) : options_(options) {}
    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

    // Appends a core text exactly as it stands (its own line ends included).
    void Write(std::string_view text);
    // Appends one line of text and a line end.
    void Line(std::string_view text);
    // Writes out everything still held. False when standard output could not take it.
    bool Finish();

private:
    OutputOptions options_;
    std::string pending_;
};

}  // namespace vantle::cli

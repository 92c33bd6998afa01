#include "cli/CliOutput.h"

#include <cstdio>

#include "core/image/Gbk.h"

namespace vantle::cli {

void TextOutput::Write(std::string_view text) { pending_.append(text); }

void TextOutput::Line(std::string_view text) {
    pending_.append(text);
    pending_.append("\r\n");
}

bool TextOutput::Finish() {
    std::string& text = pending_;
    if (!options_.crlf) {
        // CR LF -> LF in place: the report of a huge section table is tens of megabytes.
        size_t out = 0;
        for (size_t in = 0; in < text.size(); ++in) {
            if (text[in] == '\r' && in + 1 < text.size() && text[in + 1] == '\n') continue;
            text[out++] = text[in];
        }
        text.resize(out);
    }
    if (options_.gbk) text = Utf8ToGbk(text);
    bool complete = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    text.clear();
    return complete && std::fflush(stdout) == 0;
}

}  // namespace vantle::cli

#pragma once
// Where a long text goes piece by piece, so that it is never held whole: the command-line
// tool's output stream. (The desktop program keeps its texts as strings.)

#include <cstddef>
#include <string>
#include <string_view>

namespace vantle {

class TextSink {
public:
    // Takes the next piece of the text: UTF-8 with "\r\n" line ends, as the core's texts are.
    // Pieces may end anywhere, even inside a line end or a character.
    virtual void Write(std::string_view text) = 0;

protected:
    TextSink() = default;
    TextSink(const TextSink&) = default;
    TextSink& operator=(const TextSink&) = default;
    ~TextSink() = default;
};

// A text made piece by piece in `text`, handed to `sink` and emptied (keeping its capacity) each
// time it has grown past a block; without a sink it simply grows. So the text of a huge section
// table passes through a few dozen kilobytes, and a short one through a few pages.
struct TextBuffer {
    static constexpr size_t kBlock = 16 * 1024;

    std::string& text;
    TextSink* sink = nullptr;

    void PassOnWhenFull() {
        if (sink != nullptr && text.size() >= kBlock) PassOn();
    }
    void PassOn() {
        if (sink == nullptr) return;
        sink->Write(text);
        text.clear();
    }
};

}  // namespace vantle

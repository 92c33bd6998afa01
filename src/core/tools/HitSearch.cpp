#include "core/tools/HitSearch.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace vantle {

namespace {

constexpr unsigned char LowerByte(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

struct LowerHash {
    size_t operator()(char c) const { return LowerByte(static_cast<unsigned char>(c)); }
};
struct LowerEqual {
    bool operator()(char a, char b) const {
        return LowerByte(static_cast<unsigned char>(a)) == LowerByte(static_cast<unsigned char>(b));
    }
};

// Window positions taken by bytes [from, to) of `text`: every byte that starts a code point
// counts one, less one for every "\r\n" whose '\n' lies in the range.
int64_t PositionsBetween(std::string_view text, size_t from, size_t to) {
    int64_t count = 0;
    for (size_t i = from; i < to; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80) ++count;
        if (c == '\n' && i > 0 && text[i - 1] == '\r') --count;
    }
    return count;
}

// Positions beyond the signed 32-bit range cannot be recorded as hits.
constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();

}  // namespace

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(LowerByte(static_cast<unsigned char>(c)));
    return out;
}

int64_t WindowLength(std::string_view text) { return PositionsBetween(text, 0, text.size()); }

int64_t WindowPosition(std::string_view text, size_t byteOffset) {
    return PositionsBetween(text, 0, std::min(byteOffset, text.size()));
}

size_t FindHits(std::string_view text, std::string_view pattern, const std::function<bool(const Hit&)>& onHit) {
    if (pattern.empty() || pattern.size() > text.size()) return 0;
    const int64_t length = WindowLength(pattern);
    const std::boyer_moore_horspool_searcher searcher(pattern.begin(), pattern.end(), LowerHash{}, LowerEqual{});

    size_t found = 0;
    size_t counted = 0;     // bytes before this offset are accounted for in `position`
    int64_t position = 0;   // window position of byte `counted`
    auto from = text.begin();
    for (;;) {
        auto [first, last] = searcher(from, text.end());
        if (first == text.end()) break;
        size_t at = static_cast<size_t>(first - text.begin());
        position += PositionsBetween(text, counted, at);
        counted = at;
        if (position + length > kMaxPosition) break;
        Hit hit{static_cast<int32_t>(position), static_cast<int32_t>(position + length)};
        ++found;
        if (!onHit(hit)) break;
        from = last;
    }
    return found;
}

std::vector<Hit> FindAllHits(std::string_view text, std::string_view pattern) {
    std::vector<Hit> hits;
    FindHits(text, pattern, [&](const Hit& hit) {
        hits.push_back(hit);
        return true;
    });
    return hits;
}

}  // namespace vantle

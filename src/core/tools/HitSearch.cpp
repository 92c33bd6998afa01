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

// Positions beyond the signed 32-bit range cannot be recorded as hits.
constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();

// Bytes of text searched between two questions whether to go on.
constexpr size_t kPieceSize = 256 * 1024;

}  // namespace

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(LowerByte(static_cast<unsigned char>(c)));
    return out;
}

size_t FindHits(std::string_view text, std::string_view pattern, const std::function<bool(const Hit&)>& onHit,
                const std::function<bool()>& keepGoing) {
    if (pattern.empty() || pattern.size() > text.size()) return 0;
    const int64_t length = WindowLength(pattern);
    const std::boyer_moore_horspool_searcher searcher(pattern.begin(), pattern.end(), LowerHash{}, LowerEqual{});

    size_t found = 0;
    size_t counted = 0;     // bytes before this offset are accounted for in `position`
    int64_t position = 0;   // window position of byte `counted`
    size_t from = 0;        // where the search goes on
    for (;;) {
        // One piece: occurrences that start in the next kPieceSize bytes.
        const size_t limit = text.size() - from > kPieceSize + pattern.size() ? from + kPieceSize + pattern.size() - 1
                                                                              : text.size();
        const auto pieceEnd = text.begin() + static_cast<std::ptrdiff_t>(limit);
        auto [first, last] = searcher(text.begin() + static_cast<std::ptrdiff_t>(from), pieceEnd);
        if (first == pieceEnd) {
            if (limit == text.size()) break;
            // An occurrence may straddle the end of the piece: the next piece starts early enough.
            from = limit - (pattern.size() - 1);
            position += PositionsBetween(text, counted, from);
            counted = from;
            if (keepGoing && !keepGoing()) break;
            continue;
        }
        const auto at = static_cast<size_t>(first - text.begin());
        position += PositionsBetween(text, counted, at);
        counted = at;
        if (position + length > kMaxPosition) break;
        Hit hit{static_cast<int32_t>(position), static_cast<int32_t>(position + length)};
        ++found;
        if (!onHit(hit)) break;
        from = static_cast<size_t>(last - text.begin());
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

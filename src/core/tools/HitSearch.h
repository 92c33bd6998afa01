#pragma once
// Finding every occurrence of a text in the structure report.
//
// The comparison ignores the case of ASCII letters only (both sides are lower-cased letter by
// letter; other characters compare as they are). Occurrences are found left to right, the search
// resuming right after each one, so they never overlap. Positions are those of the report window
// (TextPositions.h): a character counts one, and so does a line end "\r\n".

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tools/TextPositions.h"

namespace vantle {

// One occurrence: [start, end) in window positions.
struct Hit {
    int32_t start = 0;
    int32_t end = 0;
    friend bool operator==(const Hit&, const Hit&) = default;
};

// The text with its ASCII letters lower-cased.
std::string LowerAscii(std::string_view text);

// Calls `onHit` for every occurrence of `pattern` in `text`, left to right; stops early when it
// returns false. Long stretches without an occurrence are searched piece by piece, and
// `keepGoing` (when given) is asked between the pieces whether to go on, so a search can be
// stopped within a fraction of a millisecond whatever the text. An empty pattern occurs nowhere.
// Returns the number of occurrences reported.
size_t FindHits(std::string_view text, std::string_view pattern, const std::function<bool(const Hit&)>& onHit,
                const std::function<bool()>& keepGoing = {});

// Every occurrence at once.
std::vector<Hit> FindAllHits(std::string_view text, std::string_view pattern);

}  // namespace vantle

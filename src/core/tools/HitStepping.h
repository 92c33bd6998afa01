#pragma once
// Stepping the selection through the hits of a search, and the find-count pane's text.
//
// A new search starts before the first hit when it steps forward (-1) and on it when it steps
// backward (0), so its first step selects the first hit either way. Later steps move to the next
// or the previous hit; at either end the same hit stays selected (no wrap-around).

#include <cstdint>
#include <string>

namespace vantle {

// The hit index a new search starts from.
constexpr int32_t FirstStepOrigin(bool forward) { return forward ? -1 : 0; }

// The hit selected after one step from `current` among `count` hits.
int32_t StepHit(int32_t current, bool forward, int32_t count);

// "查找: [i/n]" for hit `current` (zero-based) of `count`; "查找: [0/0]" when there is none.
std::string FindCountText(int32_t current, int32_t count);

}  // namespace vantle

#include "core/tools/HitStepping.h"

#include "core/image/TextFormat.h"

namespace vantle {

int32_t StepHit(int32_t current, bool forward, int32_t count) {
    // Widened: the index and the count come from a list of up to 2^31 - 1 hits.
    const int64_t at = current;
    if (forward) return at + 1 <= int64_t{count} - 1 ? static_cast<int32_t>(at + 1) : current;
    return at - 1 >= 0 ? static_cast<int32_t>(at - 1) : current;
}

std::string FindCountText(int32_t current, int32_t count) {
    if (count == 0) return "查找: [0/0]";
    return Format("查找: [%lld/%d]", static_cast<long long>(int64_t{current} + 1), count);
}

}  // namespace vantle

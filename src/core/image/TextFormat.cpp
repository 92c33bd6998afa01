/*
 * Formats printf-style text into a std::string through one shared helper. A 256-byte stack buffer
 * serves short results. Longer ones are measured first and then written straight into the string's
 * tail.
 */
#include "core/image/TextFormat.h"

#include <cstdarg>
#include <cstdio>

namespace vantle {

namespace {

__attribute__((format(printf, 2, 0))) void AppendFormatV(std::string& out, const char* format, va_list args) {
    char small[256];
    va_list copy;
    va_copy(copy, args);
    // vsnprintf consumes the va_list it is given, so this measuring pass uses a copy and leaves
    // `args` usable for the second pass at 125.
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    // A formatting error (negative count) or an empty result leaves `out` unchanged.
    if (n <= 0) return;
    // The text fitted with its terminating zero, so it is copied from the buffer and no second
    // pass is made.
    if (static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<size_t>(n));
        return;
    }
    size_t old = out.size();
    // One extra byte holds the zero vsnprintf writes, and the resize at 126 drops it again: for n
    // = 300 the string grows to old + 301, receives 300 characters and a zero, then shrinks to old
    // + 300.
    out.resize(old + static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data() + old, static_cast<size_t>(n) + 1, format, args);
    out.resize(old + static_cast<size_t>(n));
}

}  // namespace

void AppendFormat(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendFormatV(out, format, args);
    va_end(args);
}

std::string Format(const char* format, ...) {
    std::string out;
    va_list args;
    va_start(args, format);
    AppendFormatV(out, format, args);
    va_end(args);
    return out;
}

}  // namespace vantle

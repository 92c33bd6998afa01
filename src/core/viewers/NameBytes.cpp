/*
 * Reads zero-ended names from a FileSnapshot and turns them into display text. Printable ASCII is
 * appended as it is; other bytes go through the GBK-to-UTF-8 conversion.
 */
#include "core/viewers/NameBytes.h"

#include <cstring>

#include "core/image/Gbk.h"

namespace vantle {

std::string_view ZeroEndedBytes(const FileSnapshot& names, uint64_t start, size_t limit, char* copy) {
    // This is the fast path: all `limit` bytes lie in one run, so memchr finds the end. With no
    // zero in that range, the name is cut at `limit`.
    if (const uint8_t* run = names.Run(start, limit)) {
        const char* raw = reinterpret_cast<const char*>(run);
        const void* zero = std::memchr(raw, 0, limit);
        return {raw, zero ? static_cast<size_t>(static_cast<const char*>(zero) - raw) : limit};
    }
    size_t length = 0;
    for (; length < limit; ++length) {
        const int b = names.ByteAt(start + length);
        // A zero byte, or a negative result for a byte that cannot be had, ends the name there.
        if (b <= 0) break;
        copy[length] = static_cast<char>(b);
    }
    return {copy, length};
}

bool IsPlainName(std::string_view name) {
    for (char c : name)
        if (c < 0x20 || c >= 0x7F) return false;
    return true;
}

void AppendNameText(std::string& out, std::string_view name) {
    if (IsPlainName(name)) out.append(name);
    else AppendGbkAsUtf8(out, name);
}

}  // namespace vantle

/*
 * Converts between code page 936 bytes and UTF-8 through two tables: the decode table, laid out by
 * lead byte and trail byte, and a 65536-entry encode table built from it at compile time.
 * GbkToUtf8At does the decoding into a caller's buffer, and AppendGbkAsUtf8 and GbkToUtf8 wrap it
 * with a buffer sized for the worst case. Utf8ToGbk decodes one code point at a time and looks
 * each one up through EncodeGbk. A process-wide atomic flag chooses whether control bytes come out
 * as themselves or as private-use characters.
 */
#include "core/image/Gbk.h"

#include <array>
#include <atomic>

namespace vantle {

namespace {

constexpr unsigned kFirstLead = 0x81, kLastLead = 0xFE;
constexpr unsigned kFirstTrail = 0x40, kLastTrail = 0xFE;
// 191 trail values per lead byte (0xFE - 0x40 + 1). The pair (lead, trail) therefore sits at (lead
// - 0x81) * 191 + (trail - 0x40).
constexpr unsigned kTrailCount = kLastTrail - kFirstTrail + 1;

// The character of each two-byte code, 0 where the pair is none.
constexpr uint16_t kDecodeTable[] = {
#include "core/image/GbkTable.inc"
};
static_assert(std::size(kDecodeTable) == (kLastLead - kFirstLead + 1) * kTrailCount);

// The one single byte above ASCII that is a character of its own.
constexpr uint8_t kEuroByte = 0x80;
constexpr char32_t kEuroSign = 0x20AC;

constexpr bool IsControlByte(unsigned b) { return b < 0x20 || b == 0x7F; }

constexpr std::array<uint16_t, 0x10000> MakeEncodeTable() {
    std::array<uint16_t, 0x10000> table{};
    for (uint16_t& code : table) code = gbk_detail::kNoCode;
    for (unsigned c = 0; c < 0x80; ++c) table[c] = static_cast<uint16_t>(c);
    for (unsigned lead = kFirstLead; lead <= kLastLead; ++lead) {
        for (unsigned trail = kFirstTrail; trail <= kLastTrail; ++trail) {
            uint16_t cp = kDecodeTable[(lead - kFirstLead) * kTrailCount + (trail - kFirstTrail)];
            // If two pairs decode to the same character, the later one in lead, trail order
            // overwrites the earlier, so the encode table keeps the last pair.
            if (cp != 0) table[cp] = static_cast<uint16_t>(lead << 8 | trail);
        }
    }
    // This is set after the pair loop, so the single byte 0x80 wins over any pair that might also
    // decode to U+20AC.
    table[kEuroSign] = kEuroByte;
    // The private-use characters that stand for bytes of the file.
    for (unsigned b = 0; b < 0x100; ++b)
        if (b >= 0x80 || IsControlByte(b)) table[kRawByteBase + b] = static_cast<uint16_t>(b);
    return table;
}

std::atomic<bool> controlBytesAsPrivateUse{false};

char* PutUtf8(char* out, char32_t c) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Every character of code page 936 lies in the Basic Multilingual Plane.
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

}  // namespace

namespace gbk_detail {
constexpr std::array<uint16_t, 0x10000> kEncodeTable = MakeEncodeTable();
}  // namespace gbk_detail

void SetControlBytesAsPrivateUse(bool on) { controlBytesAsPrivateUse.store(on, std::memory_order_relaxed); }

bool ControlBytesAsPrivateUse() { return controlBytesAsPrivateUse.load(std::memory_order_relaxed); }

size_t GbkToUtf8At(std::string_view gbk, char* const first) {
    // The flag is read once per call, so a setting changed during a call cannot mix both forms in
    // one text.
    const bool markControls = ControlBytesAsPrivateUse();
    char* p = first;
    const size_t n = gbk.size();
    for (size_t i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(gbk[i]);
        if (b < 0x80) {
            if (markControls && IsControlByte(b)) p = PutUtf8(p, kRawByteBase + b);
            else *p++ = static_cast<char>(b);
            ++i;
            continue;
        }
        // The check i + 1 < n means a lead byte in the last position has no trail and falls
        // through to the raw-byte form below.
        if (b >= kFirstLead && b <= kLastLead && i + 1 < n) {
            const auto t = static_cast<unsigned char>(gbk[i + 1]);
            if (t >= kFirstTrail && t <= kLastTrail) {
                const uint16_t cp = kDecodeTable[(b - kFirstLead) * kTrailCount + (t - kFirstTrail)];
                if (cp != 0) {
                    p = PutUtf8(p, cp);
                    i += 2;
                    continue;
                }
            }
        }
        // Example: a lone 0xFF gives U+F7FF. A lead byte followed by a byte outside 0x40..0xFE
        // gives U+F700 + lead, as three UTF-8 bytes, and the following byte is then decoded on its
        // own.
        p = PutUtf8(p, b == kEuroByte ? kEuroSign : kRawByteBase + b);
        ++i;
    }
    return static_cast<size_t>(p - first);
}

void AppendGbkAsUtf8(std::string& out, std::string_view gbk) {
    // Every byte gives at most three bytes of UTF-8.
    const size_t start = out.size();
    out.resize(start + 3 * gbk.size());
    out.resize(start + GbkToUtf8At(gbk, out.data() + start));
}

std::string GbkToUtf8(std::string_view gbk) {
    std::string out;
    AppendGbkAsUtf8(out, gbk);
    return out;
}

std::string Utf8ToGbk(std::string_view utf8) {
    std::string out(utf8.size(), '\0');  // GBK never takes more bytes than UTF-8
    char* p = out.data();
    const char* s = utf8.data();
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            *p++ = s[i++];
            continue;
        }
        char32_t cp = 0;
        const size_t len = DecodeUtf8(s + i, n - i, cp);
        if (len == 0) {
            *p++ = s[i++];  // not UTF-8: passed through
            continue;
        }
        p += EncodeGbk(cp, p);
        i += len;
    }
    out.resize(static_cast<size_t>(p - out.data()));
    return out;
}

size_t Utf8Length(std::string_view utf8) {
    size_t n = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace vantle

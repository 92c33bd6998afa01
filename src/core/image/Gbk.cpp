#include "core/image/Gbk.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace vantle {

namespace {

constexpr char32_t kRawByteBase = 0xF700;  // U+F780..U+F7FF stand for raw bytes 0x80..0xFF

// One iconv descriptor per direction and thread, opened on first use.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `in` whole; false when it is not a valid sequence or the descriptor is missing.
    bool Convert(std::string_view in, std::string& out) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[64];
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        std::string result;
        while (srcLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            result.append(buffer, static_cast<size_t>(dst - buffer));
            if (rc == static_cast<size_t>(-1) && errno != E2BIG) return false;
        }
        out += result;
        return true;
    }

private:
    iconv_t cd_;
};

Converter& GbkDecoder() {
    thread_local Converter c("UTF-8", "CP936");
    return c;
}

Converter& GbkEncoder() {
    thread_local Converter c("CP936", "UTF-8");
    return c;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Length of the UTF-8 sequence starting at s[i], and its code point; 0 when invalid.
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp) {
    auto b = static_cast<unsigned char>(s[i]);
    size_t len;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        len = 2;
        cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3;
        cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    return len;
}

// GBK bytes of one character (1 or 2 bytes, 0 when GBK cannot hold it), remembered per
// character of the Basic Multilingual Plane so long texts cost one table look-up per character.
struct GbkCode {
    uint8_t length = 0;
    uint8_t bytes[2] = {};
};

GbkCode EncodeOne(std::string_view utf8Char) {
    GbkCode code;
    std::string out;
    if (GbkEncoder().Convert(utf8Char, out) && (out.size() == 1 || out.size() == 2)) {
        code.length = static_cast<uint8_t>(out.size());
        code.bytes[0] = static_cast<uint8_t>(out[0]);
        if (out.size() == 2) code.bytes[1] = static_cast<uint8_t>(out[1]);
    }
    return code;
}

class GbkTable {
public:
    const GbkCode& Lookup(char32_t cp, std::string_view utf8Char) {
        Entry& e = entries_[cp];
        if (!e.known) {
            e.code = EncodeOne(utf8Char);
            e.known = true;
        }
        return e.code;
    }

private:
    struct Entry {
        GbkCode code;
        bool known = false;
    };
    std::vector<Entry> entries_ = std::vector<Entry>(0x10000);
};

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
    std::string out;
    out.reserve(gbk.size());
    size_t i = 0;
    while (i < gbk.size()) {
        auto b = static_cast<unsigned char>(gbk[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        if (b >= 0x81 && b <= 0xFE && i + 1 < gbk.size()) {
            auto t = static_cast<unsigned char>(gbk[i + 1]);
            if (t >= 0x40 && t <= 0xFE && t != 0x7F && GbkDecoder().Convert(gbk.substr(i, 2), out)) {
                i += 2;
                continue;
            }
        }
        if (b == 0x80 && GbkDecoder().Convert(gbk.substr(i, 1), out)) {
            ++i;
            continue;
        }
        AppendUtf8(out, kRawByteBase + b);
        ++i;
    }
    return out;
}

std::string Utf8ToGbk(std::string_view utf8) {
    thread_local GbkTable table;
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        // Copy the ASCII run as it is.
        size_t j = i;
        while (j < utf8.size() && static_cast<unsigned char>(utf8[j]) < 0x80) ++j;
        out.append(utf8.data() + i, j - i);
        i = j;
        if (i >= utf8.size()) break;
        char32_t cp = 0;
        size_t len = DecodeUtf8(utf8, i, cp);
        if (len == 0) {
            out += utf8[i];  // not UTF-8: passed through
            ++i;
            continue;
        }
        if (cp >= kRawByteBase + 0x80 && cp <= kRawByteBase + 0xFF) {
            out += static_cast<char>(cp - kRawByteBase);  // a raw byte from the file
        } else if (cp < 0x10000) {
            const GbkCode& code = table.Lookup(cp, utf8.substr(i, len));
            if (code.length == 0) out += '?';
            else out.append(reinterpret_cast<const char*>(code.bytes), code.length);
        } else {
            GbkCode code = EncodeOne(utf8.substr(i, len));
            if (code.length == 0) out += '?';
            else out.append(reinterpret_cast<const char*>(code.bytes), code.length);
        }
        i += len;
    }
    return out;
}

size_t Utf8Length(std::string_view utf8) {
    size_t n = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace vantle

#include "cli/CliOutput.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/image/Gbk.h"

namespace vantle::cli {

namespace {

// Length of the UTF-8 sequence a lead byte opens; 0 for a byte that opens none.
size_t SequenceLength(unsigned char lead) {
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

// True when `text` is the start of a UTF-8 sequence that the bytes after it may still complete.
bool IsUnfinishedCharacter(const char* text, size_t size) {
    const size_t length = SequenceLength(static_cast<unsigned char>(text[0]));
    if (length <= size) return false;
    for (size_t k = 1; k < size; ++k)
        if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) return false;
    return true;
}

// How many bytes from the front of `text` pass unchanged: none stops at a byte of 0x80 or above
// when kStopAtHigh, none at a CR when kStopAtCr.
template <bool kStopAtHigh, bool kStopAtCr>
size_t PlainRun(const char* text, size_t size) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        int mask = 0;
        if constexpr (kStopAtHigh) mask |= _mm_movemask_epi8(v);
        if constexpr (kStopAtCr) mask |= _mm_movemask_epi8(_mm_cmpeq_epi8(v, cr));
        if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((kStopAtHigh && c >= 0x80) || (kStopAtCr && c == '\r')) break;
    }
    return i;
}

// On a terminal: the bytes that pass unchanged are printable ASCII, tab and LF.
size_t TerminalPlainRun(const char* text, size_t size) {
    size_t i = 0;
    for (; i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!((c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n')) break;
    }
    return i;
}

// A code of two bytes (neither a one-byte code nor none).
bool IsTwoByteCode(uint16_t code) { return code >= 0x100 && code != gbk_detail::kNoCode; }

// The private-use characters that stand for control bytes of the file (see Gbk.h).
bool IsControlPlaceholder(char32_t cp) {
    return (cp >= kRawByteBase && cp < kRawByteBase + 0x20) || cp == kRawByteBase + 0x7F;
}

}  // namespace

TextOutput::TextOutput(OutputOptions options, int fd, size_t blockSize, size_t firstBlockSize)
    : options_(options),
      fd_(fd),
      blockSize_(std::max<size_t>(blockSize, 1)),
      limit_(std::clamp<size_t>(firstBlockSize, 1, blockSize_)),
      block_(new char[blockSize_]) {}

TextOutput::~TextOutput() = default;

void TextOutput::Write(std::string_view text) {
    if (heldSize_ > 0) {
        // Complete the held-back tail with the first bytes of this piece (four are always enough
        // to finish a CR LF or a character) and convert it.
        char joined[sizeof held_ + 4];
        std::memcpy(joined, held_, heldSize_);
        const size_t borrowed = std::min<size_t>(text.size(), 4);
        std::memcpy(joined + heldSize_, text.data(), borrowed);
        const size_t total = heldSize_ + borrowed;
        const size_t taken = Convert(joined, total, false);
        if (taken < heldSize_) {
            // Still unfinished: this piece was too short to complete it.
            heldSize_ = total - taken;
            std::memmove(held_, joined + taken, heldSize_);
            return;
        }
        text.remove_prefix(taken - heldSize_);
        heldSize_ = 0;
    }
    if (!options_.gbk && options_.crlf && !options_.terminal) {
        // Nothing to convert: top up a started block (it goes out once it is full and more
        // follows), then whole blocks go out without a copy.
        if (used_ > 0) {
            const size_t fill = std::min(text.size(), limit_ - used_);
            Put(text.data(), fill);
            text.remove_prefix(fill);
            if (!text.empty()) FlushBlock();
        }
        if (text.size() >= limit_) {
            const size_t whole = text.size() - text.size() % limit_;
            WriteAll(text.data(), whole);
            text.remove_prefix(whole);
        }
        Put(text.data(), text.size());
        return;
    }
    const size_t taken = Convert(text.data(), text.size(), false);
    heldSize_ = text.size() - taken;
    std::memcpy(held_, text.data() + taken, heldSize_);
}

void TextOutput::Line(std::string_view text) {
    Write(text);
    Write("\r\n");
}

bool TextOutput::Finish() {
    if (heldSize_ > 0) {
        Convert(held_, heldSize_, true);
        heldSize_ = 0;
    }
    FlushBlock();
    return true;
}

size_t TextOutput::Convert(const char* text, size_t size, bool final) {
    const bool lf = !options_.crlf;
    if (options_.terminal) {
        if (options_.gbk) return lf ? ConvertAs<true, true, true>(text, size, final) : ConvertAs<false, true, true>(text, size, final);
        return lf ? ConvertAs<true, false, true>(text, size, final) : ConvertAs<false, false, true>(text, size, final);
    }
    if (options_.gbk) return lf ? ConvertAs<true, true, false>(text, size, final) : ConvertAs<false, true, false>(text, size, final);
    return lf ? ConvertAs<true, false, false>(text, size, final) : ConvertAs<false, false, false>(text, size, final);
}

template <bool kLf, bool kGbk, bool kTerminal>
size_t TextOutput::ConvertAs(const char* text, size_t size, bool final) {
    // A CR decides with the byte after it when it may be half of a line end that changes form
    // (LF output) or half of a line end that a terminal must tell from a lone CR.
    constexpr bool kCrLooksAhead = kLf || kTerminal;
    // Characters above ASCII are looked at when they change encoding or may be escapes.
    constexpr bool kDecode = kGbk || kTerminal;
    size_t i = 0;
    while (i < size) {
        if constexpr (!kTerminal && (kLf || kGbk)) {
            i += ConvertFast<kLf, kGbk>(text + i, size - i);
            if (i == size) break;
        }
        // One step at a time: a run that passes unchanged, or one line end or character.
        const size_t run = kTerminal ? TerminalPlainRun(text + i, size - i)
                                     : PlainRun<kDecode, kCrLooksAhead>(text + i, size - i);
        if (run > 0) {
            Put(text + i, run);
            i += run;
            continue;
        }
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\r') {
            if (i + 1 == size && !final) return i;  // the next piece says whether a LF follows
            if (i + 1 < size && text[i + 1] == '\n') {
                if (kLf) PutByte('\n');
                else Put("\r\n", 2);
                i += 2;
            } else {
                if (kTerminal) PutEscape(b);
                else PutByte('\r');
                ++i;
            }
            continue;
        }
        if (b < 0x80) {
            // Only a terminal stops here: a control byte or DEL that is not part of the text's
            // own layout.
            PutEscape(b);
            ++i;
            continue;
        }
        if (!final && IsUnfinishedCharacter(text + i, size - i)) return i;
        char32_t cp = 0;
        const size_t length = DecodeUtf8(text + i, size - i, cp);
        if (length == 0) {
            // Not UTF-8: the byte as it is, or its escape on a terminal.
            if (kTerminal) PutEscape(b);
            else PutByte(static_cast<char>(b));
            ++i;
            continue;
        }
        if (kTerminal) {
            // An overlong form (which the texts never hold) may hide a control from a careless
            // decoder: its bytes are escaped one by one.
            if (cp == 0xFFFD && std::string_view(text + i, length) != "\xEF\xBF\xBD") {
                for (size_t k = 0; k < length; ++k) PutEscape(static_cast<unsigned char>(text[i + k]));
                i += length;
                continue;
            }
            if (IsControlPlaceholder(cp)) {
                PutEscape(static_cast<unsigned>(cp - kRawByteBase));
                i += length;
                continue;
            }
            // C1 controls; in GBK, the file's bytes in the C1 range stand alone too.
            const bool c1 = cp >= 0x80 && cp < 0xA0;
            const bool c1Byte = kGbk && cp >= kRawByteBase + 0x80 && cp < kRawByteBase + 0xA0;
            if (c1 || c1Byte) {
                PutEscape(static_cast<unsigned>(c1 ? cp : cp - kRawByteBase));
                i += length;
                continue;
            }
        }
        if (kGbk) {
            char bytes[2];
            Put(bytes, EncodeGbk(cp, bytes));
        } else {
            Put(text + i, length);
        }
        i += length;
    }
    return size;
}

template <bool kLf, bool kGbk>
size_t TextOutput::ConvertFast(const char* text, size_t size) {
    // Thirty-two bytes at a time are copied as they are, then the output moves on by as many as
    // pass unchanged. Works while 32 bytes are left on both sides; stops before anything it
    // does not handle (a CR or a character at the end of the text, a character that is not
    // three bytes long or has no two-byte code), which the step-by-step conversion then takes.
    const char* p = text;
    const char* const end = text + size;
    const size_t space = Room();
    char* out = block_.get() + used_;
    char* const outEnd = out + space;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    // The bytes in `v` that stop the copy, as a mask of 16 bits.
    auto stops = [&](__m128i v) {
        int mask = 0;
        if constexpr (kGbk) mask |= _mm_movemask_epi8(v);
        if constexpr (kLf) mask |= _mm_movemask_epi8(_mm_cmpeq_epi8(v, cr));
        return static_cast<unsigned>(mask);
    };
    while (end - p >= 32 && outEnd - out >= 32) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), v1);
        const unsigned mask = stops(v0) | stops(v1) << 16;
        if (mask == 0) {
            p += 32;
            out += 32;
            continue;
        }
        const auto plain = static_cast<size_t>(__builtin_ctz(mask));
        p += plain;
        out += plain;
        if (kLf && *p == '\r') {
            if (end - p < 2) break;
            if (p[1] == '\n') {
                *out++ = '\n';
                p += 2;
            } else {
                *out++ = '\r';
                ++p;
            }
            continue;
        }
        if constexpr (kGbk) {
            // A run of three-byte characters (the report's Chinese and full-width punctuation),
            // each read as one little-endian word: lead 1110xxxx, two bytes 10xxxxxx.
            size_t room = std::min(static_cast<size_t>(end - p - 1) / 3, static_cast<size_t>(outEnd - out) / 2);
            for (; room > 0; --room) {
                uint32_t w;
                std::memcpy(&w, p, sizeof w);
                if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
                if ((w & 0xC0C0F0u) != 0x8080E0u) break;
                const uint32_t cp = (w & 0x0Fu) << 12 | (w & 0x3F00u) >> 2 | (w & 0x3F0000u) >> 16;
                const uint16_t code = gbk_detail::kEncodeTable[cp];
                // Overlong forms and characters without a two-byte code take the careful way.
                if (cp < 0x800 || !IsTwoByteCode(code)) break;
                out[0] = static_cast<char>(code >> 8);
                out[1] = static_cast<char>(code & 0xFF);
                out += 2;
                p += 3;
            }
            if (static_cast<unsigned char>(*p) >= 0x80) break;
        }
    }
#endif
    used_ = static_cast<size_t>(out - block_.get());
    return static_cast<size_t>(p - text);
}

size_t TextOutput::Room() {
    if (used_ == limit_) FlushBlock();
    return limit_ - used_;
}

void TextOutput::Put(const char* bytes, size_t size) {
    while (size > 0) {
        const size_t n = std::min(size, Room());
        std::memcpy(block_.get() + used_, bytes, n);
        used_ += n;
        bytes += n;
        size -= n;
    }
}

void TextOutput::PutByte(char byte) {
    Room();
    block_[used_++] = byte;
}

void TextOutput::PutEscape(unsigned value) {
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02x", value & 0xFF);
    Put(escape, 4);
}

void TextOutput::FlushBlock() {
    if (used_ == 0) return;
    const size_t n = used_;
    used_ = 0;
    limit_ = std::min(limit_ * 2, blockSize_);
    WriteAll(block_.get(), n);
}

void TextOutput::WriteAll(const char* bytes, size_t size) {
    if (!started_) {
        // Whatever went to stdout through the C library comes first.
        std::fflush(stdout);
        started_ = true;
    }
    while (size > 0) {
        const ssize_t n = ::write(fd_, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EPIPE) throw OutputClosed();
            throw OutputFailed(std::strerror(errno));
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace vantle::cli

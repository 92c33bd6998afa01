/*
 * Wraps OpenSSL's EVP message digests and counts byte values. A Digest is made for one algorithm,
 * fed through Update any number of times and finished once through FinishBytes or FinishHex, which
 * turns the raw bytes into text with ToHex. Its Context owns the EVP context and frees it with the
 * Digest. ByteCounts tallies how often each byte value occurs, over any number of buffers or other
 * tallies, and derives the total and the Shannon entropy from the tally.
 */
#include "core/signature/Digest.h"

#include <cmath>
#include <stdexcept>

#include <openssl/evp.h>

namespace vantle {

// Held through a unique_ptr, so the defaulted move operations hand the context over and only the
// last owner frees it; EVP_MD_CTX_free does nothing with a null context.
struct Digest::Context {
    EVP_MD_CTX* ctx = nullptr;
    ~Context() { EVP_MD_CTX_free(ctx); }
};

namespace {

const EVP_MD* Algorithm(DigestKind kind) {
    switch (kind) {
    case DigestKind::Md5: return EVP_md5();
    case DigestKind::Sha1: return EVP_sha1();
    case DigestKind::Sha256: return EVP_sha256();
    case DigestKind::Sha384: return EVP_sha384();
    case DigestKind::Sha512: return EVP_sha512();
    }
    // Reached only for a value outside the five listed kinds, which then falls back to SHA-256.
    return EVP_sha256();
}

}  // namespace

Digest::Digest(DigestKind kind) : context_(std::make_unique<Context>()) {
    context_->ctx = EVP_MD_CTX_new();
    // Either failure throws; context_ is already built by then, so its destructor frees any
    // context that was made.
    if (context_->ctx == nullptr || EVP_DigestInit_ex(context_->ctx, Algorithm(kind), nullptr) != 1)
        throw std::runtime_error("digest unavailable");
}

Digest::Digest(Digest&&) noexcept = default;
Digest& Digest::operator=(Digest&&) noexcept = default;
Digest::~Digest() = default;

void Digest::Update(const void* data, size_t size) {
    // Empty updates are skipped, so Hex(kind, {}) never hands OpenSSL the null data pointer of an
    // empty view.
    if (size != 0) EVP_DigestUpdate(context_->ctx, data, size);
}

std::string Digest::FinishBytes() {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // length receives the digest's size, 16 for MD5 and 32 for SHA-256; the context is finalised
    // here, so each Digest is finished once.
    EVP_DigestFinal_ex(context_->ctx, value, &length);
    return std::string(reinterpret_cast<const char*>(value), length);
}

std::string Digest::FinishHex() { return ToHex(FinishBytes()); }

std::string Digest::Hex(DigestKind kind, std::string_view bytes) {
    Digest d(kind);
    d.Update(bytes.data(), bytes.size());
    return d.FinishHex();
}

std::string ToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        // High nibble first: the byte 0xA7 becomes "a" then "7".
        text += kDigits[c >> 4];
        text += kDigits[c & 15];
    }
    return text;
}

void ByteCounts::Add(const uint8_t* data, size_t size) {
    // Four tables side by side, so that runs of one byte value do not wait on one counter.
    uint32_t part[4][256] = {};
    while (size != 0) {
        // A piece short enough that no 32-bit counter can overflow.
        size_t piece = size < (size_t{1} << 30) ? size : (size_t{1} << 30);
        size_t i = 0;
        for (; i + 4 <= piece; i += 4) {
            ++part[0][data[i]];
            ++part[1][data[i + 1]];
            ++part[2][data[i + 2]];
            ++part[3][data[i + 3]];
        }
        // The last size % 4 bytes of the piece go to the first table.
        for (; i < piece; ++i) ++part[0][data[i]];
        for (size_t v = 0; v < 256; ++v) {
            counts[v] += uint64_t{part[0][v]} + part[1][v] + part[2][v] + part[3][v];
            // Tables are cleared after each piece so the next piece starts its 32-bit counters
            // from zero.
            part[0][v] = part[1][v] = part[2][v] = part[3][v] = 0;
        }
        data += piece;
        size -= piece;
    }
}

void ByteCounts::Add(const ByteCounts& other) {
    for (size_t v = 0; v < 256; ++v) counts[v] += other.counts[v];
}

uint64_t ByteCounts::Total() const {
    uint64_t total = 0;
    for (uint64_t c : counts) total += c;
    return total;
}

double ByteCounts::Entropy() const {
    const uint64_t total = Total();
    // Returning early avoids dividing by a zero total.
    if (total == 0) return 0.0;
    double entropy = 0.0;
    for (uint64_t c : counts) {
        if (c == 0) continue;
        double p = static_cast<double>(c) / static_cast<double>(total);
        // Each value adds -p*log2(p): two byte values at half the bytes each give 1 bit, and all
        // 256 equally often give 8.
        entropy -= p * std::log2(p);
    }
    return entropy;
}

}  // namespace vantle

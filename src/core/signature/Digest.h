#pragma once
// Message digests (OpenSSL's EVP) and the byte statistics the fingerprint window shows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vantle {

enum class DigestKind { Md5, Sha1, Sha256, Sha384, Sha512 };

// One running digest. Cheap to move; Update any number of times, then Finish once.
class Digest {
public:
    explicit Digest(DigestKind kind);
    Digest(Digest&&) noexcept;
    Digest& operator=(Digest&&) noexcept;
    ~Digest();

    void Update(const void* data, size_t size);
    // The digest as lower-case hexadecimal.
    std::string FinishHex();
    // The digest's bytes.
    std::string FinishBytes();

    static std::string Hex(DigestKind kind, std::string_view bytes);

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// Lower-case hexadecimal of `bytes`.
std::string ToHex(std::string_view bytes);

// How often each byte value occurs.
struct ByteCounts {
    std::array<uint64_t, 256> counts{};

    void Add(const uint8_t* data, size_t size);
    void Add(const ByteCounts& other);
    uint64_t Total() const;
    // Shannon entropy in bits per byte, 0 for no bytes.
    double Entropy() const;
};

}  // namespace vantle

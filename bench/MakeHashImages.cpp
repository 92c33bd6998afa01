// Writes the images the fingerprint and signature timings run on (hyperfine, beside sha256sum):
//
//   vantle_make_hash_images DIR
//
// DIR/hash-512m.exe   a PE32 of 512 MiB: one section of pseudo-random bytes and an overlay
// DIR/hash-20m.exe    the same shape in 20 MB, to be signed with osslsigncode for `signature`

#include <cstdio>
#include <string>

#include "support/FingerprintImage.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 64;
    }
    const std::string dir = argv[1];
    bool ok = true;
    for (auto [name, size] : {std::pair<const char*, uint64_t>{"hash-512m.exe", 512ull << 20},
                              std::pair<const char*, uint64_t>{"hash-20m.exe", 20'000'000}}) {
        const std::string path = dir + "/" + name;
        if (vantle::test::WriteHashImage(path, size)) {
            std::printf("%s\n", path.c_str());
        } else {
            std::perror(path.c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}

#pragma once
// Writes an image made for a benchmark to a file and prints its path, for the programs that
// write the images the README's hyperfine commands time.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vantle::bench {

inline bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (ok) std::printf("%s\n", path.c_str());
    return ok;
}

}  // namespace vantle::bench

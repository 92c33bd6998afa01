// Writes the images of the exception directory and .NET benchmarks into a folder, for timing the
// command-line tool end to end beside llvm-readobj and monodis:
//
//   vantle_make_directory_images DIR
//
// DIR/functions-200k.exe   an x64 image whose exception directory lists 200,000 functions
// DIR/types-100k.dll       a .NET library of 100,000 types

#include <cstdio>
#include <string>
#include <vector>

#include "support/ClrImage.h"
#include "support/ExceptionImage.h"

namespace {

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 64;
    }
    const std::string dir = argv[1];
    bool ok = Write(dir + "/functions-200k.exe", vantle::test::ManyFunctionsImage(200000).Bytes());
    ok = Write(dir + "/types-100k.dll", vantle::test::ManyTypesAssembly(100000).Bytes()) && ok;
    return ok ? 0 : 1;
}

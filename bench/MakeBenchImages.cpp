// Writes the images the command-line measurements of the README and the notes run on:
//   vantle_make_bench_images DIR
// DIR/sections-65535.exe  a PE32 with 65535 sections (2.5 MiB, a report of about 82 MB)
// DIR/typical-12k.dll     a typical PE32+ DLL of 12 KiB with six sections

#include <cstdio>
#include <exception>
#include <string>

#include "BenchImages.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: vantle_make_bench_images DIR\n", stderr);
        return 64;
    }
    try {
        const std::string dir = argv[1];
        vantle::bench::WriteManySections32(dir + "/sections-65535.exe", 65535);
        vantle::bench::WriteTypicalDll(dir + "/typical-12k.dll");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantle_make_bench_images: %s\n", e.what());
        return 1;
    }
    return 0;
}

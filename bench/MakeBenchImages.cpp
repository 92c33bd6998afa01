// Writes the images the command-line measurements of the README and the notes run on:
//   vantle_make_bench_images DIR [--dlls N]
// DIR/sections-65535.exe  a PE32 with 65535 sections (2.5 MiB, a report of about 82 MB)
// DIR/typical-12k.dll     a typical PE32+ DLL of 12 KiB with six sections
// DIR/dlls/dll-NNNNN.dll  with --dlls: N such DLLs, the folder `scan` is measured on

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <sys/stat.h>

#include "BenchImages.h"

int main(int argc, char** argv) {
    long dlls = 0;
    if (argc == 4 && std::string(argv[2]) == "--dlls") dlls = std::strtol(argv[3], nullptr, 10);
    if ((argc != 2 && argc != 4) || dlls < 0 || dlls > 1000000) {
        std::fputs("usage: vantle_make_bench_images DIR [--dlls N]\n", stderr);
        return 64;
    }
    try {
        const std::string dir = argv[1];
        vantle::bench::WriteManySections32(dir + "/sections-65535.exe", 65535);
        vantle::bench::WriteTypicalDll(dir + "/typical-12k.dll");
        if (dlls > 0) {
            ::mkdir((dir + "/dlls").c_str(), 0755);
            for (long i = 0; i < dlls; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "/dlls/dll-%05ld.dll", i);
                vantle::bench::WriteTypicalDll(dir + name);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantle_make_bench_images: %s\n", e.what());
        return 1;
    }
    return 0;
}

// Writes the images of the relocation benchmarks into a folder, for timing the command-line tool
// end to end beside llvm-readobj (hyperfine):
//
//   vantle_make_loader_images DIR
//
// DIR/relocations-1m.exe            a PE32 whose 500 relocation blocks hold 1,000,000 entries
// DIR/relocations-1m-one-block.exe  the same million in one block

#include <cstdio>
#include <string>
#include <vector>

#include "WriteBytes.h"
#include "support/LoaderImage.h"

using vantle::bench::WriteBytes;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 64;
    }
    const std::string dir = argv[1];
    using vantle::test::ManyRelocationsImage;
    bool ok = WriteBytes(dir + "/relocations-1m.exe", ManyRelocationsImage(500, 2000).Bytes());
    ok = WriteBytes(dir + "/relocations-1m-one-block.exe", ManyRelocationsImage(1, 1000000).Bytes()) && ok;
    return ok ? 0 : 1;
}

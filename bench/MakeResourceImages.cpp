// Writes the images of the resource benchmarks into a folder, for timing the command-line tool
// end to end beside wrestool and objdump:
//
//   vantle_make_resource_images DIR
//
// DIR/resources-10k.dll   a PE32 DLL of 10,000 resources (string tables in two languages,
//                         named data, version information, a manifest, an icon group)
// DIR/resources-50k.dll   the same with 50,000

#include <cstdio>
#include <string>
#include <vector>

#include "WriteBytes.h"
#include "support/ResourceImage.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 64;
    }
    const std::string dir = argv[1];
    bool ok = vantle::bench::WriteBytes(dir + "/resources-10k.dll", vantle::test::ManyResourcesImage(10000).Bytes());
    ok = vantle::bench::WriteBytes(dir + "/resources-50k.dll", vantle::test::ManyResourcesImage(50000).Bytes()) && ok;
    return ok ? 0 : 1;
}

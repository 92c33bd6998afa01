// Writes the images of the import-list benchmarks into a folder, for timing the command-line
// tool end to end (hyperfine, /usr/bin/time):
//
//   vantle_make_import_images DIR
//
// DIR/imports-100k.exe      a PE32 whose one descriptor imports 100,000 functions by name
// DIR/imports-1m.exe        the same with 1,000,000
// DIR/imports-100k-65535.exe  100,000 in a PE32 of 65535 sections
// DIR/exports-100k.dll      a PE32 DLL exporting 100,000 functions by name
// DIR/exports-1m.dll        the same with 1,000,000
// DIR/functions-200k.exe   an x64 image whose exception directory lists 200,000 functions
// DIR/types-100k.dll       a .NET library of 100,000 types
//
// (the last two for timing `exceptions` and `clr --types` beside llvm-readobj and monodis)

#include <cstdio>
#include <string>
#include <vector>

#include "support/ExportImage.h"
#include "WriteBytes.h"
#include "support/ClrImage.h"
#include "support/ExceptionImage.h"
#include "support/ImportImage.h"

using vantle::bench::WriteBytes;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 64;
    }
    const std::string dir = argv[1];
    using vantle::test::ManyImportsImage;
    bool ok = WriteBytes(dir + "/imports-100k.exe", ManyImportsImage(100000));
    ok = WriteBytes(dir + "/imports-1m.exe", ManyImportsImage(1000000)) && ok;
    ok = WriteBytes(dir + "/imports-100k-65535.exe", ManyImportsImage(100000, 65534)) && ok;
    ok = WriteBytes(dir + "/exports-100k.dll", vantle::test::ManyExportsImage(100000)) && ok;
    ok = WriteBytes(dir + "/exports-1m.dll", vantle::test::ManyExportsImage(1000000)) && ok;
    ok = WriteBytes(dir + "/functions-200k.exe", vantle::test::ManyFunctionsImage(200000).Bytes()) && ok;
    ok = WriteBytes(dir + "/types-100k.dll", vantle::test::ManyTypesAssembly(100000).Bytes()) && ok;
    return ok ? 0 : 1;
}

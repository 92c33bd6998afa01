// Writes the seed corpus for the fuzz targets: small well-formed and malformed images made by
// the test image builder.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/EfiStubImage.h"
#include "support/ClrImage.h"
#include "support/ExceptionImage.h"
#include "support/ExportImage.h"
#include "support/ImportImage.h"
#include "support/LoaderImage.h"
#include "support/PeBuilder.h"
#include "support/ResourceImage.h"

using vantle::test::PeBuilder;

namespace {

void Write(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

PeBuilder WithSections(PeBuilder pe) {
    pe.AddSection({".text", 0x1800, 0x1000, 0x1800, 0x400, 0x60000020}, std::string(0x40, '\x90'));
    pe.AddSection({".data", 0x2000, 0x3000, 0x200, 0x1C00, 0xC0000040}, std::string(0x10, '\x01'));
    pe.AddSection({".idata", 0x100, 0x6000, 0x200, 0x1E00, 0x40000040});
    pe.EntryPoint(0x1010);
    pe.DataDirectory(1, 0x6000, 0x28);
    pe.DataDirectory(6, 0x3000, 0x1C);
    pe.DataDirectory(11, 0x250, 0x20);
    pe.Resize(0x2000);
    return pe;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    Write(dir, "pe32-min", PeBuilder::Pe32().Bytes());
    Write(dir, "pe64-min", PeBuilder::Pe64().Bytes());
    Write(dir, "pe32-sections", WithSections(PeBuilder::Pe32()).Bytes());
    Write(dir, "pe64-sections", WithSections(PeBuilder::Pe64()).Bytes());
    Write(dir, "pe32-lfanew40", WithSections(PeBuilder::Pe32(0x40)).Bytes());
    // The 97-byte image: e_lfanew 4 is also its SectionAlignment.
    Write(dir, "pe32-tiny", PeBuilder::Pe32(0x04).SectionAlignment(4).FileAlignment(4).Truncated(97));
    Write(dir, "pe64-tiny", PeBuilder::Pe64(0x04).SectionAlignment(4).FileAlignment(4).Truncated(0x80));
    Write(dir, "pe32-lfanew40-nostub", PeBuilder::Pe32(0x40).Bytes());
    {
        // A stub without '$', names with GBK bytes and no terminating zero.
        PeBuilder pe = WithSections(PeBuilder::Pe32(0xC0));
        pe.SetBytes(0x40, std::string(0x80, 'A'));
        pe.SetSectionHeader(0, {"\xD6\xD0\xCE\xC4.ab\xB0", 0x1800, 0x1000, 0x1800, 0x400, 0xE0000020});
        Write(dir, "pe32-names", pe.Bytes());
    }
    {
        // Many small sections in ascending order.
        PeBuilder pe = PeBuilder::Pe32();
        for (uint32_t i = 0; i < 96; ++i) {
            std::string name = ".s" + std::to_string(i);
            pe.AddSection({name, 0x10, 0x1000 + 0x1000 * i, 0x10, 0x1000 + 0x10 * i, 0x40000040});
        }
        pe.EntryPoint(0x3000).Resize(0x1600);
        Write(dir, "pe32-many", pe.Bytes());
    }
    Write(dir, "pe32-opt0", WithSections(PeBuilder::Pe32()).SizeOfOptionalHeader(0).Bytes());
    Write(dir, "pe64-optffff", WithSections(PeBuilder::Pe64()).SizeOfOptionalHeader(0xFFFF).Bytes());
    Write(dir, "pe32-far-data",
          WithSections(PeBuilder::Pe32()).SetSectionHeader(2, {".far", 0x100, 0x7000, 0x1000, 0x10000, 0}).Bytes());
    Write(dir, "pe64-machine32", WithSections(PeBuilder::Pe64()).Machine(0x014C).Bytes());
    Write(dir, "pe32-unordered",
          WithSections(PeBuilder::Pe32()).SetSectionHeader(1, {".bad", 0x10, 0x800, 0x10, 0x2000, 0}).Bytes());
    Write(dir, "pe32-zero-align", WithSections(PeBuilder::Pe32()).FileAlignment(0).SectionAlignment(0).Bytes());
    Write(dir, "pe32-cut", WithSections(PeBuilder::Pe32()).Truncated(0x1A0));
    for (bool is64 : {false, true}) {
        // Imports by name and ordinal, a DLL without a lookup table, a bound address table, and a
        // bound import table with a forwarder.
        PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
        pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020});
        std::vector<vantle::test::ImportedDll> dlls = {
            {"KERNEL32.dll", {{"GetProcAddress", 0x1A2}, {"", 0, 0x10}}, 0xFFFFFFFF},
            {"USER32.dll", {{"MessageBoxA", 0x1BD}}},
        };
        dlls[0].boundAddresses = {0x7C801D7B, 0x7C80AE40};
        dlls[1].withOriginalFirstThunk = false;
        vantle::test::AddImportSection(pe, dlls, 0x2000, 0x600);
        vantle::test::AddBoundImports(pe, {{"KERNEL32.dll", 0x48025287, {{"NTDLL.DLL", 0x4802A12C}}}, {"USER32.dll", 1, {}}},
                                      0x300);
        Write(dir, is64 ? "pe64-imports" : "pe32-imports", pe.Bytes());
    }
    {
        // Function tables: x64 with a prolog, a handler and a chain; ARM64 packed and unpacked.
        using vantle::test::Words;
        const std::string x64 = std::string("\x19\x04\x02\x50\x04\x42\x01\x50", 8) + Words({0x1010}) +
                                std::string("\x21\x00\x00\x00", 4) + Words({0x1000, 0x1020, 0x2000});
        Write(dir, "pe64-exceptions",
              vantle::test::ExceptionImage(0x8664, {{0x1000, 0x1020, 0x2000}, {0x1020, 0x1040, 0x200C}}, x64).Bytes());
        const std::string arm = Words({0x40u | 1u << 20 | 1u << 22 | 1u << 27, 0x10u | 2u << 22, 0xE4E3E181, 0x1234});
        Write(dir, "arm64-exceptions",
              vantle::test::ExceptionImage(0xAA64, {{0x1000, 0x02F22081}, {0x1100, 0x2000}}, arm).Bytes());
    }
    {
        // A .NET image: one type, one reference, the strings and GUID heaps.
        using namespace vantle::test;
        std::vector<uint32_t> at;
        const std::string strings = StringHeap({"<Module>", "a.dll", "mscorlib"}, at);
        const std::string tables = U16(0) + U16(at[1]) + U16(1) + U16(0) + U16(0) + U32(0) + U16(at[0]) + U16(0) +
                                   U16(0) + U16(1) + U16(1) + U16(4) + U16(0) + U16(0) + U16(0) + U32(0) + U16(0) +
                                   U16(at[2]) + U16(0) + U16(0);
        const std::string metadata = MetadataRoot(
            "v4.0.30319", {{"#~", TablesStream(0, {{0x00, 1}, {0x02, 1}, {0x23, 1}}, tables)},
                           {"#Strings", strings},
                           {"#GUID", std::string(16, '\x11')},
                           {"#Blob", std::string(4, '\0')}});
        Write(dir, "pe32-clr", ClrImage(metadata).Bytes());
    }
    for (bool is64 : {false, true}) {
        // Exports of every kind (two names for one entry, none, forwarded, beyond the table) and
        // delay-load imports in both forms.
        Write(dir, is64 ? "pe64-exports" : "pe32-exports", vantle::test::SampleExportImage(is64).Bytes());
        Write(dir, is64 ? "pe64-delay-imports" : "pe32-delay-imports", vantle::test::SampleDelayImage(is64).Bytes());
        // Relocations, TLS callbacks and a load configuration with its tables.
        Write(dir, is64 ? "pe64-loader" : "pe32-loader", vantle::test::LoaderSample(is64).Bytes());
    }
    // Every kind of resource, named and numbered, in two languages.
    Write(dir, "pe32-resources", vantle::test::SampleResourceImage().Bytes());
    // The EFI stub's shape: six data directory entries, the section table where the others would
    // stand; and an export directory and a TLS directory of Size 0, which the loader reads all the
    // same.
    Write(dir, "pe64-efi-stub", vantle::bench::EfiStubImage(0x200));
    {
        PeBuilder pe = vantle::test::SampleExportImage(false);
        pe.DataDirectory(0, 0x2000, 0);
        Write(dir, "pe32-exports-size0", pe.Bytes());
        PeBuilder tls = vantle::test::LoaderSample(true);
        tls.DataDirectory(9, 0x1100, 0);
        Write(dir, "pe64-tls-size0", tls.Bytes());
    }
    return 0;
}

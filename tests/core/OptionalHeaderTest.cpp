/*
 * Checks that the optional-header readers take each field from its offset in a PE image built by
 * PeBuilder, in both the PE32 and PE32+ layouts. Each test writes chosen values at offsets counted
 * from the NT signature, reads the header back and compares it field by field. Fields the test
 * does not write come back with the values PeBuilder gives them. A file that ends early yields
 * zeros for the missing bytes and is never read past its end.
 */
#include <gtest/gtest.h>

#include "core/image/OptionalHeader.h"
#include "support/PeBuilder.h"

namespace vantle {
namespace {

using test::PeBuilder;

TEST(OptionalHeaderTest, Pe32FieldsAreAssembledAtTheirOffsets) {
    PeBuilder pe = PeBuilder::Pe32(0xE8);
    // Nt32 offsets count from the NT signature: 0x30 is the 0x18 bytes of signature and file
    // header plus BaseOfData's 0x18 inside the optional header.
    pe.Nt32(0x30, 0x00003000)  // BaseOfData
        .Nt32(0x60, 0x00100000)  // SizeOfStackReserve
        .Nt32(0x6C, 0x00001000)  // SizeOfHeapCommit
        .Subsystem(3)
        .DataDirectory(0, 0x11111111, 0x22222222)
        .DataDirectory(1, 0x2000, 0x3C)
        .DataDirectory(15, 0xAABBCCDD, 0x01020304);
    // MajorLinkerVersion, ImageBase, the alignments and SizeOfHeaders are not written here, so
    // they show PeBuilder's defaults.
    OptionalHeader32 h = ReadOptionalHeader32(pe.File());
    EXPECT_EQ(h.Magic(), 0x010B);
    EXPECT_EQ(h.MajorLinkerVersion(), 14);
    EXPECT_EQ(h.BaseOfData(), 0x3000u);
    EXPECT_EQ(h.ImageBase(), 0x00400000u);
    EXPECT_EQ(h.SectionAlignment(), 0x1000u);
    EXPECT_EQ(h.FileAlignment(), 0x200u);
    EXPECT_EQ(h.SizeOfHeaders(), 0x400u);
    EXPECT_EQ(h.Subsystem(), 3);
    EXPECT_EQ(h.SizeOfStackReserve(), 0x00100000u);
    EXPECT_EQ(h.SizeOfHeapCommit(), 0x1000u);
    EXPECT_EQ(h.NumberOfRvaAndSizes(), 16u);
    EXPECT_EQ(h.DataDirectory(0), (DataDirectoryEntry{0x11111111, 0x22222222}));
    EXPECT_EQ(h.DataDirectory(kImportDirectory), (DataDirectoryEntry{0x2000, 0x3C}));
    EXPECT_EQ(h.DataDirectory(15), (DataDirectoryEntry{0xAABBCCDD, 0x01020304}));
    // Index 16 lies past the 16 entries that NumberOfRvaAndSizes announces, and it reads as an
    // empty entry.
    EXPECT_EQ(h.DataDirectory(16), DataDirectoryEntry{});
    // The array accessor and the per-index accessor must agree.
    EXPECT_EQ(h.DataDirectories()[15], h.DataDirectory(15));
}

TEST(OptionalHeaderTest, Pe64FieldsAreAssembledAtTheirOffsets) {
    PeBuilder pe = PeBuilder::Pe64(0x80);
    // In PE32+ the fields past ImageBase shift: 0x60 is 0x18 plus SizeOfStackReserve at 0x48, and
    // 0x78 is 0x18 plus SizeOfHeapCommit at 0x60.
    pe.ImageBase(0x123456789ABCDEF0ull)
        .Nt64(0x60, 0x0000000000100000ull)  // SizeOfStackReserve
        .Nt64(0x78, 0xFFFFFFFF00000001ull)  // SizeOfHeapCommit
        .Nt32(0x80, 0x5A5A5A5A)             // LoaderFlags
        .Subsystem(10)
        .DataDirectory(kDebugDirectory, 0x3100, 0x1C)
        .DataDirectory(kBoundImportDirectory, 0x250, 0x40);
    OptionalHeader64 h = ReadOptionalHeader64(pe.File());
    EXPECT_EQ(h.Magic(), 0x020B);
    EXPECT_EQ(h.ImageBase(), 0x123456789ABCDEF0ull);
    EXPECT_EQ(h.SizeOfStackReserve(), 0x100000ull);
    // Both halves of this value are non-zero, so a 32-bit read would lose its high half.
    EXPECT_EQ(h.SizeOfHeapCommit(), 0xFFFFFFFF00000001ull);
    EXPECT_EQ(h.LoaderFlags(), 0x5A5A5A5Au);
    EXPECT_EQ(h.NumberOfRvaAndSizes(), 16u);
    EXPECT_EQ(h.Subsystem(), 10);
    EXPECT_EQ(h.DataDirectory(kDebugDirectory), (DataDirectoryEntry{0x3100, 0x1C}));
    EXPECT_EQ(h.DataDirectory(kBoundImportDirectory), (DataDirectoryEntry{0x250, 0x40}));
    // The entry is read in the layout Machine names.
    EXPECT_EQ(ReadDataDirectoryEntry(pe.File(), kDebugDirectory), (DataDirectoryEntry{0x3100, 0x1C}));
}

TEST(OptionalHeaderTest, BytesTheFileDoesNotHoldReadAsZero) {
    // The optional header starts at 0x80 + 0x18 = 0x98. SizeOfCode sits at 0x04 inside it, so only
    // its low two bytes, 0x3344, fall inside the file.
    PeBuilder pe = PeBuilder::Pe32(0x80).Nt32(0x1C, 0x11223344);  // SizeOfCode
    // The file ends in the middle of SizeOfCode, at optional-header offset 0x06.
    OptionalHeader32 h = ReadOptionalHeader32(ImageFile::FromBytes(pe.Truncated(0x80 + 0x18 + 0x06)));
    EXPECT_EQ(h.Magic(), 0x010B);
    EXPECT_EQ(h.SizeOfCode(), 0x3344u);
    EXPECT_EQ(h.ImageBase(), 0u);
    EXPECT_EQ(h.NumberOfRvaAndSizes(), 0u);
    // Nothing past the file header, or e_lfanew out of reach: all zero, no read beyond the file.
    OptionalHeader64 none = ReadOptionalHeader64(ImageFile::FromBytes(PeBuilder::Pe64().Truncated(0x90)));
    EXPECT_EQ(none.Magic(), 0);
    // An e_lfanew of 0xFFFFFFF0 puts the headers far beyond the end of the file, so the read
    // yields a zero Magic.
    OptionalHeader32 far = ReadOptionalHeader32(PeBuilder::Pe32().Set32(0x3C, 0xFFFFFFF0u).File());
    EXPECT_EQ(far.Magic(), 0);
}

}  // namespace
}  // namespace vantle

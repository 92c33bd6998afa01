/*
 * Checks the PE header readers against images that PeBuilder makes in memory. Each image is
 * altered in one field or cut short with Truncated, then opened through ImageFile::FromBytes. The
 * readers answer only from the bytes the file holds: a field cut by the end of the file keeps its
 * low bytes, and the rest reads as zero. The default builders put e_lfanew at 0x80, so the offsets
 * expected in the bitness test match those in the computed-offset test.
 */
#include <gtest/gtest.h>

#include "support/PeBuilder.h"
#include "core/image/ImageReader.h"

namespace vantle {
namespace {

using test::PeBuilder;

TEST(ImageReaderTest, SignaturesMustBeHeldInFull) {
    PeBuilder pe = PeBuilder::Pe32();
    EXPECT_TRUE(IsPeFile(pe.File()));
    // The file ends right after "PE": the signature is not held in full.
    EXPECT_FALSE(IsPeFile(ImageFile::FromBytes(pe.Truncated(pe.Lfanew() + 2))));
    // Four bytes past e_lfanew hold all of "PE\0\0", so the same image cut there passes.
    EXPECT_TRUE(IsPeFile(ImageFile::FromBytes(pe.Truncated(pe.Lfanew() + 4))));
    // e_lfanew past the end of the file.
    EXPECT_FALSE(IsPeFile(PeBuilder::Pe32().Set32(0x3C, 0x10000).File()));
    // "PE\0\1" is not the signature.
    EXPECT_FALSE(IsPeFile(PeBuilder::Pe32().Set8(0x83, 1).File()));
    // Offset 1 is the second byte of the DOS signature, and a lowercase 'z' there fails.
    EXPECT_FALSE(IsPeFile(PeBuilder::Pe32().Set8(1, 'z').File()));
    EXPECT_FALSE(IsPeFile(ImageFile::FromBytes(std::vector<uint8_t>{})));
    // An empty file and a one-byte file fail rather than being read past their end.
    EXPECT_FALSE(IsPeFile(ImageFile::FromBytes(std::vector<uint8_t>{'M'})));
}

TEST(ImageReaderTest, BitnessComesFromMachineAlone) {
    struct Case {
        uint16_t machine;
        int bitness;
    };
    // Machine values not listed as 64-bit, such as 0 and 0xFFFF, fall back to 32.
    for (Case c : {Case{0x014C, 32}, Case{0x8664, 64}, Case{0x0200, 64}, Case{0x0284, 64}, Case{0, 32},
                   Case{0x01C4, 32}, Case{0xFFFF, 32}, Case{0xAA64, 64}, Case{0xA641, 64}, Case{0xA64E, 64},
                   Case{0x5064, 64}, Case{0x6264, 64}, Case{0x5032, 32}, Case{0x6232, 32}}) {
        // The optional header's magic says the opposite: it plays no part.
        PeBuilder pe = PeBuilder::Pe32().Machine(c.machine).Nt16(0x18, c.bitness == 64 ? 0x10B : 0x20B);
        ImageFile f = pe.File();
        EXPECT_EQ(GetImageBitness(f), c.bitness) << std::hex << c.machine;
        // The data directories sit 0x78 bytes after the NT headers in PE32 and 0x88 bytes after
        // them in PE32+. With e_lfanew at 0x80 they land at 0xF8 and 0x108, following the machine
        // just as the bitness does.
        EXPECT_EQ(GetDataDirectoryOffset(f), c.bitness == 64 ? 0x108u : 0xF8u);
    }
}

TEST(ImageReaderTest, ComputedOffsets) {
    ImageFile f32 = PeBuilder::Pe32(0x80).File();
    EXPECT_EQ(GetNtHeadersOffset(f32), 0x80u);
    EXPECT_EQ(GetDataDirectoryOffset(f32), 0xF8u);
    // The section table starts 0x80 bytes after the data directories: 0xF8 + 0x80 = 0x178, and
    // 0x108 + 0x80 = 0x188 below.
    EXPECT_EQ(GetSectionTableOffset(f32), 0x178u);
    ImageFile f64 = PeBuilder::Pe64(0x80).File();
    EXPECT_EQ(GetDataDirectoryOffset(f64), 0x108u);
    EXPECT_EQ(GetSectionTableOffset(f64), 0x188u);
}

TEST(ImageReaderTest, ImageBaseIsTheLow32BitsOfA64BitBase) {
    // 0x0000000140001000 keeps only 0x40001000, and the high 0x1 is dropped.
    EXPECT_EQ(GetImageBase(PeBuilder::Pe64().ImageBase(0x0000000140001000ull).File()), 0x40001000u);
    EXPECT_EQ(GetImageBase(PeBuilder::Pe32().ImageBase(0x00400000).File()), 0x00400000u);
}

TEST(ImageReaderTest, ReadableOptionalHeaderSize) {
    PeBuilder pe = PeBuilder::Pe32(0x80);
    pe.Resize(0x1000);
    // A whole optional header reads 0xE0 bytes in PE32 and 0xF0 bytes in PE32+.
    EXPECT_EQ(GetReadableOptionalHeaderSize(pe.File()), 0xE0);
    // The optional header starts at 0x80 + 4 + 20 = 0x98, so a file cut at 0x100 holds 0x100 −
    // 0x98 = 0x68 bytes of it.
    EXPECT_EQ(GetReadableOptionalHeaderSize(ImageFile::FromBytes(pe.Truncated(0x100))), 0x68);
    // Ends inside the file header: nothing of the optional header is held.
    EXPECT_EQ(GetReadableOptionalHeaderSize(ImageFile::FromBytes(pe.Truncated(0x90))), 0);
    // Cut exactly where the optional header would begin, the file holds none of it.
    EXPECT_EQ(GetReadableOptionalHeaderSize(ImageFile::FromBytes(pe.Truncated(0x98))), 0);
    PeBuilder pe64 = PeBuilder::Pe64(0x80);
    pe64.Resize(0x1000);
    EXPECT_EQ(GetReadableOptionalHeaderSize(pe64.File()), 0xF0);
}

TEST(ImageReaderTest, FieldsCutByTheEndOfTheFileKeepTheirLowBytes) {
    PeBuilder pe = PeBuilder::Pe32().EntryPoint(0x11223344);
    // The entry point lies at 0x98 + 0x10 = 0x80 + 0x28, so two more bytes keep only 0x44 and 0x33
    // of the little-endian value.
    ImageFile cut = ImageFile::FromBytes(pe.Truncated(0x80 + 0x28 + 2));
    EXPECT_EQ(GetEntryPointRva(cut), 0x3344u);
    // FileAlignment lies wholly past the end of the file and reads 0.
    EXPECT_EQ(GetFileAlignment(cut), 0u);
    // The last byte offset is the size − 1, and it is −1 for an empty file.
    EXPECT_EQ(GetLastByteOffset(cut), 0x80 + 0x28 + 1);
    EXPECT_EQ(GetLastByteOffset(ImageFile::FromBytes(std::vector<uint8_t>{})), -1);
    // Offsets of 0x80000000 and more cannot be sought.
    EXPECT_EQ(GetNumberOfSections(PeBuilder::Pe32().Set32(0x3C, 0x80000000u).File()), 0);
}

TEST(ImageReaderTest, AlignUp) {
    ImageFile f = PeBuilder::Pe32().SectionAlignment(0x1000).FileAlignment(0x200).File();
    // True aligns to the section alignment 0x1000 and false to the file alignment 0x200: 0x1234
    // rounds up to 0x2000, and 0x201 rounds up to 0x400.
    EXPECT_EQ(AlignUp(0x1234, true, f), 0x2000u);
    EXPECT_EQ(AlignUp(0x2000, true, f), 0x2000u);
    EXPECT_EQ(AlignUp(0, true, f), 0u);
    EXPECT_EQ(AlignUp(0x201, false, f), 0x400u);
    EXPECT_EQ(AlignUp(0xFFFFF001u, true, f), 0u);  // wraps modulo 2^32
    ImageFile zero = PeBuilder::Pe32().SectionAlignment(0).FileAlignment(0).File();
    // An alignment of zero leaves the value unchanged, and AlignDownTo does the same below.
    EXPECT_EQ(AlignUp(0x1234, true, zero), 0x1234u);
    EXPECT_EQ(AlignUp(0x1234, false, zero), 0x1234u);
    EXPECT_EQ(AlignDownTo(0x401, 0x200), 0x400u);
    EXPECT_EQ(AlignDownTo(0x401, 0), 0x401u);
}

}  // namespace
}  // namespace vantle

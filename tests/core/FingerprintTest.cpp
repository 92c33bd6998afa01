#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/image/TextFormat.h"
#include "core/report/StructureReport.h"
#include "core/signature/Digest.h"
#include "core/signature/FingerprintRows.h"
#include "support/FingerprintImage.h"
#include "support/ImportImage.h"
#include "support/PeBuilder.h"

namespace vantle {
namespace {

using test::AddImportSection;
using test::AddRichHeader;
using test::ImportedDll;
using test::PeBuilder;
using test::RichTool;
using test::TempFile;

std::string Noise(size_t size, uint32_t seed, int spread = 256) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() % static_cast<unsigned>(spread));
    return bytes;
}

Fingerprint FingerprintOf(const std::vector<uint8_t>& bytes) {
    ImageFile file = ImageFile::FromBytes(bytes);
    SectionList sections;
    CollectSectionList(&file, sections);
    return MakeFingerprint(file, sections);
}

// The system's checksum written out plainly: the one's-complement sum of the 16-bit words of
// the file as it is, without the two words of the CheckSum field (at an even offset), plus the
// file's size.
uint32_t PlainChecksum(const std::vector<uint8_t>& bytes, uint64_t field) {
    uint32_t sum = 0;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        if (i == field || i == field + 2) continue;
        uint32_t word = bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0);
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<uint32_t>(sum + bytes.size());
}

// Imports that exercise the import hash: ordinals from the DLLs with known ordinal names and
// from others, mixed-case names, and extensions that are dropped or kept.
std::vector<ImportedDll> HashedImports() {
    return {
        {"KERNEL32.dll", {{"GetProcAddress", 1}, {"ExitProcess", 2}}},
        {"WS2_32.dll", {{"", 0, 1}, {"", 0, 115}, {"", 0, 999}}},
        {"OleAut32.DLL", {{"", 0, 2}, {"SysFreeString", 6}}},
        {"wsock32.dll", {{"", 0, 3}}},
        {"MSVCRT.dll", {{"", 0, 7}, {"_CxxThrowException", 9}}},
        {"comctl32.OCX", {{"InitCommonControls", 3}}},
        {"Driver.SYS", {{"IoCreateDevice", 4}}},
        {"legacy.drv", {{"Enable", 5}}},
        {"user32", {{"MessageBoxW", 6}}},
    };
}

PeBuilder Sample(bool is64, uint32_t lfanew = 0x100) {
    PeBuilder pe = is64 ? PeBuilder::Pe64(lfanew) : PeBuilder::Pe32(lfanew);
    if (!is64) AddRichHeader(pe, {{0x0104, 30729, 12}, {0x0102, 0x7809, 1}, {0x0001, 0, 0xFFFFFFFF}});
    pe.AddSection({".text", 0x1000, 0x1000, 0x800, 0x400, 0x60000020}, Noise(0x800, 1));
    pe.AddSection({".data", 0x200, 0x2000, 0x200, 0xC00, 0xC0000040}, Noise(0x200, 2, 4));
    AddImportSection(pe, HashedImports(), 0x3000, 0xE00);
    pe.Nt32(0x58, 0x12345678);  // a CheckSum that is wrong
    return pe;
}

struct PefileCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool checksumAsPefile = true;
};

std::vector<PefileCase> PefileCases() {
    std::vector<PefileCase> cases;
    cases.push_back({"pe32 with Rich header and imports", Sample(false).Bytes()});
    cases.push_back({"pe32+ with imports", Sample(true).Bytes()});
    {
        // Overlay of an odd size, so the last word of the checksum is one byte.
        PeBuilder pe = Sample(false);
        std::string tail = Noise(0x301, 3);
        pe.SetBytes(static_cast<uint32_t>(pe.Size()), tail);
        cases.push_back({"overlay of an odd size", pe.Bytes()});
    }
    {
        // A 5 MiB section: the file is read in several blocks, hashed on two threads.
        PeBuilder pe = PeBuilder::Pe32();
        pe.AddSection({".big", 0x500000, 0x1000, 0x500000, 0x400, 0x40000040}, Noise(0x500000, 4, 200));
        pe.SetBytes(static_cast<uint32_t>(pe.Size()), Noise(0x1234, 5));
        cases.push_back({"several blocks", pe.Bytes()});
    }
    {
        // Sections that start and end inside the blocks the file is read in, and more blocks
        // than the pass reads ahead: each section's digests travel from block to block.
        PeBuilder pe = PeBuilder::Pe32();
        uint32_t raw = 0x400;
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t size = i == 3 ? 0x180000 : 0xC0000;
            pe.AddSection({".part", size, 0x1000 + i * 0x200000, size, raw, 0x40000040}, Noise(size, 10 + i, 60 * static_cast<int>(i + 1)));
            raw += size;
        }
        pe.SetBytes(raw, Noise(0x100000, 14));
        cases.push_back({"sections across blocks", pe.Bytes()});
    }
    {
        // Seventy sections over the same bytes: more than the pass keeps open at once.
        PeBuilder pe = PeBuilder::Pe32();
        for (uint32_t i = 0; i < 70; ++i) pe.AddSection({".same", 0x1000, 0x1000 * (i + 1), 0x1000, 0x2000, 0x40000040});
        pe.SetBytes(0x2000, Noise(0x1000, 6));
        cases.push_back({"overlapping sections", pe.Bytes()});
    }
    {
        // No imports, no sections.
        cases.push_back({"bare headers", PeBuilder::Pe32().Resize(0x400).Bytes()});
    }
    return cases;
}

TEST(FingerprintTest, AgreesWithPefile) {
    for (const PefileCase& c : PefileCases()) {
        SCOPED_TRACE(c.name);
        TempFile temp(c.bytes);
        test::PefileFacts facts = test::RunPefile(temp.Path());
        ASSERT_TRUE(facts.ran) << facts.error;
        Fingerprint f = FingerprintOf(c.bytes);
        EXPECT_EQ(f.imphash.md5, facts.imphash);
        EXPECT_EQ(f.file.checksumComputed, facts.checksum);
        EXPECT_EQ(f.rich.hash, facts.richHash);
        ASSERT_EQ(f.file.sections.size(), facts.sections.size());
        for (size_t i = 0; i < facts.sections.size(); ++i) {
            EXPECT_TRUE(f.file.sections[i].computed);
            EXPECT_EQ(f.file.sections[i].md5, facts.sections[i].md5) << "section " << i;
            EXPECT_EQ(f.file.sections[i].sha256, facts.sections[i].sha256) << "section " << i;
            EXPECT_NEAR(f.file.sections[i].entropy, facts.sections[i].entropy, 1e-9) << "section " << i;
        }
        EXPECT_EQ(f.file.overlay.present, facts.overlayOffset.has_value());
        if (facts.overlayOffset) {
            EXPECT_EQ(f.file.overlay.offset, *facts.overlayOffset);
        }
        // The whole file's digests, whatever the blocks.
        std::string_view all(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(f.file.md5, Digest::Hex(DigestKind::Md5, all));
        EXPECT_EQ(f.file.sha1, Digest::Hex(DigestKind::Sha1, all));
        EXPECT_EQ(f.file.sha256, Digest::Hex(DigestKind::Sha256, all));
        if (f.file.overlay.present) {
            EXPECT_EQ(f.file.overlay.sha256, Digest::Hex(DigestKind::Sha256, all.substr(f.file.overlay.offset)));
        }
    }
}

TEST(FingerprintTest, ImportHashNamesOrdinalsAsTheReferenceDoes) {
    EXPECT_EQ(OrdinalImportName("WS2_32.dll", 115), "WSAStartup");
    EXPECT_EQ(OrdinalImportName("wsock32.dll", 1), "accept");
    EXPECT_EQ(OrdinalImportName("OLEAUT32.dll", 2), "SysAllocString");
    EXPECT_EQ(OrdinalImportName("ws2_32.dll", 999), "ord999");
    EXPECT_EQ(OrdinalImportName("kernel32.dll", 7), "ord7");
    // A file without an import directory has no import hash at all.
    Fingerprint bare = FingerprintOf(PeBuilder::Pe32().Resize(0x400).Bytes());
    EXPECT_FALSE(bare.imphash.hasImports);
    EXPECT_EQ(bare.imphash.md5, "");
}

// Where the reference library gets the checksum wrong, the system's definition on the file as it
// is holds: a CheckSum field off a 4-byte boundary (the reference skips the wrong dword) and a
// file that ends inside its headers (the reference pads it before summing).
TEST(FingerprintTest, ChecksumFollowsTheSystemWhereTheReferenceDiffers) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint64_t field;
    };
    PeBuilder shifted = Sample(false, 0x102);
    std::vector<uint8_t> shortFile = Sample(false).Truncated(0x100 + 0x60);
    std::vector<Case> cases = {
        {"CheckSum at 2 mod 4", shifted.Bytes(), 0x102 + 0x58},
        {"file ends inside the optional header", shortFile, 0x100 + 0x58},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fingerprint f = FingerprintOf(c.bytes);
        EXPECT_EQ(f.file.checksumComputed, PlainChecksum(c.bytes, c.field));
        TempFile temp(c.bytes);
        test::PefileFacts facts = test::RunPefile(temp.Path());
        ASSERT_TRUE(facts.ran) << facts.error;
        EXPECT_NE(facts.checksum, f.file.checksumComputed) << "the reference is right here after all";
    }
}

TEST(FingerprintTest, ChecksumVerdicts) {
    PeBuilder pe = Sample(false);
    Fingerprint wrong = FingerprintOf(pe.Bytes());
    EXPECT_EQ(ChecksumVerdict(wrong.file.checksumStored, wrong.file.checksumComputed), "校验和：错误");
    pe.Nt32(0x58, wrong.file.checksumComputed);
    Fingerprint right = FingerprintOf(pe.Bytes());
    EXPECT_EQ(right.file.checksumComputed, wrong.file.checksumComputed);
    EXPECT_EQ(ChecksumVerdict(right.file.checksumStored, right.file.checksumComputed), "校验和：正确");
    pe.Nt32(0x58, 0);
    Fingerprint unset = FingerprintOf(pe.Bytes());
    EXPECT_EQ(ChecksumVerdict(unset.file.checksumStored, unset.file.checksumComputed), "校验和：未设置");
}

TEST(FingerprintTest, RichHeaderEntriesKeyAndChecksum) {
    PeBuilder pe = Sample(false);
    Fingerprint f = FingerprintOf(pe.Bytes());
    ASSERT_EQ(f.rich.state, RichHeader::State::Complete);
    EXPECT_TRUE(f.rich.checksumValid);
    ASSERT_EQ(f.rich.entries.size(), 3u);
    EXPECT_EQ(f.rich.entries[0].productId, 0x0104);
    EXPECT_EQ(f.rich.entries[0].build, 30729);
    EXPECT_EQ(f.rich.entries[2].count, 0xFFFFFFFFu);  // a huge count is only a number
    std::vector<LabeledValue> rows = RichHeaderRows(f.rich);
    EXPECT_EQ(LabeledLines(rows),
              Format("Rich 头: 0x00000080 - 0x000000AF，3 项\r\n"
                     "异或密钥: 0x%08X\r\n"
                     "Rich 条目 1: 产品 0x0104 (Utc1900_C)，版本 30729，数量 12\r\n"
                     "Rich 条目 2: 产品 0x0102 (Linker1400)，版本 30729，数量 1\r\n"
                     "Rich 条目 3: 产品 0x0001 (Import0)，版本 0，数量 4294967295\r\n"
                     "Rich 校验和: Rich 校验和：正确\r\n"
                     "Rich 哈希 (MD5): %s\r\n",
                     f.rich.key, f.rich.hash.c_str()));
}

TEST(FingerprintTest, MalformedRichHeadersAreFlagged) {
    {
        PeBuilder pe = PeBuilder::Pe32(0x100);
        AddRichHeader(pe, {{0x0104, 1, 1}}, 0x80, true, 0x11111111u);
        Fingerprint f = FingerprintOf(pe.Bytes());
        ASSERT_EQ(f.rich.state, RichHeader::State::Complete);
        EXPECT_FALSE(f.rich.checksumValid);
        EXPECT_EQ(RichHeaderRows(f.rich).back().label, "Rich 哈希 (MD5)");
        EXPECT_EQ(RichHeaderRows(f.rich)[3].value, Format("Rich 校验和：错误 (计算值 0x%08X)", f.rich.computedChecksum));
    }
    {
        // Tools up to the PE header and no end mark.
        PeBuilder pe = PeBuilder::Pe32(0x100);
        AddRichHeader(pe, std::vector<RichTool>(14, {0x0105, 2, 3}), 0x80, false);
        Fingerprint f = FingerprintOf(pe.Bytes());
        EXPECT_EQ(f.rich.state, RichHeader::State::NoEndMark);
        EXPECT_EQ(RichHeaderRows(f.rich)[0].value, "0x00000080 起，缺少结束标记 (Rich)");
    }
    {
        // An end mark without a start mark, and e_lfanew far beyond the file.
        PeBuilder pe = PeBuilder::Pe32(0x100);
        pe.Set32(0x90, 0x68636952).Set32(0x94, 0x1234);
        pe.Set32(0x3C, 0x7FFFFFF0);
        Fingerprint f = FingerprintOf(pe.Bytes());
        EXPECT_EQ(f.rich.state, RichHeader::State::Absent);
        EXPECT_EQ(RichHeaderRows(f.rich)[0].value, "无");
    }
}

TEST(FingerprintTest, SectionsClaimingBytesPastTheEnd) {
    PeBuilder pe = PeBuilder::Pe32();
    pe.AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0x60000020}, Noise(0x200, 7));
    pe.AddSection({".huge", 0x1000, 0x2000, 0xFFFFFFFF, 0x600, 0x40000040}, "ab");
    pe.AddSection({".far", 0x1000, 0x3000, 0x200, 0xFFFFFE00, 0x40000040});
    Fingerprint f = FingerprintOf(pe.Bytes());
    ASSERT_EQ(f.file.sections.size(), 3u);
    const SectionFingerprint& huge = f.file.sections[1];
    EXPECT_TRUE(huge.data.beyondFile);
    EXPECT_EQ(huge.data.end, pe.Size());
    EXPECT_EQ(huge.md5, Digest::Hex(DigestKind::Md5, "ab"));
    const SectionFingerprint& far = f.file.sections[2];
    EXPECT_TRUE(far.data.beyondFile);
    EXPECT_EQ(far.data.begin, far.data.end);
    EXPECT_EQ(far.md5, Digest::Hex(DigestKind::Md5, ""));
    EXPECT_EQ(far.entropy, 0.0);
    // The sections that claim more than the file holds end nowhere within it: what follows the
    // first section's data is the overlay.
    EXPECT_TRUE(f.file.overlay.present);
    EXPECT_EQ(f.file.overlay.offset, 0x600u);
    EXPECT_EQ(f.file.overlay.size, 2u);
    std::string text = LabeledLines(FingerprintRows(f));
    EXPECT_NE(text.find("区段 2 [.huge] 范围: 0x00000600 - 0x00000602，0x2 (2 字节)，数据超出文件末尾\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("附加数据: 偏移 0x00000600，0x2 (2 字节)\r\n"), std::string::npos);
    // Without anything after the sections, there is none.
    Fingerprint none = FingerprintOf(PeBuilder::Pe32().AddSection({".text", 0x200, 0x1000, 0x200, 0x400, 0}, "x").Resize(0x600).Bytes());
    EXPECT_FALSE(none.file.overlay.present);
    EXPECT_NE(LabeledLines(FingerprintRows(none)).find("附加数据: 无\r\n"), std::string::npos);
}

TEST(FingerprintTest, OverlappingSectionsBeyondTheBudgetAreLeftOut) {
    // Two hundred sections of 1 MiB each over the same bytes: the pass keeps 64 open, the rest are
    // read one by one while the bytes read stay within 64 MiB, and the others are flagged.
    PeBuilder pe = PeBuilder::Pe32();
    for (uint32_t i = 0; i < 200; ++i)
        pe.AddSection({".same", 0x100000, 0x100000 * (i + 1), 0x100000, 0x4000, 0x40000040});
    pe.SetBytes(0x4000, Noise(0x100000, 8));
    Fingerprint f = FingerprintOf(pe.Bytes());
    size_t computed = 0;
    for (const SectionFingerprint& s : f.file.sections) {
        if (!s.computed) continue;
        ++computed;
        EXPECT_EQ(s.sha256, f.file.sections[0].sha256);
    }
    EXPECT_EQ(computed, 64u + 64u);
    std::string text = LabeledLines(FingerprintRows(f));
    EXPECT_NE(text.find("区段 200 [.same] 哈希: 未计算：与其他区段的数据重叠过多\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vantle

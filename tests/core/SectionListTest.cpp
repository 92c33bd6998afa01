#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "core/image/SectionList.h"
#include "support/PeBuilder.h"

namespace vantle {
namespace {

using test::PeBuilder;

constexpr uint32_t kBase = 0x00400000;
constexpr uint32_t kOut = 0xFFFFFFFF;

std::array<uint8_t, 40> Header(const char* name, uint32_t virtualSize, uint32_t virtualAddress,
                               uint32_t sizeOfRawData, uint32_t pointerToRawData) {
    std::array<uint8_t, 40> h{};
    std::memcpy(h.data(), name, std::min<size_t>(std::strlen(name), 8));
    auto put = [&h](unsigned at, uint32_t v) {
        for (unsigned i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(0x08, virtualSize);
    put(0x0C, virtualAddress);
    put(0x10, sizeOfRawData);
    put(0x14, pointerToRawData);
    return h;
}

// ImageBase 0x00400000, SectionAlignment 0x1000, FileAlignment 0x200, `size` bytes long. The
// PE32+ image has a base whose upper half is not zero: only its low 32 bits count.
ImageFile Image(bool is64, size_t size = 0x5000) {
    PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
    pe.ImageBase(is64 ? 0x0000000100400000ull : kBase).SectionAlignment(0x1000).FileAlignment(0x200);
    pe.Resize(size);
    return pe.File();
}

// .text and .data in that order.
SectionList TextAndData(uint32_t textPointer = 0x400) {
    SectionList list;
    list.AddSection(Header(".text", 0x1800, 0x1000, 0x1800, textPointer).data());
    list.AddSection(Header(".data", 0x2000, 0x3000, 0x200, 0x1C00).data());
    return list;
}

struct Case {
    uint32_t in;
    const char* label;  // RvaToRaw / RawToRva only
    uint32_t out;
};

class TranslationTest : public ::testing::TestWithParam<bool> {
protected:
    ImageFile file_ = Image(GetParam());
    SectionList list_ = TextAndData();
};

TEST_P(TranslationTest, VaToRva) {
    for (Case c : {Case{kBase + 0x1234, "", 0x1234}, Case{kBase, "", 0}, Case{kBase + 0x4FFF, "", 0x4FFF},
                   // The virtual end is 0x3000 + 0x2000.
                   Case{kBase + 0x5000, "", kOut}, Case{kBase - 1, "", kOut}, Case{0, "", kOut},
                   Case{0xFFFFFFFF, "", kOut}})
        EXPECT_EQ(VaToRva(c.in, list_, file_), c.out) << std::hex << c.in;
}

TEST_P(TranslationTest, RvaToVa) {
    for (Case c : {Case{0, "", kBase}, Case{0x1234, "", kBase + 0x1234}, Case{0x4FFF, "", kBase + 0x4FFF},
                   Case{0x5000, "", kOut}, Case{0xFFFFFFFF, "", kOut}})
        EXPECT_EQ(RvaToVa(c.in, list_, file_), c.out) << std::hex << c.in;
}

TEST_P(TranslationTest, RvaToRaw) {
    for (Case c : {
             // Headers, mapped one to one up to the first section's aligned raw offset.
             Case{0x100, "文件头", 0x100}, Case{0, "文件头", 0}, Case{0x3FF, "文件头", 0x3FF},
             Case{0x400, "超出范围", kOut}, Case{0xFFF, "超出范围", kOut},
             // Inside a section's raw data.
             Case{0x1000, "[.text] [1/2]", 0x400}, Case{0x1234, "[.text] [1/2]", 0x634},
             Case{0x27FF, "[.text] [1/2]", 0x1BFF}, Case{0x3100, "[.data] [2/2]", 0x1D00},
             Case{0x31FF, "[.data] [2/2]", 0x1DFF},
             // In a section's memory but beyond its raw data.
             Case{0x2800, "超出范围", kOut}, Case{0x3200, "超出范围", kOut}, Case{0x3300, "超出范围", kOut},
             // In no section.
             Case{0x5000, "超出范围", kOut}, Case{0x6000, "超出范围", kOut}, Case{0xFFFFFFFF, "超出范围", kOut}}) {
        Translation t = RvaToRaw(c.in, list_, file_);
        EXPECT_EQ(t.label, c.label) << std::hex << c.in;
        EXPECT_EQ(t.value, c.out) << std::hex << c.in;
    }
}

TEST_P(TranslationTest, RawToRva) {
    for (Case c : {Case{0, "文件头", 0}, Case{0x3FF, "文件头", 0x3FF}, Case{0x400, ".text", 0x1000},
                   Case{0x634, ".text", 0x1234}, Case{0x1BFF, ".text", 0x27FF}, Case{0x1C00, ".data", 0x3000},
                   // The bound is 0x1C00 + 0x200 - 1.
                   Case{0x1DFF, ".data", 0x31FF}, Case{0x1E00, "超出范围", kOut}, Case{0x4FFF, "超出范围", kOut},
                   Case{0xFFFFFFFF, "超出范围", kOut}}) {
        Translation t = RawToRva(c.in, list_, file_);
        EXPECT_EQ(t.label, c.label) << std::hex << c.in;
        EXPECT_EQ(t.value, c.out) << std::hex << c.in;
    }
}

INSTANTIATE_TEST_SUITE_P(Bitness, TranslationTest, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "Pe32Plus" : "Pe32"; });

TEST(SectionListTest, RawDataCutByTheEndOfTheFile) {
    // The file ends inside .data's raw data.
    ImageFile file = Image(false, 0x1D00);
    SectionList list = TextAndData();
    EXPECT_EQ(RvaToRaw(0x30FF, list, file).value, 0x1CFFu);
    EXPECT_EQ(RvaToRaw(0x3100, list, file).label, "超出范围");
    EXPECT_EQ(RvaToRaw(0x3100, list, file).value, kOut);
    EXPECT_EQ(RawToRva(0x1CFF, list, file).value, 0x30FFu);
    EXPECT_EQ(RawToRva(0x1D00, list, file).label, "超出范围");
    EXPECT_EQ(RawToRva(0x1D00, list, file).value, kOut);
}

TEST(SectionListTest, UnalignedPointerToRawData) {
    ImageFile file = Image(false);
    SectionList list = TextAndData(0x401);
    // RvaToRaw rounds the raw offset down to the file alignment ...
    EXPECT_EQ(RvaToRaw(0x1000, list, file).value, 0x400u);
    EXPECT_EQ(RvaToRaw(0x1000, list, file).label, "[.text] [1/2]");
    // ... RawToRva takes it as it stands: the headers reach up to it.
    EXPECT_EQ(RawToRva(0x401, list, file).value, 0x1000u);
    EXPECT_EQ(RawToRva(0x401, list, file).label, ".text");
    EXPECT_EQ(RawToRva(0x400, list, file).label, "文件头");
    EXPECT_EQ(RawToRva(0x400, list, file).value, 0x400u);
}

TEST(SectionListTest, EmptyList) {
    ImageFile file = Image(false);
    SectionList list;
    EXPECT_EQ(VaToRva(kBase, list, file), kOut);
    EXPECT_EQ(RvaToVa(0, list, file), kOut);
    Translation t = RvaToRaw(0, list, file);
    EXPECT_EQ(t.label, "超出范围");
    EXPECT_EQ(t.value, kOut);
    // Offset 0 passes the bound of 0 and lies in no section.
    t = RawToRva(0, list, file);
    EXPECT_EQ(t.label, "");
    EXPECT_EQ(t.value, kOut);
    t = RawToRva(1, list, file);
    EXPECT_EQ(t.label, "超出范围");
    EXPECT_EQ(t.value, kOut);
}

TEST(SectionListTest, VirtualEndComesFromTheLastRecordAdded) {
    ImageFile file = Image(false);
    SectionList list;
    list.AddSection(Header(".text", 0x1000, 0x1000, 0x200, 0x400).data());
    list.AddSection(Header(".data", 0x1000, 0x3000, 0x200, 0x600).data());
    list.AddSection(Header(".rdata", 0x1000, 0x2000, 0x200, 0x800).data());
    EXPECT_EQ(list.GetSectionCount(), 3u);
    EXPECT_EQ(VaToRva(kBase + 0x2FFF, list, file), 0x2FFFu);
    EXPECT_EQ(VaToRva(kBase + 0x3000, list, file), kOut);
    EXPECT_EQ(RvaToVa(0x2FFF, list, file), kBase + 0x2FFF);
    EXPECT_EQ(RvaToVa(0x3000, list, file), kOut);
    // The search by address still finds the higher section.
    EXPECT_EQ(RvaToRaw(0x3010, list, file).label, "[.data] [2/3]");
    EXPECT_EQ(RvaToRaw(0x3010, list, file).value, 0x610u);
}

TEST(SectionListTest, TheTwoDirectionsBoundTheHeadersDifferently) {
    // An uninitialised first section without raw data, then .text.
    ImageFile file = Image(false);
    SectionList list;
    list.AddSection(Header(".bss", 0x1000, 0x1000, 0, 0).data());
    list.AddSection(Header(".text", 0x1000, 0x2000, 0x200, 0x400).data());
    // RvaToRaw: the headers end at the first record's raw offset, 0.
    EXPECT_EQ(RvaToRaw(0x100, list, file).label, "超出范围");
    // RawToRva: they end at the first raw offset that reaches the file alignment; a record
    // below it is never matched.
    EXPECT_EQ(RawToRva(0x100, list, file).label, "文件头");
    EXPECT_EQ(RawToRva(0x100, list, file).value, 0x100u);
    EXPECT_EQ(RawToRva(0x400, list, file).label, ".text");
    EXPECT_EQ(RawToRva(0x400, list, file).value, 0x2000u);
    // A record whose raw end is negative as a signed number does not raise the bound.
    list.AddSection(Header(".far", 0x1000, 0x3000, 0x200, 0xFFFFFE00).data());
    EXPECT_EQ(RawToRva(0x5FF, list, file).label, ".text");
    EXPECT_EQ(RawToRva(0x600, list, file).label, "超出范围");
}

TEST(SectionListTest, LabelUsesTheFormattedName) {
    ImageFile file = Image(false);
    SectionList list;
    std::array<uint8_t, 40> h = Header("abcdefg", 0x1000, 0x1000, 0x200, 0x400);
    h[7] = 0x01;  // an unprintable eighth byte shows as '?'
    list.AddSection(h.data());
    EXPECT_EQ(RvaToRaw(0x1000, list, file).label, "[abcdefg?] [1/1]");
    EXPECT_EQ(RawToRva(0x400, list, file).label, "abcdefg?");
}

TEST(SectionListTest, ZeroAlignmentsDoNotFault) {
    PeBuilder pe = PeBuilder::Pe32().SectionAlignment(0).FileAlignment(0);
    pe.Resize(0x5000);
    ImageFile file = pe.File();
    SectionList list = TextAndData(0x401);
    // Without alignment the sizes count as they stand.
    EXPECT_EQ(RvaToRaw(0x1000, list, file).value, 0x401u);
    EXPECT_EQ(RvaToRaw(0x2800, list, file).label, "超出范围");
    EXPECT_EQ(RawToRva(0x401, list, file).value, 0x1000u);
    EXPECT_EQ(VaToRva(kBase + 0x4FFF, list, file), 0x4FFFu);
    EXPECT_EQ(VaToRva(kBase + 0x5000, list, file), kOut);
}

TEST(SectionListTest, AddressesWrapAroundAt32Bits) {
    // The last section's virtual end wraps past 2^32 to 0x1000: no VA lies below it.
    ImageFile file = Image(false);
    SectionList list;
    list.AddSection(Header(".text", 0x1000, 0x1000, 0x200, 0x400).data());
    list.AddSection(Header(".high", 0x2000, 0xFFFFF000, 0x200, 0x600).data());
    EXPECT_EQ(RvaToVa(0xFFF, list, file), kBase + 0xFFF);
    EXPECT_EQ(RvaToVa(0x1000, list, file), kOut);
    // The wrapped range of .high holds no address, so it is never found.
    EXPECT_EQ(RvaToRaw(0xFFFFF100, list, file).label, "超出范围");
}

TEST(SectionListTest, GetSection) {
    SectionList list = TextAndData();
    ASSERT_NE(list.GetSection(1), nullptr);
    EXPECT_EQ(list.GetSection(1)->VirtualAddress(), 0x3000u);
    EXPECT_EQ(list.GetSection(2), nullptr);
    EXPECT_EQ(list.GetSection(-1), nullptr);
    list.SetSectionTableEnd(0x1F0);
    list.RemoveAllSections();
    EXPECT_EQ(list.GetSectionCount(), 0u);
    EXPECT_EQ(list.GetSection(0), nullptr);
    // Emptying the list keeps the table end.
    EXPECT_EQ(list.GetSectionTableEnd(), 0x1F0u);
}

}  // namespace
}  // namespace vantle

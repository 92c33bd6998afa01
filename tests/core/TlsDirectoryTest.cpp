/*
 * Builds PE32 and PE32+ images with a TLS directory and a callback array, loads them through
 * TlsDirectoryViewer together with the image's section list, and checks the page that comes back.
 * The page holds the directory's fields with their widths, the alignment named by Characteristics,
 * one row per callback with its converted addresses, and a status line. TlsImage places the
 * directory at RVA 0x1000 and the array at RVA 0x1100. SetCallback writes entries into that array,
 * and Load is the path from builder to page.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/image/ImageFile.h"
#include "core/loader/TlsDirectory.h"
#include "core/report/StructureReport.h"
#include "support/LoaderImage.h"
#include "support/PeBuilder.h"

namespace vantle {
namespace {

using test::DataRaw;
using test::LoaderImage;
using test::PeBuilder;

// The viewer gets the section list together with the file view, and the callback rows name the
// sections found there, such as [.data].
TlsPage Load(const PeBuilder& pe) {
    ImageFile file = pe.File();
    SectionList sections;
    CollectSectionList(&file, sections);
    return TlsDirectoryViewer(ViewerFile::Over(file), sections);
}

// A TLS directory at RVA 0x1000 whose callback array lies at RVA 0x1100.
PeBuilder TlsImage(bool is64) {
    PeBuilder pe = LoaderImage(is64);
    const uint64_t base = is64 ? 0x140000000ull : 0x400000;
    const uint32_t dir = DataRaw(0x1000);
    if (is64) {
        // In PE32+ the first four fields are 8-byte VAs and the last two stay 4 bytes wide, which
        // makes the directory 0x28 bytes against 0x18 in PE32.
        pe.Set64(dir, base + 0x1200).Set64(dir + 8, base + 0x1210).Set64(dir + 0x10, base + 0x1220);
        pe.Set64(dir + 0x18, base + 0x1100).Set32(dir + 0x20, 0x10).Set32(dir + 0x24, 0x00500000);
    } else {
        pe.Set32(dir, 0x401200).Set32(dir + 4, 0x401210).Set32(dir + 8, 0x401220);
        pe.Set32(dir + 0xC, 0x401100).Set32(dir + 0x10, 0x10).Set32(dir + 0x14, 0x00500000);
    }
    // Data directory entry 9 is the TLS table.
    pe.DataDirectory(9, 0x1000, is64 ? 0x28 : 0x18);
    return pe;
}

void SetCallback(PeBuilder& pe, unsigned index, uint64_t va) {
    // Entries are pointer-sized: 4 bytes in PE32, 8 bytes in PE32+.
    const uint32_t at = DataRaw(0x1100) + index * (pe.Is64() ? 8 : 4);
    if (pe.Is64()) pe.Set64(at, va);
    else pe.Set32(at, static_cast<uint32_t>(va));
}

TEST(TlsDirectoryTest, ShowsTheFieldsAndCallbacksOfEachLayout) {
    PeBuilder pe32 = TlsImage(false);
    SetCallback(pe32, 0, 0x401500);
    SetCallback(pe32, 1, 0x3FF000);  // below ImageBase: never wrapped
    // Characteristics 0x00500000 holds 5 in bits 20 to 23, which is named IMAGE_SCN_ALIGN_16BYTES.
    // The first callback's RVA 0x1500 is its VA less the ImageBase 0x400000.
    EXPECT_EQ(TlsDirectoryText(Load(pe32)),
              "[ TLS Directory (TLS 表) ]\r\n"
              "StartAddressOfRawData: 00401200 (04h)\r\n"
              "EndAddressOfRawData: 00401210 (04h)\r\n"
              "AddressOfIndex: 00401220 (04h)\r\n"
              "AddressOfCallBacks: 00401100 (04h)\r\n"
              "SizeOfZeroFill: 00000010 (04h)\r\n"
              "Characteristics: 00500000 (04h)\r\n"
              "对齐: IMAGE_SCN_ALIGN_16BYTES\r\n"
              "[TLS回调]数目：2\r\n"
              "00401500  00001500  00000900  [.data] [1/2]\r\n"
              "003FF000  (*无法转换)  超出范围  超出范围\r\n");

    PeBuilder pe64 = TlsImage(true);
    SetCallback(pe64, 0, 0x140001500ull);
    SetCallback(pe64, 1, 0x240001500ull);  // 4 GiB above ImageBase
    const TlsPage page = Load(pe64);
    // fields[3] is AddressOfCallBacks, shown with 16 digits as 8 bytes, while fields[4],
    // SizeOfZeroFill, stays 4 bytes wide.
    EXPECT_EQ(page.fields[3].text, "0000000140001100");
    EXPECT_EQ(page.fields[3].rightLabel, "(08h)");
    EXPECT_EQ(page.fields[4].rightLabel, "(04h)");
    EXPECT_EQ(page.status, "[TLS回调]数目：2");
    EXPECT_EQ(page.callbacks.TableText(),
              "0000000140001500  00001500  00000900  [.data] [1/2]\r\n"
              "0000000240001500  (*无法转换)  超出范围  超出范围\r\n");
}

TEST(TlsDirectoryTest, AnArrayWithoutItsZeroEntryEndsAtTheFileOrTheLimit) {
    // Filled to the end of the file.
    PeBuilder pe = TlsImage(false);
    // Every slot up to the file's end is nonzero, so no terminating entry is found and the row
    // count equals the number of slots that fit.
    for (uint32_t at = DataRaw(0x1100); at + 4 <= pe.Size(); at += 4) pe.Set32(at, 0x401000);
    TlsPage page = Load(pe);
    EXPECT_EQ(page.callbacks.RowCount(), (pe.Size() - DataRaw(0x1100)) / 4);
    EXPECT_TRUE(page.status.ends_with("  (*回调表无结束项,止于文件末尾)")) << page.status;

    // Longer than the limit: the first 65536 are listed.
    PeBuilder big = TlsImage(true);
    // Room for 70000 entries plus one zero entry, so only the limit can stop the listing.
    big.Resize(DataRaw(0x1100) + 8 * 70000 + 8);
    for (uint32_t i = 0; i < 70000; ++i) SetCallback(big, i, 0x140001000ull);
    page = Load(big);
    EXPECT_EQ(page.callbacks.RowCount(), kMaxTlsCallbacks);
    EXPECT_EQ(page.status, "[TLS回调]数目：65536  (*回调表超过65536项,其后未列出)");
}

TEST(TlsDirectoryTest, MissingOrUntranslatableDirectoriesLeaveTheFieldsEmpty) {
    PeBuilder none = LoaderImage(false);
    TlsPage page = Load(none);
    // A missing TLS directory still counts as a loaded page; only the status says that the table
    // is absent.
    EXPECT_TRUE(page.loaded);
    EXPECT_EQ(page.status, "[TLS回调]数目：0  (*不存在TLS表)");
    for (const EditorField& f : page.fields) EXPECT_EQ(f.text, "");

    PeBuilder outside = TlsImage(false);
    // An RVA of 0x80000 lies outside the file's data, so the directory cannot be read from it.
    outside.DataDirectory(9, 0x80000, 0x18);
    EXPECT_EQ(Load(outside).status, "[TLS回调]数目：0  (*TLS表不在文件中)");

    PeBuilder array = TlsImage(false);
    array.Set32(DataRaw(0x1000) + 0xC, 0x100);  // below ImageBase
    EXPECT_EQ(Load(array).status, "[TLS回调]数目：0  (*回调表地址无法转换)");
}

TEST(TlsDirectoryTest, AlignmentTexts) {
    // The alignment is the 4-bit value in bits 20 to 23. A value of 1 means 1 byte, 0xE means 8192
    // bytes, 0 means unspecified, and 15 has no name.
    EXPECT_EQ(AlignmentText(0), "(未指定)");
    EXPECT_EQ(AlignmentText(0x00100000), "IMAGE_SCN_ALIGN_1BYTES");
    EXPECT_EQ(AlignmentText(0x00E00000), "IMAGE_SCN_ALIGN_8192BYTES");
    EXPECT_EQ(AlignmentText(0xFFF00000), "未知(15)");
}

}  // namespace
}  // namespace vantle

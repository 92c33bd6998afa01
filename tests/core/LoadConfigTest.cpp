/*
 * Tests the load-configuration viewer and the security-feature report against images built by
 * PeBuilder. ConfigImage places the structure at RVA 0x1000 and points data directory entry 10 at
 * it. The tests then vary the structure's own Size field or patch single fields by name. Each page
 * is produced through Load, which opens the built bytes, collects their section list, and runs the
 * view over both. The checks compare the viewer's fields, status line and table rows, then each
 * line of the mitigation report.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/image/ImageFile.h"
#include "core/loader/LoadConfig.h"
#include "core/loader/Mitigations.h"
#include "core/report/StructureReport.h"
#include "support/LoaderImage.h"
#include "support/PeBuilder.h"

namespace vantle {
namespace {

using test::AddRelocations;
using test::DataRaw;
using test::LoaderImage;
using test::PeBuilder;
using test::SetLoadConfigField;

// The configuration sits at this RVA in every image built here; DataRaw turns it into the file
// offset where fields are written.
constexpr uint32_t kConfigRva = 0x1000;

// Builds the file and its section list in the order the views need them, then passes both to the
// given view and returns its result.
template <class View>
auto Load(const PeBuilder& pe, View view) {
    ImageFile file = pe.File();
    SectionList sections;
    CollectSectionList(&file, sections);
    return view(ViewerFile::Over(file), sections);
}

LoadConfigPage LoadPage(const PeBuilder& pe) {
    return Load(pe, [](const ViewerFile& f, const SectionList& s) { return LoadConfigViewer(f, s); });
}

// Only the Size field inside the structure changes between cases. The directory entry's size stays
// at 0x148 or 0xC4, so the fields shown follow the structure's own Size.
PeBuilder ConfigImage(bool is64, uint32_t size) {
    PeBuilder pe = LoaderImage(is64);
    SetLoadConfigField(pe, DataRaw(kConfigRva), "Size", size);
    pe.DataDirectory(10, kConfigRva, is64 ? 0x148 : 0xC4);
    return pe;
}

// Each case checks how many structure fields are shown, the label of the last one, and how many
// bytes past the known layout are reported. For example, a PE32 Size of 0x100 against a known 0xC4
// leaves 0x3C unknown bytes, and a PE32+ Size of 0x150 against 0x148 leaves 8.
TEST(LoadConfigTest, ShowsTheFieldsItsSizeCovers) {
    struct Case {
        bool is64;
        uint32_t size;
        size_t fields;          // of the structure, before the read-only ones
        const char* last;       // the last one shown
        uint32_t unknownBytes;
    };
    const Case cases[] = {
        {false, 0x48, 20, "SEHandlerCount:", 0},        // the SafeSEH era
        {false, 0x5C, 25, "GuardFlags:", 0},
        {false, 0xC4, 53, "UmaFunctionPointers:", 0},
        {false, 0x100, 53, "UmaFunctionPointers:", 0x3C},
        {true, 0x70, 20, "SEHandlerCount:", 0},
        {true, 0x94, 25, "GuardFlags:", 0},
        {true, 0x148, 53, "UmaFunctionPointers:", 0},
        {true, 0x150, 53, "UmaFunctionPointers:", 8},
        {false, 2, 1, "Size:", 0},                      // below its own first field
        {true, 0x0B, 3, "MajorVersion:", 0},             // a field cut in half is not shown
    };
    for (const Case& c : cases) {
        // Prints the bitness and the Size in hex with any failure, since the loop covers ten
        // cases.
        SCOPED_TRACE(testing::Message() << (c.is64 ? "PE32+ " : "PE32 ") << std::hex << c.size);
        const LoadConfigPage page = LoadPage(ConfigImage(c.is64, c.size));
        size_t structureFields = 0;
        // Fields with ids below 1500 count as the structure's; the others, such as the note, are
        // left out. The index on the next line relies on the structure's fields coming first.
        for (const EditorField& f : page.fields) structureFields += f.id < 1500;
        EXPECT_EQ(structureFields, c.fields);
        EXPECT_EQ(page.fields[structureFields - 1].leftLabel, c.last);
        EXPECT_EQ(page.unknownBytes, c.unknownBytes);
        const EditorField* note = FindField(page, kLoadConfigNoteFieldId);
        // The trailing-bytes note field exists only when there are unknown bytes.
        EXPECT_EQ(note != nullptr, c.unknownBytes != 0);
        if (note) {
            EXPECT_EQ(note->text, "(*已知字段之后还有 " + std::to_string(c.unknownBytes) + " 字节)");
        }
    }
}

// SafeSEH and CFG table fields hold virtual addresses, which the viewer turns into RVAs; 0x401200
// reaches the entries written at RVA 0x1200. CFG entries here are 5 bytes each, a 4-byte RVA plus
// one flags byte. So the listing stops at the end of the file instead of reading 0xFFFFFFFF
// entries.
TEST(LoadConfigTest, ListsTheSafeSehAndCfgTablesBoundedByTheFile) {
    PeBuilder pe = ConfigImage(false, 0x5C);
    const uint32_t raw = DataRaw(kConfigRva);
    SetLoadConfigField(pe, raw, "SecurityCookie", 0x401800);
    SetLoadConfigField(pe, raw, "SEHandlerTable", 0x401200);
    SetLoadConfigField(pe, raw, "SEHandlerCount", 2);
    SetLoadConfigField(pe, raw, "GuardCFFunctionTable", 0x401300);
    SetLoadConfigField(pe, raw, "GuardCFFunctionCount", 0xFFFFFFFF);  // far more than the file holds
    SetLoadConfigField(pe, raw, "GuardFlags", 0x10000500);            // one flags byte per entry
    pe.Set32(DataRaw(0x1200), 0x1500).Set32(DataRaw(0x1204), 0x1510);
    pe.Set32(DataRaw(0x1300), 0x1600).Set8(DataRaw(0x1304), 0x01);
    pe.Set32(DataRaw(0x1305), 0x9000).Set8(DataRaw(0x1309), 0x02);
    const LoadConfigPage page = LoadPage(pe);
    // The number of whole 5-byte entries between the table's file offset and the end of the file.
    const uint64_t cfgHeld = (pe.Size() - DataRaw(0x1300)) / 5;
    EXPECT_EQ(page.status, "[SafeSEH]数目：2  [CFG]数目：" + std::to_string(cfgHeld) + "  (*表止于文件末尾,应有4294967295项)");
    ASSERT_EQ(page.tables.RowCount(), 2 + cfgHeld);
    // The columns are: the table, the handler's RVA, its file offset, and its flags byte. SafeSEH
    // entries have no flags byte, hence the dash.
    EXPECT_EQ(page.tables.RowText(0), "SafeSEH  00001500  00000900  -");
    EXPECT_EQ(page.tables.RowText(2), "CFG  00001600  00000A00  01");
    // The second CFG entry's RVA 0x9000 lies outside the image, so its offset column shows the
    // out-of-range text instead of a number.
    EXPECT_EQ(page.tables.RowText(3), "CFG  00009000  超出范围  02");
    // The top four bits of GuardFlags print as a stride: the 0x1 in 0x10000500 gives STRIDE=1.
    EXPECT_EQ(FindField(page, kGuardFlagsFieldId)->text,
              "CF_INSTRUMENTED | CF_FUNCTION_TABLE_PRESENT | STRIDE=1");
}

// The CFG table address 0x1000 is below the image base and cannot be turned into an RVA, so CFG
// lists nothing and the status says so. The EH continuation table at a valid address is still
// counted.
TEST(LoadConfigTest, TablesAtUntranslatableAddressesListNothing) {
    PeBuilder pe = ConfigImage(true, 0x148);
    SetLoadConfigField(pe, DataRaw(kConfigRva), "GuardCFFunctionTable", 0x1000);  // below ImageBase
    SetLoadConfigField(pe, DataRaw(kConfigRva), "GuardCFFunctionCount", 3);
    SetLoadConfigField(pe, DataRaw(kConfigRva), "GuardEHContinuationTable", 0x140001300ull);
    SetLoadConfigField(pe, DataRaw(kConfigRva), "GuardEHContinuationCount", 1);
    const LoadConfigPage page = LoadPage(pe);
    EXPECT_EQ(page.status, "[SafeSEH]数目：0  [CFG]数目：0  (*表地址无法转换)  [EHCont]数目：1");
}

// Without directory entry 10, the page keeps one field with empty text, and the status reports
// that no load configuration exists.
TEST(LoadConfigTest, NoDirectory) {
    const LoadConfigPage page = LoadPage(LoaderImage(true));
    EXPECT_EQ(page.status, "[SafeSEH]数目：0  [CFG]数目：0  (*不存在加载配置)");
    ASSERT_EQ(page.fields.size(), 1u);
    EXPECT_EQ(page.fields[0].text, "");
}

// 0 prints the empty marker. Bits with names print by name, and the top four bits print as
// STRIDE=n. Remaining bits without a name print as their own hex values in ascending order.
TEST(LoadConfigTest, GuardFlagsByName) {
    EXPECT_EQ(GuardFlagsText(0), "(无)");
    EXPECT_EQ(GuardFlagsText(0x00400100), "CF_INSTRUMENTED | EH_CONTINUATION_TABLE_PRESENT");
    EXPECT_EQ(GuardFlagsText(0x20200001), "STRIDE=2 | 0x00000001 | 0x00200000");
}

// ---- the security features -------------------------------------------------------------------

std::string Report(const PeBuilder& pe) {
    // Renders the report as text: one row per feature, columns separated by two spaces, rows ended
    // by CRLF.
    return Load(pe, [](const ViewerFile& f, const SectionList& s) { return ListMitigations(f, s).TableText(); });
}

// The hardened image sets DllCharacteristics bits, adds a relocation block, a security cookie and
// GuardFlags, and a debug entry. Each report row must give its verdict and the evidence behind it.
TEST(MitigationsTest, AHardenedImageAndAnOldOne) {
    PeBuilder hardened = ConfigImage(true, 0x148);
    // 0x5E from the NT headers' start is DllCharacteristics: optional header offset 0x46 plus the
    // 4-byte signature and the 20-byte file header.
    hardened.Nt16(0x5E, 0x40 | 0x20 | 0x100 | 0x4000 | 0x80 | 0x1000);
    AddRelocations(hardened, {{0x1000, {0xA000}}});
    SetLoadConfigField(hardened, DataRaw(kConfigRva), "SecurityCookie", 0x140001800ull);
    SetLoadConfigField(hardened, DataRaw(kConfigRva), "GuardFlags", 0x100);
    // The extended DLL characteristics debug entry, CET compatible.
    const uint32_t debug = DataRaw(0x1A00);
    // A 28-byte debug directory entry: Type 20 at +0x0C, SizeOfData 4 at +0x10, and the file
    // offset of the data at +0x18. The dword written there sets CET_COMPAT.
    hardened.Set32(debug + 0x0C, 20).Set32(debug + 0x10, 4).Set32(debug + 0x18, DataRaw(0x1A40));
    hardened.Set32(DataRaw(0x1A40), 1);
    hardened.DataDirectory(6, 0x1A00, 28);
    EXPECT_EQ(Report(hardened),
              "ASLR  是  DllCharacteristics DYNAMIC_BASE 已设置; 有重定位表\r\n"
              "高熵 ASLR  是  DllCharacteristics HIGH_ENTROPY_VA 已设置\r\n"
              "DEP/NX  是  DllCharacteristics NX_COMPAT 已设置\r\n"
              "CFG  是  DllCharacteristics GUARD_CF 已设置; GuardFlags 00000100 (CF_INSTRUMENTED)\r\n"
              "CET 影子栈兼容  是  扩展DLL特征(调试项类型 20) 00000001: CET_COMPAT 已设置\r\n"
              "SafeSEH  不适用  仅用于 32 位 x86 映像\r\n"
              "/GS  是  SecurityCookie 0000000140001800\r\n"
              "强制完整性检查  是  DllCharacteristics FORCE_INTEGRITY 已设置\r\n"
              "AppContainer  是  DllCharacteristics APPCONTAINER 已设置\r\n"
              "禁用隔离  否  DllCharacteristics NO_ISOLATION 未设置\r\n"
              "数字签名  否  未签名\r\n");

    // A 32-bit image that asks for ASLR but had its relocations stripped, without a load
    // configuration.
    PeBuilder old = LoaderImage(false);
    // The file characteristics include the relocations-stripped bit. So ASLR is reported as no
    // even though DYNAMIC_BASE is set, and all three facts appear as evidence.
    old.Nt16(0x5E, 0x40 | 0x200).FileCharacteristics(0x0103);
    EXPECT_EQ(Report(old),
              "ASLR  否  DllCharacteristics DYNAMIC_BASE 已设置; IMAGE_FILE_RELOCS_STRIPPED 已设置; 无重定位表\r\n"
              "高熵 ASLR  不适用  仅用于 PE32+ 映像\r\n"
              "DEP/NX  否  DllCharacteristics NX_COMPAT 未设置\r\n"
              "CFG  否  DllCharacteristics GUARD_CF 未设置; 加载配置无 GuardFlags\r\n"
              "CET 影子栈兼容  否  无扩展DLL特征调试项(类型 20)\r\n"
              "SafeSEH  否  无加载配置\r\n"
              "/GS  否  无加载配置\r\n"
              "强制完整性检查  否  DllCharacteristics FORCE_INTEGRITY 未设置\r\n"
              "AppContainer  否  DllCharacteristics APPCONTAINER 未设置\r\n"
              "禁用隔离  是  DllCharacteristics NO_ISOLATION 已设置\r\n"
              "数字签名  否  未签名\r\n");
}

// SafeSEH counts as present either way: through a handler table in the load configuration, or
// through the NO_SEH DllCharacteristics bit with no configuration at all.
TEST(MitigationsTest, SafeSehFromTheHandlerTableOrNoSeh) {
    PeBuilder table = ConfigImage(false, 0x48);
    SetLoadConfigField(table, DataRaw(kConfigRva), "SEHandlerTable", 0x401200);
    SetLoadConfigField(table, DataRaw(kConfigRva), "SEHandlerCount", 3);
    EXPECT_NE(Report(table).find("SafeSEH  是  SEHandlerTable 00401200, SEHandlerCount 3\r\n"), std::string::npos);
    PeBuilder noSeh = LoaderImage(false);
    noSeh.Nt16(0x5E, 0x400);
    EXPECT_NE(Report(noSeh).find("SafeSEH  是  DllCharacteristics NO_SEH 已设置 (不使用SEH)\r\n"), std::string::npos);
}

// 64 zero bytes have no PE headers, and None has no file. Both give an empty report instead of
// rows of noes.
TEST(MitigationsTest, NothingWithoutAPeImage) {
    const ImageFile file = ImageFile::FromBytes(std::vector<uint8_t>(64, 0));
    EXPECT_EQ(ListMitigations(ViewerFile::Over(file), SectionList()).RowCount(), 0u);
    EXPECT_EQ(ListMitigations(ViewerFile::None(), SectionList()).RowCount(), 0u);
}

}  // namespace
}  // namespace vantle

/*
 * Checks the text table that ReportDataDirectories writes for the sixteen data directory entries.
 * It has a dashed frame and a heading, then one line per entry. Each line gives the entry's file
 * offset, its offset from e_lfanew, the RVA and size the caller passed, and a label. TableOf reads
 * the entries from the built image's PE32 or PE32+ optional header and passes the extra shift for
 * PE32+.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/image/TextFormat.h"
#include "core/report/DataDirectoryReport.h"
#include "support/PeBuilder.h"

namespace vantle {
namespace {

using test::PeBuilder;
using test::SplitLines;

const std::string kHeading =
    "        [成员]             [地址(RAW)]\t       [偏移量]         [数据:RVA]       [大小]         [说明]          "
    "         [结构]";

// The table as ReportDataDirectories writes it for the image's own entries.
std::vector<std::string> TableOf(const PeBuilder& pe) {
    ImageFile file = pe.File();
    DataDirectoryArray entries = pe.Is64() ? ReadOptionalHeader64(file).DataDirectories()
                                           : ReadOptionalHeader32(file).DataDirectories();
    std::string text;
    // For PE32+ the array sits 16 bytes further in, so the first entry's e_lfanew+0x78 becomes
    // e_lfanew+0x88.
    ReportDataDirectories(file, pe.Is64() ? 16 : 0, entries, text);
    return SplitLines(text);
}

TEST(DataDirectoryReportTest, TableFrame) {
    std::vector<std::string> lines = TableOf(PeBuilder::Pe32(0x80));
    // Two heading lines, sixteen entries, the closing dashes, and the empty piece after the final
    // line end.
    ASSERT_EQ(lines.size(), 2u + 16 + 1 + 1);
    EXPECT_EQ(lines[0], std::string(60, '-'));
    EXPECT_EQ(lines[1], kHeading);
    EXPECT_EQ(lines[18], std::string(60, '-'));
    EXPECT_EQ(lines[19], "");  // the table ends with a line end
}

TEST(DataDirectoryReportTest, ImportTableLineForLfanewE8) {
    // Entry 1 lies at 0xE8 + 0x78 + 8 = 0x168 in the file and is shown beside e_lfanew+0x080.
    std::vector<std::string> lines = TableOf(PeBuilder::Pe32(0xE8).DataDirectory(1, 0x2000, 0x3C));
    EXPECT_EQ(lines[3],
              "Import Table：              0x00000168     [e_lfanew+0x080]     0x00002000     0x0000003C     "
              "[ 导入表 ]     [IMAGE_DIRECTORY_ENTRY_IMPORT]");
}

TEST(DataDirectoryReportTest, EveryEntryLine) {
    struct Row {
        const char* name;
        const char* note;
    };
    const Row rows[16] = {
        {"Export Table：              ", "[ 导出表 ]     [IMAGE_DIRECTORY_ENTRY_EXPORT]"},
        {"Import Table：              ", "[ 导入表 ]     [IMAGE_DIRECTORY_ENTRY_IMPORT]"},
        {"Resources Table：           ", "[  资源  ]     [IMAGE_DIRECTORY_ENTRY_RESOURCE]"},
        {"Exception Table：           ", "[  异常  ]     [IMAGE_DIRECTORY_ENTRY_EXCEPTION]"},
        {"Security Table：            ", "[安全证书]     [IMAGE_DIRECTORY_ENTRY_SECURITY]"},
        {"Base relocation Table：     ", "[重定位表]     [IMAGE_DIRECTORY_ENTRY_BASERELOC]"},
        {"Debug：                     ", "[调试信息]     [IMAGE_DIRECTORY_ENTRY_DEBUG]"},
        {"Architecture(Copyrught)：   ",
         "[版权所有]     [IMAGE_DIRECTORY_ENTRY_ARCHITECTURE(IMAGE_DIRECTORY_ENTRY_COPYRIGHT)]"},
        {"Global Ptr：                ", "[全局指针]     [IMAGE_DIRECTORY_ENTRY_GLOBALPTR]"},
        {"Tread local storage(TLS)：  ", "[ TLS 表 ]     [IMAGE_DIRECTORY_ENTRY_TLS]"},
        {"Load configuration：        ", "[加载配置]     [IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG]"},
        {"Bound Import：              ", "[绑定导入]     [IMAGE_DIRECTORY_ENTRY_BOUND_IMPORT]"},
        {"Import Address Table(IAT)： ", "[ IAT 表 ]     [IMAGE_DIRECTORY_ENTRY_IAT]"},
        {"Delay Import：              ", "[延迟导入]     [IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT]"},
        {"COM descriptor：            ", "[  COM   ]     [IMAGE_DIRECTORY_ENTRY_COM_DESCRIPTOR]"},
        {"保留：                      ", "[  保留  ]     [NULL]"},
    };
    for (bool is64 : {false, true}) {
        SCOPED_TRACE(is64 ? "PE32+" : "PE32");
        PeBuilder pe = is64 ? PeBuilder::Pe64(0x80) : PeBuilder::Pe32(0x80);
        // Each entry gets distinct values, so every line's RVA and size can be matched to its
        // index.
        for (unsigned i = 0; i < 16; ++i) pe.DataDirectory(i, 0xA0000000u + i, 0x00B00000u + i);
        std::vector<std::string> lines = TableOf(pe);
        // Entry 0 with e_lfanew 0x80 lies at 0x80 + 0x78 = 0xF8, or at 0x80 + 0x88 = 0x108 for
        // PE32+.
        uint32_t directory = is64 ? 0x108 : 0xF8;
        for (unsigned i = 0; i < 16; ++i) {
            // Shown offsets run 078..0F0 (32-bit) or 088..100 (64-bit), always three digits.
            std::string expected = rows[i].name +
                                   Format("0x%08x     [e_lfanew+0x%03X]     0x%08X     0x%08X     ", directory + 8 * i,
                                          (is64 ? 0x88u : 0x78u) + 8 * i, 0xA0000000u + i, 0x00B00000u + i) +
                                   rows[i].note;
            EXPECT_EQ(lines[2 + i], expected);
        }
    }
}

TEST(DataDirectoryReportTest, Pe64ShownOffsetsEndAt100) {
    // PE32+ entry 15 with e_lfanew 0x80 lies at 0x80 + 0x100 = 0x180.
    std::vector<std::string> lines = TableOf(PeBuilder::Pe64(0x80));
    EXPECT_EQ(lines[2],
              "Export Table：              0x00000108     [e_lfanew+0x088]     0x00000000     0x00000000     "
              "[ 导出表 ]     [IMAGE_DIRECTORY_ENTRY_EXPORT]");
    EXPECT_EQ(lines[17],
              "保留：                      0x00000180     [e_lfanew+0x100]     0x00000000     0x00000000     "
              "[  保留  ]     [NULL]");
}

// NumberOfRvaAndSizes plays no part: all sixteen entries are listed with what they hold.
TEST(DataDirectoryReportTest, AllEntriesListedWhateverNumberOfRvaAndSizes) {
    // Only two entries are declared, yet entry 15 still shows its 0x1234 and 0x10 at 0x80 + 0xF0 =
    // 0x170.
    PeBuilder pe = PeBuilder::Pe32(0x80).Nt32(0x74, 2).DataDirectory(15, 0x1234, 0x10);
    std::vector<std::string> lines = TableOf(pe);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[17],
              "保留：                      0x00000170     [e_lfanew+0x0F0]     0x00001234     0x00000010     "
              "[  保留  ]     [NULL]");
}

// The entries come from the caller; the file only places the table.
TEST(DataDirectoryReportTest, EntriesAreTakenAsGiven) {
    DataDirectoryArray entries{};
    // The image's own entry 6 is never read. The Debug line shows the array's values at 0x40 +
    // 0x78 + 6 * 8 = 0xE8.
    entries[6] = {0xFFFFFFFF, 0x1C};
    std::string text;
    ReportDataDirectories(PeBuilder::Pe32(0x40).File(), 0, entries, text);
    std::vector<std::string> lines = SplitLines(text);
    EXPECT_EQ(lines[8],
              "Debug：                     0x000000e8     [e_lfanew+0x0A8]     0xFFFFFFFF     0x0000001C     "
              "[调试信息]     [IMAGE_DIRECTORY_ENTRY_DEBUG]");
}

}  // namespace
}  // namespace vantle

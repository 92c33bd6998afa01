/*
 * Tests FormatFileSummary's fifteen-line summary of a PE image, along with GetFileStatus,
 * ToTimeStamp32, FormatLinkerVersion and FormatSubsystem. Images are built in memory with
 * PeBuilder, mostly through Program. The file status is read from a separate path, so SetTimes can
 * change times without reopening the image. SetUp fixes TZ to UTC+8, so expected dates are UTC
 * plus eight hours. Section lists come from SectionListOf for the image at hand, and an empty list
 * checks the case with no sections.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/image/FileStatus.h"
#include "core/image/TextFormat.h"
#include "core/report/FileSummary.h"
#include "support/PeBuilder.h"
#include "support/SectionListOf.h"

namespace vantle {
namespace {

using test::PeBuilder;
using test::SectionListOf;
using test::SplitLines;
using test::TempFile;

// Sets a file's last access and last write times (seconds since 1970, UTC).
void SetTimes(const std::string& path, int64_t access, int64_t write) {
    // Nanoseconds stay zero. AT_FDCWD with flag 0 resolves a relative path from the current
    // directory and follows links.
    struct timespec times[2] = {};
    times[0].tv_sec = static_cast<time_t>(access);
    times[1].tv_sec = static_cast<time_t>(write);
    // In a void helper, a failed ASSERT only returns from the helper; the calling test carries on.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class FileSummaryTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Asia/Shanghai", 1);
        tzset();
    }

    // The summary of a built image whose file lies at `path` for its status. The image is
    // read from memory, so the file's access time stays as it was set.
    static std::vector<std::string> Summary(const PeBuilder& pe, const std::string& path, const SectionList& sections) {
        // The image bytes come from memory, so only the path's status is read from disk.
        return SplitLines(FormatFileSummary(pe.File(), path, sections));
    }
    static std::vector<std::string> Summary(const PeBuilder& pe, const SectionList& sections) {
        // The temp file gives the status a real path whose size matches the built bytes.
        TempFile file(pe.Bytes());
        return Summary(pe, file.Path(), sections);
    }
};

// .text: RVA 0x1000, raw data 0x400-0x5FF; .rdata: RVA 0x2000, raw data 0x600-0x7FF.
PeBuilder Program(bool is64 = false) {
    PeBuilder pe = is64 ? PeBuilder::Pe64(0xE8) : PeBuilder::Pe32(0xE8);
    // Byte 3 of the optional header becomes the minor linker number, so the line reads 14.29.
    // Subsystem 3 gives the console line. Nine entry bytes are set, of which the summary shows
    // eight.
    pe.Set8(pe.OptionalHeaderOffset() + 3, 29)
        .Subsystem(3)
        .EntryPoint(0x1010)
        .AddSection({".text", 0x800, 0x1000, 0x200, 0x400, 0x60000020})
        .AddSection({".rdata", 0x100, 0x2000, 0x200, 0x600, 0x40000040})
        .SetBytes(0x410, {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10, 0x53, 0x56, 0x57})
        .Resize(0x800);
    return pe;
}

TEST_F(FileSummaryTest, WholeSummary) {
    PeBuilder pe = Program();
    TempFile file(pe.Bytes());
    // Write time 1000000000 is 2001-09-09 01:46:40 UTC, shown as 09:46:40. Access time 1700000000
    // is 2023-11-14 22:13:20 UTC, shown as the 15th at 06:13:20.
    SetTimes(file.Path(), 1700000000, 1000000000);
    std::string text = FormatFileSummary(pe.File(), file.Path(), SectionListOf(pe));
    std::vector<std::string> lines = SplitLines(text);
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "是否PE文件    ：是");
    EXPECT_EQ(lines[1], "文件大小      ：2048 字节");
    // Creation time depends on when the temp file was made, so only its format is checked.
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("创建时间      ：\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d")))
        << lines[2];
    EXPECT_EQ(lines[3], "修改时间      ：2001.09.09 09:46:40");
    EXPECT_EQ(lines[4], "访问时间      ：2023.11.15 06:13:20");
    EXPECT_EQ(lines[5], "运行平台      ：Win32 位");
    EXPECT_EQ(lines[6], "PE文件头地址  ：0x000000E8");
    EXPECT_EQ(lines[7], "基地址        ：0x00400000");
    EXPECT_EQ(lines[8], "入口点EP(RVA) ：0x00001010");
    // Entry point 0x1010 lies 0x10 into .text (RVA 0x1000, raw 0x400), giving RAW 0x410.
    EXPECT_EQ(lines[9], "入口点OEP(RAW)：0x00000410");
    EXPECT_EQ(lines[10], "入口点EP所在节：[.text] [1/2]");
    EXPECT_EQ(lines[11], "入口点EP首字节：55 8B EC 83 EC 10 53 56 ");
    EXPECT_EQ(lines[12], "区段数目      ：2 个");
    EXPECT_EQ(lines[13], "链接器版本信息：14.29");
    EXPECT_EQ(lines[14], "子系统        ：Windows 控制台/字符子系统(Image runs in the Windows character subsystem.)");
    // Every line but the last ends with "\r\n".
    EXPECT_FALSE(text.ends_with("\r\n"));
}

TEST_F(FileSummaryTest, CreationTimeIsTheFilesBirthOrStatusChange) {
    time_t before = std::time(nullptr);
    TempFile file(std::string_view("MZ"));
    time_t after = std::time(nullptr);
    std::optional<FileStatus> status = GetFileStatus(file.Path());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->size, 2u);
    // A file just made: born (or last changed) now, whatever its other times say.
    SetTimes(file.Path(), 1000000000, 1000000000);
    status = GetFileStatus(file.Path());
    ASSERT_TRUE(status);
    // Two seconds of slack either side cover a clock tick between the reads.
    EXPECT_GE(status->creationTime, before - 2);
    EXPECT_LE(status->creationTime, after + 2);
    EXPECT_EQ(status->lastWriteTime, 1000000000);
    EXPECT_EQ(status->lastAccessTime, 1000000000);
    // A missing file and an empty path both give no status.
    EXPECT_FALSE(GetFileStatus(file.Dir() + "/missing"));
    EXPECT_FALSE(GetFileStatus(""));
}

TEST_F(FileSummaryTest, TimesOutsideThe32BitRangeAreMeaningless) {
    struct Case {
        int64_t seconds;
        int32_t stamp;
    };
    // Only 0 through 0x7FFFFFFF pass through unchanged. Any negative or larger value maps to -1,
    // never to its low 32 bits.
    for (Case c : {Case{0, 0}, Case{0x7FFFFFFF, 0x7FFFFFFF}, Case{0x80000000LL, -1}, Case{0x100000005LL, -1},
                   Case{-1, -1}, Case{-0x100000000LL, -1}})
        EXPECT_EQ(ToTimeStamp32(c.seconds), c.stamp) << c.seconds;

    PeBuilder pe = Program();
    TempFile file(pe.Bytes());
    // 2106: taken as its low 32 bits it would read as a date in 1970.
    SetTimes(file.Path(), 0x100000005LL, 0x80000000LL);
    std::vector<std::string> lines = Summary(pe, file.Path(), SectionListOf(pe));
    EXPECT_EQ(lines[3], "修改时间      ：无意义.");
    EXPECT_EQ(lines[4], "访问时间      ：无意义.");
    // Access time -86400 is a day before 1970 and so meaningless. Write time 0x7FFFFFFF is
    // 2038-01-19 03:14:07 UTC, shown as 11:14:07.
    SetTimes(file.Path(), -86400, 0x7FFFFFFF);
    lines = Summary(pe, file.Path(), SectionListOf(pe));
    EXPECT_EQ(lines[3], "修改时间      ：2038.01.19 11:14:07");
    EXPECT_EQ(lines[4], "访问时间      ：无意义.");
}

// Sizes of 2 GiB and more are shown whole, never as a negative number.
TEST_F(FileSummaryTest, LargeFileSize) {
    // These sizes sit at the 2 GiB and 4 GiB edges, where a signed or 32-bit value would go
    // negative or wrap.
    for (uint64_t size : {uint64_t{0x7FFFFFFF}, uint64_t{0x80000005}, uint64_t{0x100000005}}) {
        TempFile file(Program().Bytes());
        ASSERT_EQ(::truncate(file.Path().c_str(), static_cast<off_t>(size)), 0);  // sparse: no space used
        std::optional<ImageFile> image = ImageFile::Open(file.Path());
        ASSERT_TRUE(image);
        // An empty section list is enough, since only the size line is checked.
        std::vector<std::string> lines = SplitLines(FormatFileSummary(*image, file.Path(), SectionList{}));
        EXPECT_EQ(lines[1], "文件大小      ：" + std::to_string(size) + " 字节");
    }
}

// The file vanished between opening and the summary: the size of the image read, no times.
TEST_F(FileSummaryTest, StatusThatCannotBeRead) {
    PeBuilder pe = Program();
    // The path does not exist, so the size comes from the image bytes (0x800 = 2048) and all three
    // times read as meaningless. The entry-point lines still come from the image and the list.
    std::vector<std::string> lines = Summary(pe, "/nonexistent/vantle/image.exe", SectionListOf(pe));
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[1], "文件大小      ：2048 字节");
    EXPECT_EQ(lines[2], "创建时间      ：无意义.");
    EXPECT_EQ(lines[3], "修改时间      ：无意义.");
    EXPECT_EQ(lines[4], "访问时间      ：无意义.");
    EXPECT_EQ(lines[10], "入口点EP所在节：[.text] [1/2]");
}

TEST_F(FileSummaryTest, LibraryWithEntryPointZero) {
    PeBuilder pe = Program().FileCharacteristics(0x2102).EntryPoint(0);
    std::vector<std::string> lines = Summary(pe, SectionListOf(pe));
    EXPECT_EQ(lines[8], "入口点EP(RVA) ：0x00000000");
    EXPECT_EQ(lines[9], "入口点OEP(RAW)：0x00000000");
    // An entry point of 0 lies in the headers, so RAW equals RVA and the first bytes are the
    // file's opening bytes.
    EXPECT_EQ(lines[10], "入口点EP所在节：文件头");
    EXPECT_EQ(lines[11], "入口点EP首字节：4D 5A 90 00 03 00 00 00 ");
}

TEST_F(FileSummaryTest, EntryPointOutsideTheFile) {
    struct Case {
        const char* what;
        uint32_t entryPoint;
        size_t fileSize;
        bool withSections;
    };
    const Case cases[] = {
        {"in .text, past its raw data", 0x1400, 0x800, true},
        {"in no section", 0x9000, 0x800, true},
        {"between the headers and .text", 0x0F00, 0x800, true},
        {"in .rdata, cut by the end of the file", 0x2100, 0x700, true},
        {"no section list", 0x1010, 0x800, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case either puts the entry point where no section maps it to file data or drops the
        // section list. For example, 0x2100 in .rdata maps to RAW 0x700, exactly the file size.
        PeBuilder pe = Program().EntryPoint(c.entryPoint).Resize(c.fileSize);
        std::vector<std::string> lines = Summary(pe, c.withSections ? SectionListOf(pe) : SectionList{});
        ASSERT_EQ(lines.size(), 15u);
        EXPECT_EQ(lines[8], Format("入口点EP(RVA) ：0x%08X", c.entryPoint));
        EXPECT_EQ(lines[9], "入口点OEP(RAW)：0xFFFFFFFF");
        EXPECT_EQ(lines[10], "入口点EP所在节：超出范围");
        EXPECT_EQ(lines[11], "入口点EP首字节：超出范围");
    }
}

TEST_F(FileSummaryTest, EntryBytesEndingAtTheEndOfTheFile) {
    PeBuilder pe = Program().EntryPoint(0x11FD);  // three bytes before the end of .text's raw data
    // RAW 0x5FD plus three bytes reaches 0x600, the new end of file, so fewer than eight bytes are
    // shown and [End] marks the cut.
    pe.SetBytes(0x5FD, {0xC3, 0xCC, 0x90}).Resize(0x600);
    std::vector<std::string> lines = Summary(pe, SectionListOf(pe));
    EXPECT_EQ(lines[9], "入口点OEP(RAW)：0x000005FD");
    EXPECT_EQ(lines[11], "入口点EP首字节：C3 CC 90 [End]");
}

TEST_F(FileSummaryTest, Pe64ShowsItsWholeBase) {
    // mingw's x64 libstdc++-6.dll has its base above 4 GiB, at 0x3BE960000.
    PeBuilder low = Program(true).ImageBase(0x0000000000400000ull);
    // PE32+ shows the base in 16 hex digits, even when the value fits in 32 bits.
    EXPECT_EQ(Summary(low, SectionListOf(low))[7], "基地址        ：0x0000000000400000");
    // Subsystem 10 gives the EFI application line.
    PeBuilder pe = Program(true).ImageBase(0x00000003BE960000ull).Subsystem(10);
    std::vector<std::string> lines = Summary(pe, SectionListOf(pe));
    EXPECT_EQ(lines[5], "运行平台      ：Win64 位");
    EXPECT_EQ(lines[7], "基地址        ：0x00000003BE960000");
    EXPECT_EQ(lines[10], "入口点EP所在节：[.text] [1/2]");
    EXPECT_EQ(lines[13], "链接器版本信息：14.29");
    EXPECT_EQ(lines[14], "子系统        ：EFI 应用程序(EFI APPLICATION.)");
}

// The entry-point lines come from the list rebuilt for the file at hand.
TEST_F(FileSummaryTest, FileAThenFileB) {
    PeBuilder a = Program();
    PeBuilder b = PeBuilder::Pe32(0x80)
                      .EntryPoint(0x5008)
                      .AddSection({"CODE", 0x1000, 0x1000, 0x200, 0x200})
                      .AddSection({"DATA", 0x1000, 0x2000, 0x200, 0x400})
                      .AddSection({"BSS", 0x1000, 0x5000, 0x200, 0x600})
                      .Resize(0x800);
    SectionList sections = SectionListOf(a);
    EXPECT_EQ(Summary(a, sections)[10], "入口点EP所在节：[.text] [1/2]");
    // The list is emptied and rebuilt from B, so no section of A can leak into B's lines.
    sections.RemoveAllSections();
    sections = SectionListOf(b);
    std::vector<std::string> lines = Summary(b, sections);
    // Entry point 0x5008 is 8 bytes into BSS (RVA 0x5000, raw 0x600), giving 0x608, section 3 of
    // 3.
    EXPECT_EQ(lines[9], "入口点OEP(RAW)：0x00000608");
    EXPECT_EQ(lines[10], "入口点EP所在节：[BSS] [3/3]");
    EXPECT_EQ(lines[12], "区段数目      ：3 个");
}

TEST_F(FileSummaryTest, LinkerVersionAndSubsystem) {
    struct Case {
        const char* what;
        PeBuilder pe;
        const char* version;
        const char* subsystem;
    };
    PeBuilder wide = PeBuilder::Pe32();
    // Linker bytes 0xFF and 0x80 must print as 255.128, not as negative numbers, and subsystem
    // 0xFFFF is out of range.
    wide.Set8(wide.OptionalHeaderOffset() + 2, 0xFF).Set8(wide.OptionalHeaderOffset() + 3, 0x80).Subsystem(0xFFFF);
    PeBuilder pe64 = PeBuilder::Pe64();
    pe64.Set8(pe64.OptionalHeaderOffset() + 2, 2).Set8(pe64.OptionalHeaderOffset() + 3, 56).Subsystem(1);
    const Case cases[] = {
        {"default", PeBuilder::Pe32(), "14.0", "Windows 图形用户界面/图形接口子系统(Image runs in the Windows GUI subsystem.)"},
        {"bytes are unsigned", wide, "255.128", "超出可判断范围(error.)"},
        {"PE32+", pe64, "2.56", "无子系统/一般为驱动(Image doesn't require a subsystem.)"},
        {"ends before the optional header", PeBuilder::Pe32().Resize(0x80 + 0x18), "0.0", "未知(Unknown subsystem.)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageFile file = c.pe.File();
        EXPECT_EQ(FormatLinkerVersion(file), c.version);
        EXPECT_EQ(FormatSubsystem(file), c.subsystem);
    }
}

// A PE file that ends right after its file header still gives all fifteen lines.
TEST_F(FileSummaryTest, TruncatedImageGivesAllLines) {
    // 0x80 + 0x18 = 152 bytes. Fields past the end read as zero, and the raw entry point reads
    // 0xFFFFFFFF.
    PeBuilder pe = PeBuilder::Pe32(0x80).Resize(0x80 + 0x18);
    std::vector<std::string> lines = Summary(pe, SectionList{});
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[1], "文件大小      ：152 字节");
    EXPECT_EQ(lines[7], "基地址        ：0x00000000");
    EXPECT_EQ(lines[9], "入口点OEP(RAW)：0xFFFFFFFF");
    EXPECT_EQ(lines[12], "区段数目      ：0 个");
    EXPECT_EQ(lines[14], "子系统        ：未知(Unknown subsystem.)");
}

}  // namespace
}  // namespace vantle

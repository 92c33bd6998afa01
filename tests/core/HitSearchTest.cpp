#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/image/Gbk.h"
#include "core/tools/HitSearch.h"
#include "core/tools/HitStepping.h"
#include "core/tools/TextPositions.h"

namespace vantle {
namespace {

// The window's rule on the program's own bytes: a byte offset b into the GBK text is the
// position (ASCII bytes before b) + (other bytes before b) / 2, less the line feeds before b.
int64_t GbkWindowPosition(const std::string& gbk, size_t b) {
    int64_t ascii = 0, feeds = 0;
    for (size_t i = 0; i < b; ++i) {
        unsigned char c = static_cast<unsigned char>(gbk[i]);
        if (c < 0x80) ++ascii;
        if (c == '\n') ++feeds;
    }
    return ascii + (static_cast<int64_t>(b) - ascii) / 2 - feeds;
}

TEST(HitSearchTest, FindsEveryOccurrenceAtWindowPositions) {
    struct Case {
        const char* name;
        std::string text;
        std::string pattern;
        std::vector<Hit> hits;
    };
    const std::vector<Case> cases = {
        {"plain", "one Section two section", "section", {{4, 11}, {16, 23}}},
        {"both sides ignore ASCII case", "MACHINE Machine machine", "MaChInE", {{0, 7}, {8, 15}, {16, 23}}},
        {"resumes after each occurrence", "aaaaa", "aa", {{0, 2}, {2, 4}}},
        {"a line end counts one", "ab\r\ncd\r\nab", "ab", {{0, 2}, {6, 8}}},
        {"a pattern after line ends", "x\r\n\r\n\r\nsection", "section", {{4, 11}}},
        {"a CJK character counts one", "区段表 Section", "section", {{4, 11}}},
        {"CJK pattern counts one per character", "数据目录表\r\n目录表", "目录表", {{2, 5}, {6, 9}}},
        {"CJK letters are not folded", "ＡＢ ab", "ａｂ", {}},
        {"no occurrence", "DOS header", "machine", {}},
        {"empty pattern occurs nowhere", "abc", "", {}},
        {"pattern longer than text", "ab", "abc", {}},
        {"full-width colon and tab", "名称：\tA 名称：\ta", "：\ta", {{2, 5}, {8, 11}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindAllHits(c.text, c.pattern), c.hits) << c.name;
    }
}

TEST(HitSearchTest, PositionsAgreeWithTheRuleOnGbkBytes) {
    const std::string text =
        "IMAGE_DOS_HEADER (DOS文件头)\r\n"
        "  [00000000h] e_magic  : 5A4Dh  \"MZ\" 魔术数字\r\n"
        "\r\n"
        "区段表 Section Table\r\n"
        "  .text 节区 section\r\n";
    const std::string gbk = Utf8ToGbk(text);
    const std::string gbkLower = LowerAscii(gbk);
    for (const std::string pattern : {"section", "h]", "文件头", "\"mz\""}) {
        const std::string gbkPattern = LowerAscii(Utf8ToGbk(pattern));
        std::vector<Hit> expected;
        for (size_t at = gbkLower.find(gbkPattern); at != std::string::npos;
             at = gbkLower.find(gbkPattern, at + gbkPattern.size())) {
            int32_t start = static_cast<int32_t>(GbkWindowPosition(gbkLower, at));
            int32_t length = static_cast<int32_t>(GbkWindowPosition(gbkPattern, gbkPattern.size()));
            expected.push_back({start, start + length});
        }
        ASSERT_FALSE(expected.empty()) << pattern;
        EXPECT_EQ(FindAllHits(text, pattern), expected) << pattern;
    }
}

TEST(HitSearchTest, StopsWhenTheCallerSaysSo) {
    std::vector<Hit> seen;
    size_t found = FindHits("ab ab ab ab", "ab", [&](const Hit& hit) {
        seen.push_back(hit);
        return seen.size() < 2;
    });
    EXPECT_EQ(found, 2u);
    EXPECT_EQ(seen, (std::vector<Hit>{{0, 2}, {3, 5}}));
}

TEST(HitSearchTest, LongTextsAreSearchedPieceByPiece) {
    // Occurrences around multiples of 256 KiB, where one piece of the search ends and the next
    // begins (ending right at the end of a piece, straddling it, starting right at it), with
    // Chinese characters and line ends before them.
    std::string text;
    while (text.size() < 1100 * 1024) text += "区段 line\r\n";
    constexpr size_t kKiB = 1024;
    for (size_t at : {256 * kKiB - 3, 512 * kKiB - 6, 512 * kKiB, 768 * kKiB - 1, 1024 * kKiB - 5, 1024 * kKiB + 2})
        text.replace(at, 6, "NeEdLe");
    std::vector<Hit> expected;
    const std::string lower = LowerAscii(text);
    for (size_t p = lower.find("needle"); p != std::string::npos; p = lower.find("needle", p + 6)) {
        const auto start = static_cast<int32_t>(WindowPosition(text, p));
        expected.push_back({start, start + 6});
    }
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(FindAllHits(text, "needle"), expected);

    // Between pieces without an occurrence the search asks whether to go on.
    int asked = 0;
    const size_t found = FindHits(text, "absent", [](const Hit&) { return true; }, [&] { return ++asked < 2; });
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(found, 0u);
}

TEST(HitSearchTest, SteppingThroughHits) {
    struct Case {
        int32_t current;
        bool forward;
        int32_t count;
        int32_t next;
    };
    const Case cases[] = {
        {FirstStepOrigin(true), true, 17, 0}, {FirstStepOrigin(false), false, 17, 0},
        {0, true, 17, 1},                      {15, true, 17, 16},
        {16, true, 17, 16},                    {16, false, 17, 15},
        {0, false, 17, 0},                     {-1, true, 1, 0},
        {0, true, 1, 0},                       {2147483646, true, 2147483647, 2147483646},
        {5, true, 3, 5},                       {-1, false, 3, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepHit(c.current, c.forward, c.count), c.next) << c.current << " " << c.forward << " " << c.count;
    EXPECT_EQ(FindCountText(0, 17), "查找: [1/17]");
    EXPECT_EQ(FindCountText(16, 17), "查找: [17/17]");
    EXPECT_EQ(FindCountText(5, 0), "查找: [0/0]");
    EXPECT_EQ(FindCountText(2147483646, 2147483647), "查找: [2147483647/2147483647]");
}

TEST(HitSearchTest, MeasureLine) {
    const std::string text = "ab\r\n区段\tz\n\r\r\nlast 行";
    LineExtent line = MeasureLine(text, 0);
    EXPECT_EQ(line.next, 4u);
    EXPECT_TRUE(line.hasLineEnd);
    EXPECT_EQ(line.positions, 3);  // a, b and the line end
    EXPECT_EQ(line.columns, 2);
    line = MeasureLine(text, 4);  // "区段\tz\n": a bare line feed ends the line too
    EXPECT_EQ(line.next, 13u);
    EXPECT_EQ(line.positions, 5);
    EXPECT_EQ(line.columns, 6);
    line = MeasureLine(text, 13);  // "\r\r\n": the first '\r' is a character
    EXPECT_EQ(line.next, 16u);
    EXPECT_EQ(line.positions, 2);
    EXPECT_EQ(line.columns, 1);
    line = MeasureLine(text, 16);
    EXPECT_EQ(line.next, text.size());
    EXPECT_FALSE(line.hasLineEnd);
    EXPECT_EQ(line.positions, 6);
    EXPECT_EQ(line.columns, 7);
    // The lines' positions add up to the text's.
    int64_t total = 0;
    for (size_t start = 0;;) {
        line = MeasureLine(text, start);
        total += line.positions;
        if (!line.hasLineEnd) break;
        start = line.next;
    }
    EXPECT_EQ(total, WindowLength(text));
    EXPECT_EQ(MeasureLine("", 0).positions, 0);
}

TEST(HitSearchTest, WindowLengthAndPosition) {
    EXPECT_EQ(WindowLength(""), 0);
    EXPECT_EQ(WindowLength("a\r\nb"), 3);
    EXPECT_EQ(WindowLength("中文\r\n"), 3);
    EXPECT_EQ(WindowPosition("中文\r\nab", 8), 3);    // 'a' follows two characters and a line end
    EXPECT_EQ(WindowPosition("ab", 99), 2);          // clamped to the text
    EXPECT_EQ(LowerAscii("ABC xyz 区段 Z"), "abc xyz 区段 z");
}

}  // namespace
}  // namespace vantle

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/image/Gbk.h"
#include "core/tools/HitSearch.h"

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

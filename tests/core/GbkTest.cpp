#include <gtest/gtest.h>

#include "core/image/Gbk.h"

namespace vantle {
namespace {

TEST(GbkTest, RoundTripsEveryText) {
    struct Case {
        std::string gbk;
        std::string utf8;
    };
    const Case cases[] = {
        {"KERNEL32.dll", "KERNEL32.dll"},
        {"\xCE\xC4\xBC\xFE\xD0\xC5\xCF\xA2", "文件信息"},
        {"\xA3\xBA", "："},
        {"\x80", "€"},
        // Bytes that are no GBK character are kept as private-use characters.
        {"\xFF", "\xEF\x9F\xBF"},                      // U+F7FF
        {"a\x81", "a\xEF\x9E\x81"},                    // a lead byte at the end
        {"\x81\x20", "\xEF\x9E\x81 "},                 // a lead byte before an invalid trail byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
        EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
    }
}

TEST(GbkTest, EncodesTheProgramsTexts) {
    EXPECT_EQ(Utf8ToGbk("结束:整个文件的结构解析完毕!!\r\n"),
              "\xBD\xE1\xCA\xF8:\xD5\xFB\xB8\xF6\xCE\xC4\xBC\xFE\xB5\xC4\xBD\xE1\xB9\xB9\xBD\xE2\xCE\xF6\xCD\xEA\xB1\xCF!!\r\n");
    // A character GBK cannot hold.
    EXPECT_EQ(Utf8ToGbk("a😀b"), "a?b");
    // Invalid UTF-8 bytes pass through.
    EXPECT_EQ(Utf8ToGbk("a\xC3"), "a\xC3");
}

TEST(GbkTest, Utf8Length) {
    EXPECT_EQ(Utf8Length("abc"), 3u);
    EXPECT_EQ(Utf8Length("文件a"), 3u);
    EXPECT_EQ(Utf8Length(""), 0u);
}

}  // namespace
}  // namespace vantle

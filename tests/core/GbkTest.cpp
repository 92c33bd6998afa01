#include <gtest/gtest.h>

#include <iconv.h>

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

// The C library's converter, the reference the tables were made from.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() { iconv_close(cd_); }
    bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    // The whole of `in` converted, or nullopt-like false.
    bool Convert(std::string in, std::string& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[16];
        char* src = in.data();
        size_t srcLeft = in.size();
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) return false;
        out.assign(buffer, static_cast<size_t>(dst - buffer));
        return true;
    }

private:
    iconv_t cd_;
};

std::string Utf8Of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// Every two-byte code and every character of the Basic Multilingual Plane convert as the C
// library's CP936 converter has them; what it rejects takes the private-use or '?' form.
TEST(GbkTest, TablesMatchTheCLibrary) {
    Iconv decoder("UTF-8", "CP936"), encoder("CP936", "UTF-8");
    ASSERT_TRUE(decoder.Valid() && encoder.Valid());
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
        for (unsigned trail = 0x00; trail <= 0xFF; trail += (trail < 0x40 ? 0x1F : 1)) {
            std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            std::string expected;
            if (!decoder.Convert(pair, expected)) {
                std::string first, second;
                if (!decoder.Convert(pair.substr(0, 1), first)) first = Utf8Of(0xF700 + lead);
                second = trail < 0x80 ? pair.substr(1) : (decoder.Convert(pair.substr(1), second) ? second : Utf8Of(0xF700 + trail));
                expected = first + second;
            }
            ASSERT_EQ(GbkToUtf8(pair), expected) << std::hex << lead << " " << trail;
            ASSERT_EQ(Utf8ToGbk(expected), pair) << std::hex << lead << " " << trail;
        }
    }
    for (char32_t c = 0x80; c < 0x10000; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        if (c >= 0xF700 && c <= 0xF7FF) continue;  // the bytes of the file, checked above
        std::string expected;
        if (!encoder.Convert(Utf8Of(c), expected)) expected = "?";
        ASSERT_EQ(Utf8ToGbk(Utf8Of(c)), expected) << std::hex << static_cast<uint32_t>(c);
    }
    // Forms that are no character: a surrogate, an overlong form, beyond U+10FFFF.
    EXPECT_EQ(Utf8ToGbk("\xED\xA0\x80|\xC1\x81|\xF4\x90\x80\x80"), "?|?|?");
}

TEST(GbkTest, ControlBytesAsPrivateUse) {
    const std::string bytes("A\x1B[31m\r\n\t\x7F\x01\xCE\xC4\xFF", 14);
    EXPECT_EQ(GbkToUtf8(bytes), "A\x1B[31m\r\n\t\x7F\x01文\xEF\x9F\xBF");
    SetControlBytesAsPrivateUse(true);
    std::string marked = GbkToUtf8(bytes);
    SetControlBytesAsPrivateUse(false);
    // U+F71B, U+F70D, U+F70A, U+F709, U+F77F, U+F701.
    EXPECT_EQ(marked, "A\xEF\x9C\x9B[31m\xEF\x9C\x8D\xEF\x9C\x8A\xEF\x9C\x89\xEF\x9D\xBF\xEF\x9C\x81文\xEF\x9F\xBF");
    EXPECT_EQ(Utf8ToGbk(marked), bytes);
    std::string appended = "x";
    AppendGbkAsUtf8(appended, bytes);
    EXPECT_EQ(appended, "x" + GbkToUtf8(bytes));
}

TEST(GbkTest, Utf8Length) {
    EXPECT_EQ(Utf8Length("abc"), 3u);
    EXPECT_EQ(Utf8Length("文件a"), 3u);
    EXPECT_EQ(Utf8Length(""), 0u);
}

}  // namespace
}  // namespace vantle

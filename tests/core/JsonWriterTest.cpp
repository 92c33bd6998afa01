/*
 * Tests JsonWriter by writing small objects into an in-memory sink and parsing the text back with
 * rapidjson, so most checks are made on parsed values rather than on raw formatting. The Object
 * helper wraps each test's members in one object, flushes, can hand back the raw text, and reports
 * a parse failure together with that text. Byte-for-byte comparisons are used only where exact
 * output is the point: the one-shot JsonRow path and the printable-ASCII mode. The cases cover
 * code-page file names with their hex fallback, UTF-8 checking, timestamps, flag naming, the
 * anomaly cap and the size of the pieces handed to the sink.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/JsonWriter.h"

namespace vantle {
namespace {

// Gathers everything the writer emits into one string and records the size of the largest single
// Write call.
struct StringSink final : TextSink {
    std::string text;
    // The bounded-pieces test reads this to see whether the writer ever passed the sink more than
    // one block at a time.
    size_t largestPiece = 0;
    void Write(std::string_view piece) override {
        text.append(piece);
        largestPiece = std::max(largestPiece, piece.size());
    }
};

// One object written by `write`, parsed back.
template <class Write>
rapidjson::Document Object(Write write, bool asciiOnly = false, std::string* text = nullptr) {
    // The sink outlives the inner block, so its text can be read and parsed after the writer has
    // gone.
    StringSink sink;
    {
        // The block ends the writer's life before sink.text is copied or parsed.
        JsonWriter w(sink, asciiOnly);
        w.StartObject();
        write(w);
        w.EndObject();
        w.Flush();
    }
    // The raw text is handed back before parsing, so callers can compare exact bytes even when
    // parsing fails.
    if (text != nullptr) *text = sink.text;
    rapidjson::Document d;
    // Parses with an explicit length, so the text needs no terminator and an embedded NUL byte
    // does not cut it short.
    d.Parse(sink.text.data(), sink.text.size());
    // A parse error fails the test and prints the full text, but the document is still returned,
    // so the caller's own checks still run.
    EXPECT_FALSE(d.HasParseError()) << sink.text;
    return d;
}

// Copies using the stored length, so control bytes and NUL bytes inside a JSON string survive the
// copy.
std::string StringOf(const rapidjson::Value& v) { return std::string(v.GetString(), v.GetStringLength()); }

// Each case gives the input bytes, the decoded text expected in "name", and the expected
// "name_hex" if one should appear. The hex is two uppercase digits per input byte: "ab\xB0" gives
// 6162B0. It is written only when some byte could not be decoded, and each such byte becomes
// U+FFFD (EF BF BD) in the text.
TEST(JsonWriterTest, FileTextsDecodeAsTheWindowsAndKeepInvalidBytesInHex) {
    struct Case {
        std::string bytes;
        std::string text;
        const char* hex;  // nullptr: no key_hex
    };
    const Case cases[] = {
        {"KERNEL32.dll", "KERNEL32.dll", nullptr},
        {"\"a\\b\"", "\"a\\b\"", nullptr},  // quotes and backslashes are escaped, not cut
        {"\xD6\xD0\xCE\xC4.dll", "中文.dll", nullptr},
        {std::string("a\x01z", 3), std::string("a\x01z", 3), nullptr},  // a control byte is a character
        {"ab\xB0", "ab\xEF\xBF\xBD", "6162B0"},                          // a lead byte without its trail
        {"\xFF\xD6\xD0", "\xEF\xBF\xBD中", "FFD6D0"},                    // no character of the code page
        {"", "", nullptr},
    };
    for (const Case& c : cases) {
        // Each case gets its own object, so a failure in one case cannot leak into the key checks
        // of another.
        rapidjson::Document d = Object([&](JsonWriter& w) { w.FileTextMember("name", c.bytes); });
        EXPECT_EQ(StringOf(d["name"]), c.text) << c.bytes;
        // Valid input must produce no hex key at all, not an empty one.
        if (c.hex == nullptr) EXPECT_FALSE(d.HasMember("name_hex")) << c.bytes;
        else EXPECT_EQ(StringOf(d["name_hex"]), c.hex) << c.bytes;
    }
}

// A list's rows written in one go are the same bytes as the writer's own calls make, in both
// target encodings, whatever the names hold; and rows sit in the list as any other value.
TEST(JsonWriterTest, RowsWrittenInOneGoAreTheSameDocument) {
    // The same awkward names as the decoding test are reused, so the one-shot row path is checked
    // against every escaping and fallback branch, including the name_hex key.
    const std::string names[] = {
        "KERNEL32.dll", "\"a\\b\"", "\xD6\xD0\xCE\xC4.dll", std::string("a\x01z", 3), "ab\xB0", "\xFF\xD6\xD0", "",
        std::string(70000, 'n'),  // longer than an output block
    };
    // Both output modes are checked, because ASCII-only changes how every non-ASCII character is
    // escaped.
    for (bool asciiOnly : {false, true}) {
        auto list = [&](bool inOneGo) {
            std::string text;
            Object(
                [&](JsonWriter& w) {
                    w.Member("before", uint64_t{1});
                    w.Key("rows");
                    w.StartArray();
                    uint64_t n = 0;
                    for (const std::string& name : names) {
                        // n++ yields the old n, so the first row gets value UINT64_MAX and rva 1,
                        // the second UINT64_MAX-1 and rva 2, and so on.
                        const uint64_t big = UINT64_MAX - n++;
                        // The two branches make the same calls in the same order; only the writer
                        // path differs, so any difference in output is the row's own.
                        if (inOneGo) {
                            JsonRow row(w);
                            row.Member("rva", n);
                            row.Member("value", big);
                            row.Member("kind", "name");
                            row.FileTextMember("name", name);
                            row.End();
                        } else {
                            w.StartObject();
                            w.Member("rva", n);
                            w.Member("value", big);
                            w.Member("kind", "name");
                            w.FileTextMember("name", name);
                            w.EndObject();
                        }
                    }
                    w.EndArray();
                    w.Member("after", uint64_t{0});
                },
                asciiOnly, &text);
            return text;
        };
        // The whole raw text is compared, including the "before" and "after" members around the
        // array. This also checks that the row leaves the writer ready for the next sibling value.
        const std::string rows = list(true);
        EXPECT_EQ(rows, list(false)) << asciiOnly;
        // The first row's value is UINT64_MAX followed by a comma before "kind". This shows the
        // number is written as an exact decimal with nothing lost to floating point.
        EXPECT_NE(rows.find("\"value\":18446744073709551615,"), std::string::npos);
    }
}

// Each case is marked valid or invalid UTF-8. Invalid cases include an overlong form, a surrogate,
// a code point past U+10FFFF and a sequence cut short.
TEST(JsonWriterTest, InvalidUtf8NeverReachesTheDocument) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"plain/path", true},      {"caf\xC3\xA9", true},  {"\xF0\x9F\x98\x80", true},
        {"\xC3\x28", false},       {"\xC0\xAF", false},    {"\xED\xA0\x80", false},  // surrogate
        {"\xF4\x90\x80\x80", false},                                                // beyond U+10FFFF
        {"\xE4\xB8", false},                                                        // cut short
    };
    for (const Case& c : cases) {
        // Checks the validator on its own first, so a failure here is told apart from a failure in
        // the writer.
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << HexBytes(c.bytes);
        rapidjson::Document d = Object([&](JsonWriter& w) {
            w.Utf8BytesMember("path", c.bytes);
            // Member with a string_view gets the same invalid bytes but no hex companion. Only its
            // output's validity is checked, at the end of the loop.
            w.Member("text", std::string_view(c.bytes));
        });
        EXPECT_TRUE(IsValidUtf8(StringOf(d["path"])));
        // The hex companion appears exactly when the input was invalid.
        EXPECT_EQ(d.HasMember("path_hex"), !c.valid);
        if (!c.valid) {
            EXPECT_EQ(StringOf(d["path_hex"]), HexBytes(c.bytes));
            // At least one replacement character marks where the undecodable bytes were.
            EXPECT_NE(StringOf(d["path"]).find("\xEF\xBF\xBD"), std::string::npos);
        }
        EXPECT_TRUE(IsValidUtf8(StringOf(d["text"])));
    }
}

// Each case pairs a 32-bit stamp with its expected UTC text, or nullptr where the _utc key must be
// JSON null. Stamp 0 and stamps with the top bit set (0x80000000 and up) get null, while 1 through
// 0x7FFFFFFF get a time.
TEST(JsonWriterTest, StampsHaveTheirUtcTimeOrNull) {
    struct Case {
        uint32_t stamp;
        const char* utc;  // nullptr: null
    };
    const Case cases[] = {
        {0, nullptr},
        {1, "1970-01-01T00:00:01Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {0x48025287, "2008-04-13T18:35:51Z"},
        {0x7FFFFFFF, "2038-01-19T03:14:07Z"},
        {0x80000000, nullptr},
        {0xFFFFFFFF, nullptr},
    };
    for (const Case& c : cases) {
        rapidjson::Document d = Object([&](JsonWriter& w) { w.StampMember("TimeDateStamp", c.stamp); });
        // The raw stamp is always written as an unsigned number, even when its _utc companion is
        // null.
        ASSERT_TRUE(d["TimeDateStamp"].IsUint());
        EXPECT_EQ(d["TimeDateStamp"].GetUint(), c.stamp);
        // The _utc key is still present when no time can be given; it holds null rather than being
        // left out.
        if (c.utc == nullptr) EXPECT_TRUE(d["TimeDateStamp_utc"].IsNull()) << c.stamp;
        else EXPECT_EQ(StringOf(d["TimeDateStamp_utc"]), c.utc);
    }
}

// A flag's name is listed only when every bit of its mask is set. For 0x0D (binary 1101): 0x1 is
// set, giving ONE; 0x6 needs both 0x2 and 0x4, but only 0x4 is set; 0x8 is set, giving EIGHT. So
// f_flags holds two names.
TEST(JsonWriterTest, IntegersAreExactAndFlagsNamedOnlyWhenAllTheirBitsAreSet) {
    constexpr JsonFlag kFlags[] = {{0x1, "ONE"}, {0x6, "TWO_BITS"}, {0x8, "EIGHT"}};
    rapidjson::Document d = Object([&](JsonWriter& w) {
        w.Member("max", UINT64_MAX);
        w.Member("base", uint64_t{0xFFFFFFFF80000000});
        w.FlagsMember("f", 0x0D, kFlags);  // 0x4 alone does not name TWO_BITS
        w.FlagsMember("g", 0x06, kFlags);
    });
    EXPECT_EQ(d["max"].GetUint64(), UINT64_MAX);
    EXPECT_EQ(d["base"].GetUint64(), 0xFFFFFFFF80000000u);
    // Names come out in the order of the flag table, so the second entry is EIGHT.
    ASSERT_EQ(d["f_flags"].Size(), 2u);
    EXPECT_EQ(StringOf(d["f_flags"][0]), "ONE");
    EXPECT_EQ(StringOf(d["f_flags"][1]), "EIGHT");
    // With 0x06 both bits of TWO_BITS are set, and neither ONE nor EIGHT matches.
    ASSERT_EQ(d["g_flags"].Size(), 1u);
    EXPECT_EQ(StringOf(d["g_flags"][0]), "TWO_BITS");
}

// The same members are written in both modes. The ASCII-only text must hold only printable ASCII
// characters and must parse to a document equal to the plain one.
TEST(JsonWriterTest, AsciiOnlyEscapesEveryOtherCharacterAndMeansTheSame) {
    std::string ascii;
    std::string plain;
    auto write = [](JsonWriter& w) {
        w.FileTextMember("name", "\xD6\xD0\x1B[31m");
        w.Member("text", "\xC2\x9B" "c");  // a C1 control character
    };
    rapidjson::Document a = Object(write, true, &ascii);
    rapidjson::Document p = Object(write, false, &plain);
    // Checks every byte of the raw text, including the escape byte and the C1 character, which
    // must both have become escapes.
    for (char c : ascii) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << ascii;
    EXPECT_EQ(a, p);
    // The code-page bytes decode to 中, and the escape byte and the text after it are kept as
    // characters.
    EXPECT_EQ(StringOf(a["name"]), "中\x1B[31m");
}

// Adds 1005 anomalies. The first kMaxKept (1000, as shown by index 999 and a drop count of 5) are
// kept in order, and the rest are only counted.
TEST(JsonWriterTest, AnomaliesKeepTheFirstThousandAndCountTheRest) {
    JsonAnomalies anomalies;
    for (int i = 0; i < 1005; ++i) anomalies.Add("rows[" + std::to_string(i) + "]", "rva_untranslatable");
    rapidjson::Document d = Object([&](JsonWriter& w) { anomalies.Write(w); });
    ASSERT_EQ(d["anomalies"].Size(), JsonAnomalies::kMaxKept);
    EXPECT_EQ(StringOf(d["anomalies"][999]["where"]), "rows[999]");
    EXPECT_EQ(d["anomalies_dropped"].GetUint(), 5u);
    // With no anomalies, the array is still written, empty, and the drop count is left out instead
    // of being written as zero.
    rapidjson::Document none = Object([&](JsonWriter& w) { JsonAnomalies().Write(w); });
    EXPECT_EQ(none["anomalies"].Size(), 0u);
    EXPECT_FALSE(none.HasMember("anomalies_dropped"));
}

// Writes 200000 integers, over a megabyte of text, and checks that no single Write call hands the
// sink more than 64 KiB.
TEST(JsonWriterTest, ALongDocumentReachesTheSinkInBoundedPieces) {
    StringSink sink;
    {
        JsonWriter w(sink);
        w.StartArray();
        // Each Uint adds its digits and a comma, so the total passes 1000000 bytes well before the
        // loop ends.
        for (uint64_t i = 0; i < 200000; ++i) w.Uint(i);
        w.EndArray();
        w.Flush();
    }
    EXPECT_GT(sink.text.size(), 1000000u);
    EXPECT_LE(sink.largestPiece, 64u * 1024);
}

}  // namespace
}  // namespace vantle

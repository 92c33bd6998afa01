#pragma once
// The one writer of every JSON document the program makes.
//
// A thin layer over RapidJSON's streaming writer: the library does all escaping and number
// formatting, and this class adds the conventions every view shares (see docs/json.md):
// integers as JSON integers, flags with the names set, time stamps with their UTC form, texts
// from the file decoded as the windows decode them with the raw bytes beside them when they are
// not valid text. The document goes to a TextSink in blocks of bounded size as it is written, so
// a list of a million rows costs no more memory than a list of ten.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/report/TextSink.h"

namespace vantle {

// One flag of a flags field: its bit (or bits) and its constant's name.
struct JsonFlag {
    uint64_t value;
    std::string_view name;
};

class JsonWriter {
public:
    // With `asciiOnly`, every character beyond ASCII is written as a \u escape: the document
    // stays the same JSON, and a terminal shows it without interpreting anything from the file.
    explicit JsonWriter(TextSink& sink, bool asciiOnly = false);
    ~JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void StartObject();
    void EndObject();
    void StartArray();
    void EndArray();
    void Key(std::string_view key);

    void Uint(uint64_t value);
    void Int(int64_t value);
    // A real number (an entropy): finite values only, anything else is written as null.
    void Double(double value);
    void Bool(bool value);
    void Null();
    // A text of our own or one already decoded: it must be valid UTF-8 (bytes that are not are
    // written as U+FFFD, never as they are).
    void String(std::string_view utf8);

    // key: value.
    void Member(std::string_view key, uint64_t value) { Key(key); Uint(value); }
    void Member(std::string_view key, uint32_t value) { Key(key); Uint(value); }
    void Member(std::string_view key, uint16_t value) { Key(key); Uint(value); }
    void Member(std::string_view key, uint8_t value) { Key(key); Uint(value); }
    void Member(std::string_view key, int value) { Key(key); Int(value); }
    void Member(std::string_view key, bool value) { Key(key); Bool(value); }
    void Member(std::string_view key, std::string_view utf8) { Key(key); String(utf8); }
    void Member(std::string_view key, const char* utf8) { Key(key); String(utf8); }
    void NullMember(std::string_view key) { Key(key); Null(); }

    // key: value, and key_flags: the names of the flags of `table` that `value` holds, in the
    // table's order. A flag of several bits is named when all of its bits are set.
    void FlagsMember(std::string_view key, uint64_t value, std::span<const JsonFlag> table);
    // key: stamp, and key_utc: "YYYY-MM-DDThh:mm:ssZ", or null for a stamp that is no time (0,
    // and 0x80000000 and above, which the windows show as meaningless).
    void StampMember(std::string_view key, uint32_t stamp);
    // key: the bytes of a text from the file (code page 936) decoded as the windows decode them.
    // Bytes that are no character of the code page read as U+FFFD, and then key_hex holds the
    // raw bytes in hexadecimal.
    void FileTextMember(std::string_view key, std::string_view gbkBytes);
    // key: bytes meant as UTF-8 (a path given on the command line); invalid bytes read as
    // U+FFFD, and then key_hex holds the raw bytes.
    void Utf8BytesMember(std::string_view key, std::string_view bytes);

    // Writes out what is buffered (the sink then holds the whole document so far).
    void Flush();

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// "2026-12-14T05:50:00Z" for a count of seconds since 1970-01-01 00:00:00 UTC.
std::string UtcText(int64_t seconds);

// Upper-case hexadecimal of every byte, without separators.
std::string HexBytes(std::string_view bytes);

// Whether `bytes` is valid UTF-8 (no overlong form, surrogate or value beyond U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// The anomalies of one view: what the text views mark as abnormal, each with where it is and a
// stable code for what it is. A hostile file can give one per row of a list of millions, so only
// the first kMaxAnomalies are kept; the count says how many there were.
class JsonAnomalies {
public:
    static constexpr size_t kMaxKept = 1000;

    void Add(std::string where, std::string_view what);
    size_t Count() const { return count_; }
    // "anomalies": [{"where":…, "what":…}, …], and "anomalies_dropped": N when some were not kept.
    void Write(JsonWriter& w) const;

private:
    struct Entry {
        std::string where;
        std::string_view what;
    };
    std::vector<Entry> kept_;
    size_t count_ = 0;
};

}  // namespace vantle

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
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/internal/itoa.h>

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
    class Stream;

private:
    friend class JsonRow;
    std::unique_ptr<Impl> impl_;
    Stream* stream_;  // impl_'s output stream
};

// Printable ASCII other than '"' and '\\': a JSON string's text as it is, between quotes.
inline bool PlainText(std::string_view text) {
    // No early exit: the loop runs branch-free over the short names that nearly all are plain.
    bool plain = true;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        plain &= c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    }
    return plain;
}

// RapidJSON's output stream over a TextSink: bytes gathered into blocks of about 64 KiB. The
// writer reserves room before it puts a number or a string, so most bytes go in unchecked.
class JsonWriter::Stream {
public:
    using Ch = char;
    static constexpr size_t kBlock = 64 * 1024;

    explicit Stream(TextSink& sink) : sink_(sink), buffer_(new char[kBlock]), capacity_(kBlock) {}
    void Put(char c) {
        if (used_ == capacity_) Flush();
        buffer_[used_++] = c;
    }
    void PutUnchecked(char c) { buffer_[used_++] = c; }
    // After Reserve(20): the library's own integer formatting.
    void AppendNumber(uint64_t value) {
        used_ = static_cast<size_t>(rapidjson::internal::u64toa(value, buffer_.get() + used_) - buffer_.get());
    }
    void AppendNumber(int64_t value) {
        used_ = static_cast<size_t>(rapidjson::internal::i64toa(value, buffer_.get() + used_) - buffer_.get());
    }
    // After Reserve(text.size()).
    void Append(std::string_view text) {
        std::memcpy(buffer_.get() + used_, text.data(), text.size());
        used_ += text.size();
    }
    // Room for `count` more bytes: the block is passed on first when it lacks it, and only a
    // single string longer than a block (a long path) makes it grow.
    void Reserve(size_t count) {
        if (capacity_ - used_ >= count) return;
        Flush();
        if (count > capacity_) {
            buffer_.reset(new char[count]);
            capacity_ = count;
        }
    }
    void Flush() {
        if (used_ == 0) return;
        sink_.Write(std::string_view(buffer_.get(), used_));
        used_ = 0;
    }

private:
    TextSink& sink_;
    std::unique_ptr<char[]> buffer_;
    size_t capacity_;
    size_t used_ = 0;
};

// One row of a long list (a thunk of a million imports) written as a flat object in one go: the
// library's writer counts the whole object as one value, and its members, numbers and short
// texts under the program's own keys, go straight into the output block. The document is the
// same as the writer's own calls would make; texts that need escaping still go through the
// library. Only these calls between the constructor and End().
class JsonRow {
public:
    explicit JsonRow(JsonWriter& w);
    JsonRow(const JsonRow&) = delete;
    JsonRow& operator=(const JsonRow&) = delete;

    // key: value (a key is a literal of the program, printable ASCII needing no escape).
    template <size_t N>
    void Member(const char (&key)[N], uint64_t value) {
        Key(std::string_view(key, N - 1));
        stream_.Reserve(20);
        stream_.AppendNumber(value);
    }
    // key: a code of the program's own ("name", "ordinal").
    template <size_t N, size_t M>
    void Member(const char (&key)[N], const char (&code)[M]) {
        Key(std::string_view(key, N - 1));
        Plain(std::string_view(code, M - 1));
    }
    // As JsonWriter::FileTextMember.
    void FileTextMember(std::string_view key, std::string_view gbkBytes);
    // Closes the object.
    void End() { stream_.Put('}'); }

private:
    void Key(std::string_view key) {
        stream_.Reserve(key.size() + 4);
        if (!first_) stream_.PutUnchecked(',');
        first_ = false;
        stream_.PutUnchecked('"');
        stream_.Append(key);
        stream_.PutUnchecked('"');
        stream_.PutUnchecked(':');
    }
    // A text known to be plain.
    void Plain(std::string_view text) {
        stream_.Reserve(text.size() + 2);
        stream_.PutUnchecked('"');
        stream_.Append(text);
        stream_.PutUnchecked('"');
    }

    JsonWriter& w_;
    JsonWriter::Stream& stream_;
    bool first_ = true;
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

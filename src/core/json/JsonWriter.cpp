#include "core/json/JsonWriter.h"

#include <cmath>

#include <rapidjson/encodings.h>
#include <rapidjson/writer.h>

#include <cstring>

#include "core/image/Gbk.h"
#include "core/image/TextFormat.h"

namespace vantle {

using SinkStream = JsonWriter::Stream;

// What RapidJSON's writer and encoders call (found by argument-dependent lookup).
inline void PutReserve(SinkStream& stream, size_t count) { stream.Reserve(count); }
inline void PutUnsafe(SinkStream& stream, char c) { stream.PutUnchecked(c); }

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid UTF-8 sequence at the front of `s`, 0 when it is none.
size_t ValidSequence(std::string_view s) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto cont = [&](size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
        return i < s.size() && b(i) >= lo && b(i) <= hi;
    };
    const unsigned lead = b(0);
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return cont(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned lo = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned hi = lead == 0xED ? 0x9F : 0xBF;
        return cont(1, lo, hi) && cont(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned lo = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned hi = lead == 0xF4 ? 0x8F : 0xBF;
        return cont(1, lo, hi) && cont(2) && cont(3) ? 4 : 0;
    }
    return 0;
}

// `bytes` with every byte that starts no valid UTF-8 sequence replaced by U+FFFD.
std::string SanitizedUtf8(std::string_view bytes, bool* replaced) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const size_t n = ValidSequence(bytes);
        if (n == 0) {
            out += kReplacement;
            if (replaced != nullptr) *replaced = true;
            bytes.remove_prefix(1);
        } else {
            out.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
        }
    }
    return out;
}

// A text from the file (code page 936) as valid UTF-8, U+FFFD for bytes that are no character;
// `invalid` tells whether there were any.
std::string DecodeFileText(std::string_view gbkBytes, bool& invalid) {
    // The decoder writes a byte that is no character as U+F700 + byte (EF 9C 80 to EF 9F BF).
    std::string text = GbkToUtf8(gbkBytes);
    for (size_t at = 0; (at = text.find('\xEF', at)) != std::string::npos;) {
        if (at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0x9C &&
            static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
            text.replace(at, 3, kReplacement);
            invalid = true;
        }
        at += 3;
    }
    return text;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

// The writer, over either target encoding.
class JsonWriter::Impl {
public:
    virtual ~Impl() = default;
    virtual void StartObject() = 0;
    virtual void EndObject() = 0;
    virtual void StartArray() = 0;
    virtual void EndArray() = 0;
    virtual void Key(std::string_view key) = 0;
    virtual void Uint(uint64_t value) = 0;
    virtual void Int(int64_t value) = 0;
    virtual void Double(double value) = 0;
    virtual void Bool(bool value) = 0;
    virtual void Null() = 0;
    virtual void String(std::string_view utf8) = 0;
    // A text known to be printable ASCII other than '"' and '\\'.
    virtual void PlainText(std::string_view text) = 0;
    virtual void Flush() = 0;
    // For JsonRow: what comes before an object value (counted as one value), and a valid UTF-8
    // text quoted and escaped with nothing before it.
    virtual void RowPrefix() = 0;
    virtual void RowString(std::string_view utf8) = 0;
    virtual JsonWriter::Stream& Output() = 0;
};

namespace {

template <class Target>
class WriterOver final : public JsonWriter::Impl {
public:
    explicit WriterOver(TextSink& sink) : stream_(sink), writer_(stream_) {}
    void StartObject() override { writer_.StartObject(); }
    void EndObject() override { writer_.EndObject(); }
    void StartArray() override { writer_.StartArray(); }
    void EndArray() override { writer_.EndArray(); }
    // Keys are the program's own names, printable ASCII that needs no escape.
    void Key(std::string_view key) override { Quoted(key); }
    // Numbers are written in place by the library's integer formatter (the writer counts them
    // as values).
    void Uint(uint64_t value) override {
        writer_.RawValue("", 0, rapidjson::kNumberType);
        stream_.Reserve(20);
        stream_.AppendNumber(value);
    }
    void Int(int64_t value) override {
        writer_.RawValue("", 0, rapidjson::kNumberType);
        stream_.Reserve(20);
        stream_.AppendNumber(value);
    }
    void Double(double value) override { writer_.Double(value); }
    void PlainText(std::string_view text) override { Quoted(text); }
    void Bool(bool value) override { writer_.Bool(value); }
    void Null() override { writer_.Null(); }
    void String(std::string_view utf8) override {
        if (!PlainString(utf8)) writer_.String(utf8.data(), static_cast<rapidjson::SizeType>(utf8.size()));
    }
    void Flush() override { stream_.Flush(); }
    void RowPrefix() override { writer_.RawValue("", 0, rapidjson::kObjectType); }
    void RowString(std::string_view utf8) override {
        writer_.WriteString(utf8.data(), static_cast<rapidjson::SizeType>(utf8.size()));
    }
    JsonWriter::Stream& Output() override { return stream_; }

private:
    // The library's writer, with its string writer (escaping, no separator) open to JsonRow.
    class Writer : public rapidjson::Writer<SinkStream, rapidjson::UTF8<>, Target> {
    public:
        using Base = rapidjson::Writer<SinkStream, rapidjson::UTF8<>, Target>;
        using Base::Base;
        using Base::WriteString;
    };

    // A plain text is its own JSON string between quotes.
    bool PlainString(std::string_view text) {
        if (!vantle::PlainText(text)) return false;
        Quoted(text);
        return true;
    }
    // The writer puts what comes before a value (a comma, a colon) and counts it; the text
    // itself is copied in one go.
    void Quoted(std::string_view text) {
        writer_.RawValue("", 0, rapidjson::kStringType);
        stream_.Reserve(text.size() + 2);
        stream_.PutUnchecked('"');
        stream_.Append(text);
        stream_.PutUnchecked('"');
    }

    SinkStream stream_;
    // Strings reach the writer as valid UTF-8 (JsonWriter::String makes sure), so it need not
    // check them again.
    Writer writer_;
};

}  // namespace

JsonWriter::JsonWriter(TextSink& sink, bool asciiOnly) {
    if (asciiOnly) impl_ = std::make_unique<WriterOver<rapidjson::ASCII<>>>(sink);
    else impl_ = std::make_unique<WriterOver<rapidjson::UTF8<>>>(sink);
    stream_ = &impl_->Output();
}

JsonWriter::~JsonWriter() = default;

void JsonWriter::StartObject() { impl_->StartObject(); }
void JsonWriter::EndObject() { impl_->EndObject(); }
void JsonWriter::StartArray() { impl_->StartArray(); }
void JsonWriter::EndArray() { impl_->EndArray(); }
void JsonWriter::Key(std::string_view key) { impl_->Key(key); }
void JsonWriter::Uint(uint64_t value) { impl_->Uint(value); }
void JsonWriter::Int(int64_t value) { impl_->Int(value); }
void JsonWriter::Bool(bool value) { impl_->Bool(value); }

void JsonWriter::Double(double value) {
    // JSON has no NaN or infinity.
    if (std::isfinite(value)) impl_->Double(value);
    else impl_->Null();
}
void JsonWriter::Null() { impl_->Null(); }
void JsonWriter::Flush() { impl_->Flush(); }

void JsonWriter::String(std::string_view utf8) {
    if (IsValidUtf8(utf8)) impl_->String(utf8);
    else impl_->String(SanitizedUtf8(utf8, nullptr));
}

void JsonWriter::FlagsMember(std::string_view key, uint64_t value, std::span<const JsonFlag> table) {
    Member(key, value);
    std::string flagsKey(key);
    flagsKey += "_flags";
    Key(flagsKey);
    StartArray();
    for (const JsonFlag& flag : table)
        if (flag.value != 0 && (value & flag.value) == flag.value) String(flag.name);
    EndArray();
}

void JsonWriter::StampMember(std::string_view key, uint32_t stamp) {
    Member(key, stamp);
    std::string utcKey(key);
    utcKey += "_utc";
    Key(utcKey);
    if (stamp == 0 || stamp >= 0x80000000u) Null();
    else String(UtcText(stamp));
}

void JsonWriter::FileTextMember(std::string_view key, std::string_view gbkBytes) {
    // Most names are printable ASCII, which decodes to itself.
    if (PlainText(gbkBytes)) {
        Key(key);
        impl_->PlainText(gbkBytes);
        return;
    }
    bool invalid = false;
    const std::string text = DecodeFileText(gbkBytes, invalid);
    Key(key);
    impl_->String(text);  // valid UTF-8: the decoder's, with U+FFFD put in
    if (invalid) {
        std::string hexKey(key);
        hexKey += "_hex";
        Member(hexKey, std::string_view(HexBytes(gbkBytes)));
    }
}

void JsonWriter::Utf8BytesMember(std::string_view key, std::string_view bytes) {
    if (IsValidUtf8(bytes)) {
        Member(key, bytes);
        return;
    }
    bool replaced = false;
    Member(key, std::string_view(SanitizedUtf8(bytes, &replaced)));
    std::string hexKey(key);
    hexKey += "_hex";
    Member(hexKey, std::string_view(HexBytes(bytes)));
}

std::string UtcText(int64_t seconds) {
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days, year, month, day);
    return Format("%04lld-%02u-%02uT%02d:%02d:%02dZ", static_cast<long long>(year), month, day,
                  static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
}

std::string HexBytes(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

bool IsValidUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const size_t n = ValidSequence(bytes);
        if (n == 0) return false;
        bytes.remove_prefix(n);
    }
    return true;
}

JsonRow::JsonRow(JsonWriter& w) : w_(w), stream_(*w.stream_) {
    w.impl_->RowPrefix();
    stream_.Put('{');
}

void JsonRow::FileTextMember(std::string_view key, std::string_view gbkBytes) {
    if (PlainText(gbkBytes)) {
        Key(key);
        Plain(gbkBytes);
        return;
    }
    bool invalid = false;
    const std::string text = DecodeFileText(gbkBytes, invalid);
    Key(key);
    w_.impl_->RowString(text);
    if (invalid) {
        std::string hexKey(key);
        hexKey += "_hex";
        Key(hexKey);
        Plain(HexBytes(gbkBytes));
    }
}

void JsonAnomalies::Add(std::string where, std::string_view what) {
    ++count_;
    if (kept_.size() < kMaxKept) kept_.push_back({std::move(where), what});
}

void JsonAnomalies::Write(JsonWriter& w) const {
    w.Key("anomalies");
    w.StartArray();
    for (const Entry& e : kept_) {
        w.StartObject();
        w.Member("where", std::string_view(e.where));
        w.Member("what", e.what);
        w.EndObject();
    }
    w.EndArray();
    if (count_ > kept_.size()) w.Member("anomalies_dropped", static_cast<uint64_t>(count_ - kept_.size()));
}

}  // namespace vantle

// The JSON form of every view over arbitrary bytes: the document is written as `vantle-cli json`
// writes it (and the address converter's for a few addresses), then parsed back with RapidJSON's
// reader, which must accept it as valid JSON in valid UTF-8, with every key of an object once.

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/image/ImageFile.h"
#include "core/image/ImageReader.h"
#include "core/json/JsonViews.h"
#include "core/report/StructureReport.h"

namespace {

using namespace vantle;

struct StringSink final : TextSink {
    std::string text;
    void Write(std::string_view piece) override { text.append(piece); }
};

bool KeysOnce(const rapidjson::Value& v) {
    if (v.IsObject()) {
        for (auto a = v.MemberBegin(); a != v.MemberEnd(); ++a) {
            for (auto b = a + 1; b != v.MemberEnd(); ++b)
                if (a->name == b->name) return false;
            if (!KeysOnce(a->value)) return false;
        }
    } else if (v.IsArray()) {
        for (const auto& item : v.GetArray())
            if (!KeysOnce(item)) return false;
    }
    return true;
}

void ParseBack(const std::string& text) {
    rapidjson::Document d;
    d.Parse<rapidjson::kParseValidateEncodingFlag>(text.data(), text.size());
    if (d.HasParseError() || !d.IsObject() || !KeysOnce(d)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImageFile file = ImageFile::FromBytes(std::span(data, size));
    std::vector<const JsonView*> views;
    for (const JsonView& view : JsonViews()) views.push_back(&view);
    StringSink sink;
    {
        // Every view, in either target encoding (the ASCII one is a terminal's).
        JsonWriter w(sink, size % 2 == 1);
        StartJsonDocument(w, nullptr, file.Size());
        if (IsPeFile(file)) WriteJsonViews(w, nullptr, file, views);
        w.EndObject();
        w.Flush();
    }
    ParseBack(sink.text);
    if (!IsPeFile(file)) return 0;
    SectionList sections;
    CollectSectionList(&file, sections);
    for (AddressKind kind : {AddressKind::Va, AddressKind::Rva, AddressKind::Raw}) {
        for (const char* address : {"0", "1000", "FFFFFFFF"}) {
            StringSink one;
            {
                JsonWriter w(one, kind == AddressKind::Raw);
                StartJsonDocument(w, nullptr, file.Size());
                w.Key("address");
                WriteAddressJson(w, file, sections, kind, address);
                w.EndObject();
                w.Flush();
            }
            ParseBack(one.text);
        }
    }
    return 0;
}

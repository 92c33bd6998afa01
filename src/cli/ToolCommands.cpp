// vantle-cli address FILE (--va | --rva | --raw) HEX: the address converter's fields after a
// calculation with that input, FILE opened as the last report.

#include <optional>

#include "cli/CliCommand.h"
#include "cli/Commands.h"
#include "core/image/ImageReader.h"
#include "core/image/SectionList.h"
#include "core/report/StructureReport.h"
#include "core/tools/AddressConvert.h"

namespace vantle::cli {

namespace {

// Characters (code points) of a UTF-8 text.
size_t CharacterCount(std::string_view text) {
    size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

int RunAddress(const std::vector<std::string>& words, TextOutput& out) {
    auto args = ParseArgs("address", words, {{"--va", true}, {"--rva", true}, {"--raw", true}});
    if (!args) return kExitUsage;
    if (args->positional.size() != 1) return UsageError("'address' takes exactly one FILE");
    struct Input {
        const char* option;
        AddressKind kind;
    };
    std::optional<Input> chosen;
    for (Input input : {Input{"--va", AddressKind::Va}, Input{"--rva", AddressKind::Rva}, Input{"--raw", AddressKind::Raw}}) {
        if (!args->Has(input.option)) continue;
        if (chosen) return UsageError("'address' takes one of --va, --rva and --raw");
        chosen = input;
    }
    if (!chosen) return UsageError("'address' needs --va HEX, --rva HEX or --raw HEX");
    const std::string& hex = *args->Value(chosen->option);
    // The window's address fields hold at most eight characters.
    if (CharacterCount(hex) > static_cast<size_t>(kAddressFieldLimit))
        return UsageError("the address '" + hex + "' is longer than eight characters");

    int status = 0;
    if (out.Options().json) {
        // The document says why there is no address when the file cannot be read as a PE image.
        const std::string& path = args->positional[0];
        std::string error;
        auto file = ImageFile::Open(path, &error);
        if (!file || !IsPeFile(*file)) {
            if (RunJsonView("info", path, out) == kExitWriteError) return kExitWriteError;
            return file ? kExitNotPe : kExitCannotOpen;
        }
        SectionList sections;
        CollectSectionList(&*file, sections);
        return WriteJsonDocument(out, &path, file->Size(), [&](JsonWriter& w) {
            w.Key("address");
            WriteAddressJson(w, *file, sections, chosen->kind, hex);
        });
    }
    auto file = OpenPeImage(args->positional[0], status);
    if (!file) return status;
    SectionList sections;
    CollectSectionList(&*file, sections);
    const AddressFields fields = Calculate(chosen->kind, hex, &*file, sections);
    for (const AddressFieldLabel& field : kAddressFieldLabels) {
        const std::string& text = fields.*field.text;
        out.Line(text.empty() ? std::string(field.label) : std::string(field.label) + " " + text);
    }
    return out.Finish() ? 0 : kExitWriteError;
}

}  // namespace vantle::cli

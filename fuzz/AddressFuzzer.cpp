// The address converter on arbitrary bytes: the first byte chooses the input field (VA, RVA or
// RAW) and how many of the following bytes (up to eight, the field's limit) are the typed text;
// the rest is the image. The section list is the one the image's report leaves, as in the
// program, and then an empty one (a report that found no sections). Traps when a field holds
// anything but the forms the window can show.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/image/ImageFile.h"
#include "core/image/ImageReader.h"
#include "core/image/SectionList.h"
#include "core/report/StructureReport.h"
#include "core/tools/AddressConvert.h"

namespace {

using namespace vantle;

constexpr std::string_view kOut = "超出范围";

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool IsHex8(std::string_view text) {
    if (text.size() != 8) return false;
    for (char c : text)
        if (!IsHexDigit(c)) return false;
    return true;
}

// "%02X " for each byte read, then "[End]" when the file ended early; or "超出范围".
bool IsDataText(std::string_view text) {
    if (text == kOut) return true;
    size_t bytes = 0;
    while (text.size() >= 3 && IsHexDigit(text[0]) && IsHexDigit(text[1]) && text[2] == ' ') {
        text.remove_prefix(3);
        ++bytes;
    }
    if (bytes == 0 || bytes > 8) return false;
    return text.empty() ? bytes == 8 : text == "[End]" && bytes < 8;
}

void Check(AddressKind kind, std::string_view input, const ImageFile& file, const SectionList& sections) {
    const AddressFields f = Calculate(kind, input, &file, sections);
    if (!IsPeFile(file)) {
        AddressFields expected;
        (kind == AddressKind::Va ? expected.va : kind == AddressKind::Rva ? expected.rva : expected.raw) = input;
        expected.section = kInvalidPe;
        if (!(f == expected)) __builtin_trap();
        return;
    }
    for (const std::string* reference : {&f.imageBase, &f.sectionAlignment, &f.fileAlignment})
        if (!IsHex8(*reference)) __builtin_trap();
    // The input shows the address used; the other two an address or "超出范围".
    const std::string& used = kind == AddressKind::Va ? f.va : kind == AddressKind::Rva ? f.rva : f.raw;
    if (!IsHex8(used)) __builtin_trap();
    for (const std::string* address : {&f.va, &f.rva, &f.raw})
        if (!IsHex8(*address) && *address != kOut) __builtin_trap();
    if (!IsDataText(f.data)) __builtin_trap();
    // A RAW field with an offset inside the file always shows bytes.
    if (IsHex8(f.raw) && ReadAddressText(f.raw) <= GetLastByteOffset(file) && ReadAddressText(f.raw) < 0x80000000u &&
        f.data == kOut)
        __builtin_trap();
    // What translated from an RVA lies in the headers or a section.
    if (kind == AddressKind::Rva && IsHex8(f.raw) && f.section != "文件头" && !f.section.starts_with('['))
        __builtin_trap();
    // The typed text is read the same way whatever surrounds it in the field.
    if (ReadAddressText(input) != ReadAddressText(std::string(input) + "\xFF")) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto kind = static_cast<AddressKind>(data[0] % 3);
    const size_t typed = std::min<size_t>((data[0] >> 2) % 9, size - 1);
    const std::string_view input(reinterpret_cast<const char*>(data + 1), typed);
    ImageFile file = ImageFile::FromBytes(std::span(data + 1 + typed, size - 1 - typed));

    SectionList sections;
    CollectSectionList(&file, sections);
    Check(kind, input, file, sections);
    Check(kind, input, file, SectionList());
    return 0;
}

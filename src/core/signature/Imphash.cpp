#include "core/signature/Imphash.h"

#include <algorithm>
#include <span>

#include "core/image/AddressTranslator.h"
#include "core/image/LittleEndian.h"
#include "core/image/LoaderDirectory.h"
#include "core/image/OptionalHeader.h"
#include "core/signature/Digest.h"

namespace vantle {

namespace {

struct OrdinalName {
    uint16_t ordinal;
    const char* name;
};

#include "core/signature/OrdinalNames.inc"

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The zero-terminated string at a file offset, at most `limit` bytes.
std::string StringAt(const ImageFile& file, uint32_t offset, size_t limit) {
    std::string text;
    for (uint64_t at = offset; text.size() < limit; ++at) {
        int b = file.ByteAt(at);
        if (b <= 0) break;
        text += static_cast<char>(b);
    }
    return text;
}

// Longest DLL and function names read (the import table holds no longer ones in practice).
constexpr size_t kMaxDllName = 256;
constexpr size_t kMaxFunctionName = 512;
constexpr uint32_t kDescriptorSize = 20;
// Entries of a lookup table read at once.
constexpr size_t kBatchEntries = 512;

}  // namespace

std::string OrdinalImportName(std::string_view dll, uint16_t ordinal) {
    const std::string lower = Lower(dll);
    std::span<const OrdinalName> table;
    if (lower == "ws2_32.dll" || lower == "wsock32.dll") table = kWinsockOrdinals;
    else if (lower == "oleaut32.dll") table = kOleAutomationOrdinals;
    auto it = std::lower_bound(table.begin(), table.end(), ordinal,
                               [](const OrdinalName& e, uint16_t o) { return e.ordinal < o; });
    if (it != table.end() && it->ordinal == ordinal) return it->name;
    return "ord" + std::to_string(ordinal);
}

ImportHash ComputeImphash(const ImageFile& file, const SectionList& sections) {
    ImportHash result;
    const uint64_t fileSize = file.Size();
    const LoaderLayout layout = ReadLoaderLayout(file);
    const LoaderDirectory directory = ReadLoaderDirectory(file, layout, kImportDirectory);
    result.beyondCount = directory.beyondCount;
    const uint32_t importRva = directory.virtualAddress;
    if (importRva == 0) return result;
    const AddressTranslator translator(sections, file);
    uint32_t descriptor = translator.RvaToRawOffset(importRva);
    if (descriptor == kOutOfImage) return result;
    const bool is64 = layout.is64;
    const unsigned width = is64 ? 8 : 4;
    const uint64_t ordinalFlag = is64 ? 0x8000000000000000ull : 0x80000000ull;

    // The names go into the digest as they are read: a hostile table may name far more than
    // would be worth holding. Every descriptor may point at the same array, so the entries read
    // in all are bounded by the entries the file can hold.
    Digest md5(DigestKind::Md5);
    uint64_t entriesLeft = fileSize / width + 1;
    bool first = true;
    auto add = [&](std::string_view piece) { md5.Update(piece.data(), piece.size()); };
    // Descriptors up to the all-zero one or the end of the file.
    for (uint64_t at = descriptor; at + kDescriptorSize <= fileSize; at += kDescriptorSize) {
        uint8_t raw[kDescriptorSize];
        if (file.ReadAt(at, raw, kDescriptorSize) != kDescriptorSize) break;
        if (std::all_of(std::begin(raw), std::end(raw), [](uint8_t b) { return b == 0; })) break;
        result.hasImports = true;
        const uint32_t originalFirstThunk = file.Read32(at);
        const uint32_t nameRva = file.Read32(at + 12);
        const uint32_t firstThunk = file.Read32(at + 16);
        const uint32_t nameOffset = translator.RvaToRawOffset(nameRva);
        const std::string dll = nameOffset == kOutOfImage ? std::string() : StringAt(file, nameOffset, kMaxDllName);
        std::string library = Lower(dll);
        if (size_t dot = library.rfind('.'); dot != std::string::npos) {
            std::string_view extension = std::string_view(library).substr(dot + 1);
            if (extension == "dll" || extension == "ocx" || extension == "sys") library.resize(dot);
        }
        // The lookup table, or the address table when there is none.
        uint32_t arrayOffset = translator.RvaToRawOffset(originalFirstThunk != 0 ? originalFirstThunk : firstThunk);
        if (arrayOffset == kOutOfImage) continue;
        // The array is read a batch of entries at a time into its own buffer, so that the reads
        // of the names between them keep the file's read-ahead window to themselves.
        uint8_t batch[kBatchEntries * 8];
        uint64_t batchStart = 0;
        size_t batchLength = 0;
        for (uint64_t entry = arrayOffset; entry + width <= fileSize && entriesLeft != 0; entry += width) {
            --entriesLeft;
            if (entry < batchStart || entry + width > batchStart + batchLength) {
                batchStart = entry;
                const uint64_t want = std::min<uint64_t>(kBatchEntries * width, fileSize - entry);
                batchLength = file.ReadContents(entry, batch, static_cast<size_t>(want));
                if (batchLength < width) break;
            }
            const uint64_t value = LittleEndian(&batch[entry - batchStart], width);
            if (value == 0) break;
            std::string function;
            if (value & ordinalFlag) {
                function = OrdinalImportName(dll, static_cast<uint16_t>(value & 0xFFFF));
            } else {
                const uint32_t hintName = translator.RvaToRawOffset(static_cast<uint32_t>(value & 0x7FFFFFFF));
                if (hintName == kOutOfImage) continue;
                function = StringAt(file, hintName + 2, kMaxFunctionName);
                if (function.empty()) continue;
            }
            if (!first) add(",");
            first = false;
            add(library);
            add(".");
            add(Lower(function));
        }
    }
    if (result.hasImports) result.md5 = md5.FinishHex();
    return result;
}

}  // namespace vantle

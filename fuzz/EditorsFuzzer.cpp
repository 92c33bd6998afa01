// The bytes as an in-memory image: every header editor's page and command-line text, the debug
// directory viewer over the section list the report leaves, the .pdb path scan from a start the
// input picks, and the pickers' rules and the time stamp converter on texts cut from the input.
// Traps when a page is not whole (wrong number of fields, a text longer than its field's limit,
// a line count off) or when a picker hands back a text of the wrong form.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/editors/DebugDirectoryEditor.h"
#include "core/editors/HeaderEditors.h"
#include "core/editors/PickerRules.h"
#include "core/image/Gbk.h"
#include "core/image/ImageFile.h"
#include "core/image/TextFormat.h"
#include "core/report/StructureReport.h"
#include "core/tools/TimeStampConvert.h"

namespace {

using namespace vantle;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

bool IsHexText(std::string_view text) {
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return !text.empty();
}

size_t CountLines(const std::string& text) {
    size_t lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    return lines;
}

bool IsHexText(std::string_view text, size_t length) { return text.size() == length && IsHexText(text); }

// A page read from a PE image shows every field in full; without one every field is empty.
void CheckPage(const EditorPage& page, size_t fields) {
    Check(page.fields.size() == fields);
    for (const EditorField& field : page.fields) {
        if (!page.loaded) {
            Check(field.text.empty());
        } else if (field.limit > 0 && !field.readOnly) {
            Check(IsHexText(field.text, static_cast<size_t>(field.limit)));
        }
    }
}

void FuzzPickers(std::string_view text) {
    int machine = MachineIndexFromText(text);
    Check(machine >= -1 && machine < 28);
    Check(IsHexText(MachineTextFromIndex(machine), 4));
    const int32_t characteristicsValue = ReadSignedHex(text);
    CharacteristicsValue characteristics =
        UpdateValueFromChecks(SetChecksFromValue(characteristicsValue), HiddenCharacteristics(characteristicsValue));
    Check(IsHexText(characteristics.valueText, 4));
    // Opened and confirmed untouched, the picker hands back the value's low 16 bits.
    Check(characteristics.valueText == Format("%04X", static_cast<uint32_t>(characteristicsValue) & 0xFFFFu));
    SubsystemChoice subsystem = SubsystemChoiceFromText(text);
    Check(subsystem.index < 13);
    // "%04X": at least four digits, more for a larger value.
    Check(IsHexText(subsystem.valueText) && subsystem.valueText.size() >= 4 && subsystem.valueText.size() <= 8);
    int debugType = DebugTypeIndexFromText(text);
    Check(debugType >= -1 && debugType < 12);
    Check(IsHexText(DebugTypeTextFromIndex(debugType), 8));

    // The converter: any text of the field's length, either direction.
    std::string_view stamp = text.substr(0, kStampTextLimit);
    std::string lines = StampToCalendarText(stamp);
    // Two lines, and any line break the text holds itself.
    Check(CountLines(lines) == 2 + CountLines(std::string(stamp)));
    size_t half = text.size() / 2;
    lines = CalendarToStampText(text.substr(0, half), text.substr(half));
    Check(CountLines(lines) >= 2);
    std::string computed = StampTextFromCalendar(ParseDateTimeText(text.substr(half), text.substr(0, half)));
    Check(IsHexText(computed, 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImageFile file = ImageFile::FromBytes(std::span(data, size));

    EditorPage dos = DosHeaderEditor(&file);
    CheckPage(dos, 19);
    Check(CountLines(EditorPageText(dos)) == 20);
    EditorPage fileHeader = FileHeaderEditor(&file);
    CheckPage(fileHeader, 7);
    EditorPage optional = OptionalHeaderEditor(&file);
    CheckPage(optional, 30);
    Check(CountLines(EditorPageText(optional)) == 31);
    EditorPage directories = DataDirectoryEditor(&file);
    CheckPage(directories, 32);
    Check(CountLines(DataDirectoryEditorText(directories)) == 17);

    SectionList sections;
    CollectSectionList(&file, sections);
    DebugDirectoryPage debug = DebugDirectoryEditor(&file, sections);
    Check(debug.fields.size() == 10);
    Check(debug.hint == kDebugInfoPresent || debug.hint == kDebugInfoAbsent);
    if (debug.hint == kDebugInfoAbsent) {
        for (const EditorField& field : debug.fields) Check(field.text.empty());
    } else {
        for (size_t i = 0; i < 8; ++i) Check(IsHexText(debug.fields[i].text, static_cast<size_t>(debug.fields[i].limit)));
    }
    Check(CountLines(DebugDirectoryEditorText(debug)) == 12);

    // The path scan from a start the input names, anywhere in or past the file.
    if (size >= 4) {
        uint32_t start = uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 | uint32_t{data[3]} << 24;
        PdbPath path = ReadPdbPath(file, start % (static_cast<uint32_t>(size) + 16));
        Check(path.bytes.size() <= kMaxPdbPathLength);
        Check(path.offset == 0 || (path.offset <= size && path.bytes.find(".pdb") != std::string::npos));
        GbkToUtf8(path.bytes);
    }

    FuzzPickers(std::string_view(reinterpret_cast<const char*>(data), size < 64 ? size : 64));
    return 0;
}

/*
 * Converts between field texts and picker states for the machine list, the characteristics boxes,
 * the subsystem buttons and the debug type list. Each text is read with ReadSignedHex and matched
 * against the value tables. Each choice is written back as fixed-width upper-case hex. For
 * characteristics, HiddenCharacteristics keeps the bits no ticked box shows, and
 * UpdateValueFromChecks adds them back to the ticked ones.
 */
#include "core/editors/PickerRules.h"

#include "core/image/HexNumber.h"
#include "core/image/TextFormat.h"
#include "core/report/FileHeaderTables.h"
#include "core/report/HeaderFields.h"

namespace vantle {

namespace {

// Ties the box array's length to the table, so a table of another size fails to compile instead of
// indexing out of range.
static_assert(std::tuple_size_v<CharacteristicsChecks> == kFileCharacteristicsTable.size());

// `name` padded on the right with blanks to `width` characters.
std::string Padded(std::string_view name, size_t width) {
    std::string text(name);
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

}  // namespace

int32_t ReadSignedHex(std::string_view text) {
    HexNumber number = ScanHexNumber(text);
    if (number.negative) {
        // A magnitude of exactly 0x80000000 is INT32_MIN itself; larger ones clamp to it, because
        // negating them would overflow.
        if (number.magnitude >= 0x80000000u) return INT32_MIN;
        return -static_cast<int32_t>(number.magnitude);
    }
    if (number.magnitude > 0x7FFFFFFFu) return INT32_MAX;
    return static_cast<int32_t>(number.magnitude);
}

std::string MachineEntryText(size_t index) {
    if (index >= kMachineTable.size()) return {};
    const MachineEntry& entry = kMachineTable[index];
    return Padded(entry.constant, 34) + Format("0x%04X", unsigned{entry.value});
}

int MachineIndexFromText(std::string_view text) {
    if (text.empty()) return -1;
    int32_t value = ReadSignedHex(text);
    // If two entries share a value, the first one wins.
    for (size_t i = 0; i < kMachineTable.size(); ++i)
        if (kMachineTable[i].value == value) return static_cast<int>(i);
    return -1;
}

std::string MachineTextFromIndex(int index) {
    if (index < 0 || static_cast<size_t>(index) >= kMachineTable.size()) return "0000";
    return Format("%04X", unsigned{kMachineTable[static_cast<size_t>(index)].value});
}

CharacteristicsChecks SetChecksFromValue(int32_t value) {
    // Only the low 16 bits count, so 0x10003 is read as 0x0003.
    const auto bits = static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
    // With 0x0040 set, the group of bits 4 to 7 ticks nothing.
    const uint16_t hidden = (bits & kCharacteristicsHidingBit) != 0 ? 0x00F0 : 0;
    CharacteristicsChecks checks{};
    for (size_t i = 0; i < kFileCharacteristicsTable.size(); ++i) {
        uint16_t flag = kFileCharacteristicsTable[i].value;
        // For example, 0x00A0 ticks the boxes of 0x0020 and 0x0080, while 0x00E0, which also has
        // 0x0040 set, ticks neither.
        checks[i] = (bits & flag) != 0 && (flag & hidden) == 0;
    }
    return checks;
}

uint16_t HiddenCharacteristics(int32_t value) {
    const auto bits = static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
    const CharacteristicsChecks checks = SetChecksFromValue(value);
    uint16_t shown = 0;
    for (size_t i = 0; i < kFileCharacteristicsTable.size(); ++i)
        if (checks[i]) shown = static_cast<uint16_t>(shown | kFileCharacteristicsTable[i].value);
    // For example, 0x00E0 ticks no box, so all of 0x00E0 comes back as hidden.
    return static_cast<uint16_t>(bits & ~shown);
}

CharacteristicsValue UpdateValueFromChecks(const CharacteristicsChecks& checks, uint16_t kept) {
    unsigned sum = kept;
    for (size_t i = 0; i < kFileCharacteristicsTable.size(); ++i)
        if (checks[i]) sum |= kFileCharacteristicsTable[i].value;
    CharacteristicsValue result;
    // Walks all sixteen bits in ascending order. Boxes 0x2 and 0x100 with kept 0x1 give "1h 2h
    // 100h" and "0103".
    for (unsigned flag = 1; flag <= 0x8000u; flag <<= 1) {
        if ((sum & flag) == 0) continue;
        if (!result.flagList.empty()) result.flagList += ' ';
        AppendFormat(result.flagList, "%Xh", flag);
    }
    result.valueText = Format("%04X", sum);
    return result;
}

SubsystemChoice SubsystemChoiceFromText(std::string_view text) {
    int32_t value = ReadSignedHex(text);
    SubsystemChoice choice;
    // A negative value prints as its full 32-bit pattern, so "-1" gives "FFFFFFFF".
    choice.valueText = Format("%04X", static_cast<uint32_t>(value));
    for (size_t i = 0; i < std::size(kSubsystems); ++i) {
        // Without a match, index stays 0, which is the unknown entry.
        if (kSubsystems[i].value == value) {
            choice.index = i;
            break;
        }
    }
    return choice;
}

std::string SubsystemValueText(size_t index) {
    if (index >= std::size(kSubsystems)) return "0000";
    return Format("%04X", unsigned{kSubsystems[index].value});
}

std::string DebugTypeEntryText(size_t index) {
    if (index >= kDebugTypes.size()) return {};
    return Padded(kDebugTypes[index], 35) + Format("%X", static_cast<unsigned>(index));
}

int DebugTypeIndexFromText(std::string_view text) {
    if (text.empty()) return -1;
    int32_t value = ReadSignedHex(text);
    // The value is the position itself, so "2" picks entry 2.
    if (value < 0 || static_cast<size_t>(value) >= kDebugTypes.size()) return -1;
    return value;
}

std::string DebugTypeTextFromIndex(int index) {
    if (index < 0 || static_cast<size_t>(index) >= kDebugTypes.size()) return "00000000";
    return Format("%08X", static_cast<unsigned>(index));
}

}  // namespace vantle

#pragma once
// The value rules of the pickers: how a field's text chooses a list entry, a set of check boxes
// or a radio button, and which text a choice hands back. The lists are the value tables of the
// structure report, so a value is named the same way in the report and in its picker.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantle {

// A text read as a signed 32-bit base-16 number: leading white space skipped, an optional sign
// and "0x" prefix accepted, digits taken up to the first character that is not one, 0 when
// there are none; a value beyond the signed 32-bit range becomes the nearest limit.
int32_t ReadSignedHex(std::string_view text);

// ---- Machine -------------------------------------------------------------------------------

// The list entry at `index` of the machine table: the constant padded with blanks to 34
// characters, then "0x" and four digits ("IMAGE_FILE_MACHINE_I386           0x014C").
std::string MachineEntryText(size_t index);
// The position of the entry whose value the text names; -1 for an empty text or a value no
// entry has.
int MachineIndexFromText(std::string_view text);
// The value of the entry at `index` as four digits; "0000" for no selection (-1).
std::string MachineTextFromIndex(int index);

// ---- Characteristics -----------------------------------------------------------------------

// One state per flag of the characteristics table (box 1046 + i), in its order.
using CharacteristicsChecks = std::array<bool, 15>;

// The boxes a value ticks: its low 16 bits, flag by flag, except that a set bit 0x0040 (which has
// no box) leaves the boxes of 0x0010, 0x0020 and 0x0080 unticked.
CharacteristicsChecks SetChecksFromValue(int32_t value);

// The set bits of a value's low 16 bits that no ticked box shows: 0x0040, which has no box, and
// with it 0x0010, 0x0020 and 0x0080. The picker keeps them as they were, so that opening it and
// pressing OK changes nothing; a click on one of those boxes hands its bit to the box.
uint16_t HiddenCharacteristics(int32_t value);

struct CharacteristicsValue {
    std::string valueText;  // the ticked bits and the kept ones, "%04X"
    std::string flagList;   // the bits of that value in ascending order, "1h 2h 100h"
};
CharacteristicsValue UpdateValueFromChecks(const CharacteristicsChecks& checks, uint16_t kept = 0);

// ---- Subsystem -----------------------------------------------------------------------------

struct SubsystemChoice {
    std::string valueText;  // the value read, "%04X"
    size_t index = 0;       // the radio button chosen (row of the subsystem table); 0, "未知.", for a value without one
};
SubsystemChoice SubsystemChoiceFromText(std::string_view text);
// The value text of the radio button at `index` ("0002", "000E").
std::string SubsystemValueText(size_t index);

// ---- Debug type ----------------------------------------------------------------------------

// The list entry at `index`: the constant padded with blanks to 35 characters, then the value as
// one digit ("IMAGE_DEBUG_TYPE_CODEVIEW          2").
std::string DebugTypeEntryText(size_t index);
// The position the text names (0 to 11); -1 for an empty text or any other value.
int DebugTypeIndexFromText(std::string_view text);
// Eight digits of the position; "00000000" for no selection (-1).
std::string DebugTypeTextFromIndex(int index);

}  // namespace vantle

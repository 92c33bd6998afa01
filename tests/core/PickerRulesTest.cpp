/*
 * Exercises the rules behind the header-field pickers with no window involved. Each test feeds
 * tables of typed text or values through the rule functions and checks the results. The rules
 * covered are hex parsing, the machine, subsystem and debug-type lists, and how the
 * Characteristics value maps to check boxes and back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/editors/PickerRules.h"
#include "core/report/FileHeaderTables.h"
#include "core/report/HeaderFields.h"

namespace vantle {
namespace {

// ReadSignedHex skips leading blanks, takes a sign and an optional 0x prefix, and stops at the
// first non-hex character: "12G4" gives 0x12. Text with no digits gives 0, as does "- 1", where a
// blank follows the sign. Values outside int32 clamp, so "80000000" gives INT32_MAX and
// "-80000001" gives INT32_MIN.
TEST(PickerRulesTest, ReadSignedHex) {
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"", 0},           {"0", 0},           {"4F", 0x4F},         {"  4f", 0x4F},      {"\t+4F", 0x4F},
        {"-1", -1},        {"0x1C2", 0x1C2},   {"0X1c2", 0x1C2},     {"0x", 0},           {"0xG", 0},
        {"12G4", 0x12},    {"G12", 0},         {"- 1", 0},           {"7FFFFFFF", INT32_MAX},
        {"80000000", INT32_MAX},               {"FFFFFFFF", INT32_MAX},                   {"123456789ABC", INT32_MAX},
        {"-80000000", INT32_MIN},              {"-80000001", INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadSignedHex(c.text), c.value) << '"' << c.text << '"';
}

TEST(PickerRulesTest, MachineList) {
    EXPECT_EQ(MachineEntryText(1), "IMAGE_FILE_MACHINE_I386           0x014C");
    EXPECT_EQ(MachineEntryText(27), "IMAGE_FILE_MACHINE_CEE            0xC0EE");
    // Every entry text is padded to 40 characters, so the codes line up in the list.
    for (size_t i = 0; i < kMachineTable.size(); ++i) EXPECT_EQ(MachineEntryText(i).size(), 40u) << i;

    struct Case {
        const char* text;
        int index;
    };
    // Codes match with or without leading zeros and in either case. A code absent from the table
    // ("AA64") and empty text both give -1. "ZZ" reads as 0, which matches entry 0, so it gives 0
    // and not -1.
    const Case cases[] = {{"014C", 1},  {"8664", 25}, {"01C2", 13}, {"01C0", 12}, {"1c2", 13},
                          {"AA64", -1}, {"", -1},     {"0", 0},     {"0000", 0},  {"ZZ", 0}};
    for (const Case& c : cases) EXPECT_EQ(MachineIndexFromText(c.text), c.index) << c.text;

    // -1 and 28 both give "0000", the same text as entry 0.
    EXPECT_EQ(MachineTextFromIndex(-1), "0000");
    EXPECT_EQ(MachineTextFromIndex(0), "0000");
    EXPECT_EQ(MachineTextFromIndex(1), "014C");
    EXPECT_EQ(MachineTextFromIndex(27), "C0EE");
    EXPECT_EQ(MachineTextFromIndex(28), "0000");
}

// The boxes ticked, as the bits of their flags.
unsigned Ticked(const CharacteristicsChecks& checks) {
    // Relies on the check boxes being in the same order as kFileCharacteristicsTable.
    unsigned bits = 0;
    for (size_t i = 0; i < checks.size(); ++i)
        if (checks[i]) bits |= kFileCharacteristicsTable[i].value;
    return bits;
}

TEST(PickerRulesTest, CharacteristicsFromAndToValue) {
    struct Case {
        int32_t value;
        unsigned ticked;
        unsigned hidden;
        const char* valueText;
        const char* flags;
    };
    // The 0x40 bit has no box. When it is set, the bits 0x10, 0x20 and 0x80 stay unticked and are
    // carried in the hidden part. For 0x0162, 0x02 and 0x100 are ticked and 0x20 | 0x40 = 0x60 is
    // hidden. When 0x40 is clear, as in 0x00B0, those bits are ticked.
    const Case cases[] = {
        {0x010F, 0x010F, 0x0000, "010F", "1h 2h 4h 8h 100h"},
        // 0x0040 has no box and leaves 0x10, 0x20 and 0x80 unticked: they are kept as they were.
        {0x00F0, 0x0000, 0x00F0, "00F0", "10h 20h 40h 80h"},
        {0x0162, 0x0102, 0x0060, "0162", "2h 20h 40h 100h"},
        {0x00B0, 0x00B0, 0x0000, "00B0", "10h 20h 80h"},
        {0xFFFF, 0xFF0F, 0x00F0, "FFFF", "1h 2h 4h 8h 10h 20h 40h 80h 100h 200h 400h 800h 1000h 2000h 4000h 8000h"},
        {0x0000, 0x0000, 0x0000, "0000", ""},
        {0x2102, 0x2102, 0x0000, "2102", "2h 100h 2000h"},
        {0x12345, 0x2305, 0x0040, "2345", "1h 4h 40h 100h 200h 2000h"},  // bits above 16 are ignored
        {-1, 0xFF0F, 0x00F0, "FFFF", "1h 2h 4h 8h 10h 20h 40h 80h 100h 200h 400h 800h 1000h 2000h 4000h 8000h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CharacteristicsChecks checks = SetChecksFromValue(c.value);
        EXPECT_EQ(Ticked(checks), c.ticked);
        EXPECT_EQ(HiddenCharacteristics(c.value), c.hidden);
        // The round trip must give back the value as four upper-case hex digits. The flag list
        // must name each set bit in rising order.
        CharacteristicsValue shown = UpdateValueFromChecks(checks, HiddenCharacteristics(c.value));
        EXPECT_EQ(shown.valueText, c.valueText);
        EXPECT_EQ(shown.flagList, c.flags);
    }
    // Ticking box 1058 (0x2000) after opening with 0102.
    CharacteristicsChecks checks = SetChecksFromValue(0x0102);
    // Box ids start at 1046, so box 1058 is index 12. Because 0x40 has no box, index 12 holds
    // 0x2000 and not 0x1000.
    checks[1058 - 1046] = true;
    EXPECT_EQ(UpdateValueFromChecks(checks).valueText, "2102");
    EXPECT_EQ(UpdateValueFromChecks(checks).flagList, "2h 100h 2000h");
}

TEST(PickerRulesTest, Subsystem) {
    struct Case {
        const char* text;
        const char* valueText;
        size_t index;
    };
    // An unknown value (4, F, -1) selects index 0, like 0 itself, but its value text is kept. That
    // text is printed in the "%04X" manner, and "ABCDEF12" first clamps to 7FFFFFFF in
    // ReadSignedHex.
    const Case cases[] = {{"0002", "0002", 2}, {"0004", "0004", 0}, {"", "0000", 0},      {"0000", "0000", 0},
                          {"e", "000E", 12},   {"F", "000F", 0},    {"-1", "FFFFFFFF", 0}, {"0x0A", "000A", 8},
                          // "%04X" of a larger value has more digits (fuzz/regressions/editors-subsystem-of-five-digits)
                          {"abcde", "ABCDE", 0}, {"ABCDEF12", "7FFFFFFF", 0}};
    for (const Case& c : cases) {
        SubsystemChoice choice = SubsystemChoiceFromText(c.text);
        EXPECT_EQ(choice.valueText, c.valueText) << c.text;
        EXPECT_EQ(choice.index, c.index) << c.text;
    }
    EXPECT_EQ(SubsystemValueText(12), "000E");
    EXPECT_EQ(kSubsystems[12].pickerLabel, "X-Box.");
    // Picker index 4 holds subsystem 5, so indices are not subsystem values.
    EXPECT_EQ(SubsystemValueText(4), "0005");
}

TEST(PickerRulesTest, DebugType) {
    EXPECT_EQ(DebugTypeEntryText(2), "IMAGE_DEBUG_TYPE_CODEVIEW          2");
    EXPECT_EQ(DebugTypeEntryText(11), "IMAGE_DEBUG_TYPE_CLSID             B");
    // Debug-type entry texts are padded to 36 characters.
    for (size_t i = 0; i < kDebugTypes.size(); ++i) EXPECT_EQ(DebugTypeEntryText(i).size(), 36u) << i;

    struct Case {
        const char* text;
        int index;
    };
    // "B" is entry 11 while "0C" gives -1, so 0xC is not a listed type. "-1" and empty text also
    // give -1.
    const Case cases[] = {{"2", 2}, {"0002", 2}, {"0C", -1}, {"", -1}, {"B", 11}, {"-1", -1}, {"0", 0}};
    for (const Case& c : cases) EXPECT_EQ(DebugTypeIndexFromText(c.text), c.index) << c.text;
    // Text from an index is eight hex digits. Index -1 gives the same zeros as index 0.
    EXPECT_EQ(DebugTypeTextFromIndex(-1), "00000000");
    EXPECT_EQ(DebugTypeTextFromIndex(0), "00000000");
    EXPECT_EQ(DebugTypeTextFromIndex(2), "00000002");
    EXPECT_EQ(DebugTypeTextFromIndex(11), "0000000B");
}

}  // namespace
}  // namespace vantle

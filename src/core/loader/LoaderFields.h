#pragma once
// The fields of the structures the loader reads beyond the headers: IMAGE_TLS_DIRECTORY32/64 and
// IMAGE_LOAD_CONFIG_DIRECTORY32/64. One row per field with its place in each layout, so the
// viewers, the command-line tool and the checks below share every offset.

#include <array>
#include <cstdint>
#include <string_view>

namespace vantle {

// Where a field lies in one layout; offsets of the load configuration go past 255.
struct LayoutPlace {
    uint16_t offset;
    uint8_t width;  // 2, 4 or 8 bytes
};

struct LayoutField {
    std::string_view name;
    LayoutPlace place32;
    LayoutPlace place64;
};

// Each layout's fields cover it from 0 to `size` without gap or overlap, in whatever order the
// rows list them.
template <size_t N>
constexpr bool FieldsTile(const std::array<LayoutField, N>& fields, bool is64, unsigned size) {
    unsigned next = 0;
    size_t placed = 0;
    while (next < size) {
        bool found = false;
        for (const LayoutField& f : fields) {
            const LayoutPlace& place = is64 ? f.place64 : f.place32;
            if (place.width != 0 && place.offset == next) {
                next += place.width;
                ++placed;
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    size_t fieldsWithWidth = 0;
    for (const LayoutField& f : fields) fieldsWithWidth += (is64 ? f.place64 : f.place32).width != 0;
    return next == size && placed == fieldsWithWidth;
}

// ---- IMAGE_TLS_DIRECTORY32 / IMAGE_TLS_DIRECTORY64 ------------------------------------------

inline constexpr std::array<LayoutField, 6> kTlsDirectoryFields{{
    {"StartAddressOfRawData", {0x00, 4}, {0x00, 8}},
    {"EndAddressOfRawData", {0x04, 4}, {0x08, 8}},
    {"AddressOfIndex", {0x08, 4}, {0x10, 8}},
    {"AddressOfCallBacks", {0x0C, 4}, {0x18, 8}},
    {"SizeOfZeroFill", {0x10, 4}, {0x20, 4}},
    {"Characteristics", {0x14, 4}, {0x24, 4}},
}};
inline constexpr unsigned kTlsDirectorySize32 = 0x18;
inline constexpr unsigned kTlsDirectorySize64 = 0x28;
static_assert(FieldsTile(kTlsDirectoryFields, false, kTlsDirectorySize32));
static_assert(FieldsTile(kTlsDirectoryFields, true, kTlsDirectorySize64));
inline constexpr size_t kTlsCallBacksRow = 3;
inline constexpr size_t kTlsCharacteristicsRow = 5;
static_assert(kTlsDirectoryFields[kTlsCallBacksRow].name == "AddressOfCallBacks");
static_assert(kTlsDirectoryFields[kTlsCharacteristicsRow].name == "Characteristics");

// ---- IMAGE_LOAD_CONFIG_DIRECTORY32 / IMAGE_LOAD_CONFIG_DIRECTORY64 --------------------------

// Every field defined so far, in order. The structure grew release by release; an image's Size
// (its first field) says how much of it the image holds.
inline constexpr std::array<LayoutField, 53> kLoadConfigFields{{
    {"Size", {0x00, 4}, {0x00, 4}},
    {"TimeDateStamp", {0x04, 4}, {0x04, 4}},
    {"MajorVersion", {0x08, 2}, {0x08, 2}},
    {"MinorVersion", {0x0A, 2}, {0x0A, 2}},
    {"GlobalFlagsClear", {0x0C, 4}, {0x0C, 4}},
    {"GlobalFlagsSet", {0x10, 4}, {0x10, 4}},
    {"CriticalSectionDefaultTimeout", {0x14, 4}, {0x14, 4}},
    {"DeCommitFreeBlockThreshold", {0x18, 4}, {0x18, 8}},
    {"DeCommitTotalFreeThreshold", {0x1C, 4}, {0x20, 8}},
    {"LockPrefixTable", {0x20, 4}, {0x28, 8}},
    {"MaximumAllocationSize", {0x24, 4}, {0x30, 8}},
    {"VirtualMemoryThreshold", {0x28, 4}, {0x38, 8}},
    // The two layouts order these two differently.
    {"ProcessHeapFlags", {0x2C, 4}, {0x48, 4}},
    {"ProcessAffinityMask", {0x30, 4}, {0x40, 8}},
    {"CSDVersion", {0x34, 2}, {0x4C, 2}},
    {"DependentLoadFlags", {0x36, 2}, {0x4E, 2}},
    {"EditList", {0x38, 4}, {0x50, 8}},
    {"SecurityCookie", {0x3C, 4}, {0x58, 8}},
    {"SEHandlerTable", {0x40, 4}, {0x60, 8}},
    {"SEHandlerCount", {0x44, 4}, {0x68, 8}},
    {"GuardCFCheckFunctionPointer", {0x48, 4}, {0x70, 8}},
    {"GuardCFDispatchFunctionPointer", {0x4C, 4}, {0x78, 8}},
    {"GuardCFFunctionTable", {0x50, 4}, {0x80, 8}},
    {"GuardCFFunctionCount", {0x54, 4}, {0x88, 8}},
    {"GuardFlags", {0x58, 4}, {0x90, 4}},
    {"CodeIntegrity.Flags", {0x5C, 2}, {0x94, 2}},
    {"CodeIntegrity.Catalog", {0x5E, 2}, {0x96, 2}},
    {"CodeIntegrity.CatalogOffset", {0x60, 4}, {0x98, 4}},
    {"CodeIntegrity.Reserved", {0x64, 4}, {0x9C, 4}},
    {"GuardAddressTakenIatEntryTable", {0x68, 4}, {0xA0, 8}},
    {"GuardAddressTakenIatEntryCount", {0x6C, 4}, {0xA8, 8}},
    {"GuardLongJumpTargetTable", {0x70, 4}, {0xB0, 8}},
    {"GuardLongJumpTargetCount", {0x74, 4}, {0xB8, 8}},
    {"DynamicValueRelocTable", {0x78, 4}, {0xC0, 8}},
    {"CHPEMetadataPointer", {0x7C, 4}, {0xC8, 8}},
    {"GuardRFFailureRoutine", {0x80, 4}, {0xD0, 8}},
    {"GuardRFFailureRoutineFunctionPointer", {0x84, 4}, {0xD8, 8}},
    {"DynamicValueRelocTableOffset", {0x88, 4}, {0xE0, 4}},
    {"DynamicValueRelocTableSection", {0x8C, 2}, {0xE4, 2}},
    {"Reserved2", {0x8E, 2}, {0xE6, 2}},
    {"GuardRFVerifyStackPointerFunctionPointer", {0x90, 4}, {0xE8, 8}},
    {"HotPatchTableOffset", {0x94, 4}, {0xF0, 4}},
    {"Reserved3", {0x98, 4}, {0xF4, 4}},
    {"EnclaveConfigurationPointer", {0x9C, 4}, {0xF8, 8}},
    {"VolatileMetadataPointer", {0xA0, 4}, {0x100, 8}},
    {"GuardEHContinuationTable", {0xA4, 4}, {0x108, 8}},
    {"GuardEHContinuationCount", {0xA8, 4}, {0x110, 8}},
    {"GuardXFGCheckFunctionPointer", {0xAC, 4}, {0x118, 8}},
    {"GuardXFGDispatchFunctionPointer", {0xB0, 4}, {0x120, 8}},
    {"GuardXFGTableDispatchFunctionPointer", {0xB4, 4}, {0x128, 8}},
    {"CastGuardOsDeterminedFailureMode", {0xB8, 4}, {0x130, 8}},
    {"GuardMemcpyFunctionPointer", {0xBC, 4}, {0x138, 8}},
    {"UmaFunctionPointers", {0xC0, 4}, {0x140, 8}},
}};
inline constexpr unsigned kLoadConfigSize32 = 0xC4;
inline constexpr unsigned kLoadConfigSize64 = 0x148;
inline constexpr size_t kLoadConfigFieldCount = kLoadConfigFields.size();

static_assert(FieldsTile(kLoadConfigFields, false, kLoadConfigSize32));
static_assert(FieldsTile(kLoadConfigFields, true, kLoadConfigSize64));

// The row of a load configuration field by name, for the fields the viewers read.
constexpr size_t LoadConfigRow(std::string_view name) {
    for (size_t i = 0; i < kLoadConfigFieldCount; ++i)
        if (kLoadConfigFields[i].name == name) return i;
    return kLoadConfigFieldCount;
}

// GuardFlags bits with their names, in bit order; the top four bits are the size of the extra
// bytes of each entry of the CFG tables.
struct FlagName {
    uint32_t bit;
    std::string_view name;
};
inline constexpr FlagName kGuardFlags[] = {
    {0x00000100, "CF_INSTRUMENTED"},
    {0x00000200, "CFW_INSTRUMENTED"},
    {0x00000400, "CF_FUNCTION_TABLE_PRESENT"},
    {0x00000800, "SECURITY_COOKIE_UNUSED"},
    {0x00001000, "PROTECT_DELAYLOAD_IAT"},
    {0x00002000, "DELAYLOAD_IAT_IN_ITS_OWN_SECTION"},
    {0x00004000, "CF_EXPORT_SUPPRESSION_INFO_PRESENT"},
    {0x00008000, "CF_ENABLE_EXPORT_SUPPRESSION"},
    {0x00010000, "CF_LONGJUMP_TABLE_PRESENT"},
    {0x00020000, "RF_INSTRUMENTED"},
    {0x00040000, "RF_ENABLE"},
    {0x00080000, "RF_STRICT"},
    {0x00100000, "RETPOLINE_PRESENT"},
    {0x00400000, "EH_CONTINUATION_TABLE_PRESENT"},
    {0x00800000, "XFG_ENABLED"},
    {0x01000000, "CASTGUARD_PRESENT"},
    {0x02000000, "MEMCPY_PRESENT"},
};
inline constexpr uint32_t kGuardCfInstrumented = 0x00000100;
inline constexpr uint32_t kGuardStrideMask = 0xF0000000;
inline constexpr unsigned kGuardStrideShift = 28;

}  // namespace vantle

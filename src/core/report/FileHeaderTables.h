#pragma once
// The value tables of IMAGE_FILE_HEADER's enumerated and flag fields. The structure report,
// the machine and characteristics pickers and the command-line tool all read these, so a
// value is named and explained the same way everywhere.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantle {

// One known value of Machine: the constant of the PE format and the report's description.
struct MachineEntry {
    uint16_t value;
    std::string_view constant;     // "IMAGE_FILE_MACHINE_I386"
    std::string_view description;  // "[Intel 386.]"
};

// The known machines, in the order the machine picker lists them (its positions index this
// table, so the order is part of its meaning).
inline constexpr std::array<MachineEntry, 28> kMachineTable{{
    {0x0000, "IMAGE_FILE_MACHINE_UNKNOWN", "[未知.]"},
    {0x014C, "IMAGE_FILE_MACHINE_I386", "[Intel 386.]"},
    {0x0162, "IMAGE_FILE_MACHINE_R3000", "[MIPS little-endian, 0x160 big-endian.]"},
    {0x0166, "IMAGE_FILE_MACHINE_R4000", "[MIPS little-endian.]"},
    {0x0168, "IMAGE_FILE_MACHINE_R10000", "[MIPS little-endian.]"},
    {0x0169, "IMAGE_FILE_MACHINE_WCEMIPSV2", "[MIPS little-endian WCE v2.]"},
    {0x0184, "IMAGE_FILE_MACHINE_ALPHA", "[Alpha_AXP.]"},
    {0x01A2, "IMAGE_FILE_MACHINE_SH3", "[SH3 little-endian.]"},
    {0x01A3, "IMAGE_FILE_MACHINE_SH3DSP", "[SH3DSP.]"},
    {0x01A4, "IMAGE_FILE_MACHINE_SH3E", "[SH3E little-endian.]"},
    {0x01A6, "IMAGE_FILE_MACHINE_SH4", "[SH4 little-endian.]"},
    {0x01A8, "IMAGE_FILE_MACHINE_SH5", "[SH5.]"},
    {0x01C0, "IMAGE_FILE_MACHINE_ARM", "[ARM Little-Endian.]"},
    {0x01C2, "IMAGE_FILE_MACHINE_THUMB", "[THUMB.]"},
    {0x01D3, "IMAGE_FILE_MACHINE_AM33", "[AM33.]"},
    {0x01F0, "IMAGE_FILE_MACHINE_POWERPC", "[IBM PowerPC Little-Endian.]"},
    {0x01F1, "IMAGE_FILE_MACHINE_POWERPCFP", "[POWERPCFP.]"},
    {0x0200, "IMAGE_FILE_MACHINE_IA64", "[Intel 64.]"},
    {0x0266, "IMAGE_FILE_MACHINE_MIPS16", "[MIPS.]"},
    {0x0284, "IMAGE_FILE_MACHINE_ALPHA64", "[ALPHA64.]"},
    {0x0366, "IMAGE_FILE_MACHINE_MIPSFPU", "[MIPS.]"},
    {0x0466, "IMAGE_FILE_MACHINE_MIPSFPU16", "[MIPS.]"},
    {0x0520, "IMAGE_FILE_MACHINE_TRICORE", "[Infineon.]"},
    {0x0CEF, "IMAGE_FILE_MACHINE_CEF", "[CEF.]"},
    {0x0EBC, "IMAGE_FILE_MACHINE_EBC", "[EFI Byte Code.]"},
    {0x8664, "IMAGE_FILE_MACHINE_AMD64", "[AMD64 (K8).]"},
    {0x9041, "IMAGE_FILE_MACHINE_M32R", "[M32R little-endian.]"},
    {0xC0EE, "IMAGE_FILE_MACHINE_CEE", "[CEE.]"},
}};
static_assert(kMachineTable.size() == 28);

// The description of a Machine value no entry has.
inline constexpr std::string_view kUnrecognisedMachine = "[无法识别.]";

// Position of `machine` in kMachineTable, or nullopt when no entry has it.
constexpr std::optional<size_t> FindMachine(uint16_t machine) {
    for (size_t i = 0; i < kMachineTable.size(); ++i)
        if (kMachineTable[i].value == machine) return i;
    return std::nullopt;
}

// One flag of Characteristics: its bit, the constant of the PE format, its line in the report's
// reference table (line end included) and its check box in the characteristics picker (entry i
// has the box 1046 + i).
struct FileCharacteristicEntry {
    uint16_t value;
    std::string_view constant;     // "IMAGE_FILE_DLL"
    std::string_view tableLine;    // "[值:2000h] [IMAGE_FILE_DLL  // File is a DLL.(...)]\r\n"
    std::string_view pickerLabel;  // "文件是DLL文件."
};

// The fifteen flags in ascending order of their bits. Bit 0x0040 has no entry: it has no name
// and no line, and when set it hides the flags 0x0010, 0x0020 and 0x0080 from the
// decomposition (see DescribeFileCharacteristics).
inline constexpr std::array<FileCharacteristicEntry, 15> kFileCharacteristicsTable{{
    {0x0001, "IMAGE_FILE_RELOCS_STRIPPED",
     "[值:0001h] [IMAGE_FILE_RELOCS_STRIPPED          // Relocation info stripped from file.(重定位信息被移去)]\r\n",
     "重定位信息被移去."},
    {0x0002, "IMAGE_FILE_EXECUTABLE_IMAGE",
     "[值:0002h] [IMAGE_FILE_EXECUTABLE_IMAGE         // File is executable (i.e. no unresolved externel references).(文件可执行)]\r\n",
     "文件可执行."},
    {0x0004, "IMAGE_FILE_LINE_NUMS_STRIPPED",
     "[值:0004h] [IMAGE_FILE_LINE_NUMS_STRIPPED       // Line nunbers stripped from file.(行号被移去)]\r\n",
     "行号被移去.*"},
    {0x0008, "IMAGE_FILE_LOCAL_SYMS_STRIPPED",
     "[值:0008h] [IMAGE_FILE_LOCAL_SYMS_STRIPPED      // Local symbols stripped from file.(符号被移去)]\r\n",
     "符号被移去.*"},
    {0x0010, "IMAGE_FILE_AGGRESIVE_WS_TRIM",
     "[值:0010h] [IMAGE_FILE_AGGRESIVE_WS_TRIM        // Agressively trim working set.(主动调整工作区)]\r\n",
     "主动调整工作区."},
    {0x0020, "IMAGE_FILE_LARGE_ADDRESS_AWARE",
     "[值:0020h] [IMAGE_FILE_LARGE_ADDRESS_AWARE      // App can handle >2gb addresses.(高地址警告)]\r\n",
     "高地址警告."},
    {0x0080, "IMAGE_FILE_BYTES_REVERSED_LO",
     "[值:0080h] [IMAGE_FILE_BYTES_REVERSED_LO        // Bytes of machine word are reversed.(处理机的低位字节是相反的)]\r\n",
     "处理机的低位字节是相反的."},
    {0x0100, "IMAGE_FILE_32BIT_MACHINE",
     "[值:0100h] [IMAGE_FILE_32BIT_MACHINE            // 32 bit word machine. (32位机器)]\r\n",
     "32位机器."},
    {0x0200, "IMAGE_FILE_DEBUG_STRIPPED",
     "[值:0200h] [IMAGE_FILE_DEBUG_STRIPPED           // Debugging info stripped from file in .DBG file.(.DBG文件的调试信息被移去)]\r\n",
     ".DBG文件的调试信息被移去.*"},
    {0x0400, "IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP",
     "[值:0400h] [IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP  // If Image is on removable media, copy and run from the swap file.(如果映象文件是在可移动媒体中,则先复制到交换文件后再运行)]\r\n",
     "如果映象文件是在可移动媒体中,则先复制到交换文件后再运行."},
    {0x0800, "IMAGE_FILE_NET_RUN_FROM_SWAP",
     "[值:0800h] [IMAGE_FILE_NET_RUN_FROM_SWAP        // If Image is on Net, copy and run from the swap file.(如果映象文件是在网络中,则复制到交换文件后才运行)]\r\n",
     "如果映象文件是在网络中,则复制到交换文件后才运行."},
    {0x1000, "IMAGE_FILE_SYSTEM",
     "[值:1000h] [IMAGE_FILE_SYSTEM                   // System File.(系统文件)]\r\n",
     "系统文件.*"},
    {0x2000, "IMAGE_FILE_DLL",
     "[值:2000h] [IMAGE_FILE_DLL                      // File is a DLL.(文件是DLL文件)]\r\n",
     "文件是DLL文件."},
    {0x4000, "IMAGE_FILE_UP_SYSTEM_ONLY",
     "[值:4000h] [IMAGE_FILE_UP_SYSTEM_ONLY           // File should only be run on a UP machine.(文件只能运行在单处理器上)]\r\n",
     "文件只能运行在单处理器上."},
    {0x8000, "IMAGE_FILE_BYTES_REVERSED_HI",
     "[值:8000h] [IMAGE_FILE_BYTES_REVERSED_HI        // Bytes of machine word are reversed.(处理机的高位字节是相反的)]\r\n",
     "处理机的高位字节是相反的."},
}};
static_assert(kFileCharacteristicsTable.size() == 15);

// The one bit of Characteristics without a flag of its own.
inline constexpr uint16_t kCharacteristicsHidingBit = 0x0040;

// Every entry is one bit, in ascending order, and together they are all bits but the hiding one.
constexpr bool FileCharacteristicsTableIsWellFormed() {
    uint32_t seen = 0;
    uint32_t previous = 0;
    for (const FileCharacteristicEntry& e : kFileCharacteristicsTable) {
        if (e.value == 0 || (e.value & (e.value - 1)) != 0 || e.value <= previous) return false;
        seen |= e.value;
        previous = e.value;
    }
    return seen == (0xFFFFu & ~uint32_t{kCharacteristicsHidingBit});
}
static_assert(FileCharacteristicsTableIsWellFormed());

}  // namespace vantle

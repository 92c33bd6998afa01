#pragma once
// One home for the fields of each header the program shows: where every field lies (offset and
// width, per layout where the 32-bit and 64-bit forms differ), what the structure report calls
// it, and what the header editors label it. The report, the editors and the command-line tool
// all read these rows, so no offset or name is written twice.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantle {

// A field's value as the editors show it: upper-case hexadecimal, zero-padded to two digits per
// byte of `width` ("%02X", "%04X", "%08X", or sixteen digits for 8 bytes).
std::string FieldText(unsigned width, uint64_t value);

// Where a field lies in one layout: its offset from the start of its structure and its width in
// bytes. A width of 0 means the layout has no such field.
struct FieldPlace {
    uint8_t offset;
    uint8_t width;
};

// ---- IMAGE_DOS_HEADER ----------------------------------------------------------------------

// One field of IMAGE_DOS_HEADER. Fields of 2 bytes or more than 4 are 16-bit words (shown run
// together in address order); the one 4-byte field is e_lfanew. The editor's field of row i has
// the id 1000 + i.
struct DosHeaderField {
    std::string_view name;         // "e_magic", "e_res[4]"
    uint8_t offset;                // from the start of the file
    uint8_t width;                 // in bytes
    std::string_view label;        // the report line's start, up to and including "[地址(RAW):"
    std::string_view description;  // the report line's end, line end included
    std::string_view editorLabel;  // "e_magic:"
    std::string_view sizeLabel;    // the editor's label right of the field: "(02h) [Pages in file]"
};

// The fields in file order.
inline constexpr std::array<DosHeaderField, 19> kDosHeaderFields{{
    {"e_magic", 0x00, 2, "e_magic：    [地址(RAW):",
     " [Magic number.][DOS可执行文件标记\"MZ\"头,定义为\"5A4Dh\",定值.]\r\n", "e_magic:", "(02h) [\"MZ\"头]*"},
    {"e_cblp", 0x02, 2, "e_cblp：     [地址(RAW):", " [Bytes on last page of file.]\r\n", "e_cblp:",
     "(02h) [Bytes on last page]"},
    {"e_cp", 0x04, 2, "e_cp：       [地址(RAW):", " [Pages in file.]\r\n", "e_cp:", "(02h) [Pages in file]"},
    {"e_crlc", 0x06, 2, "e_crlc：     [地址(RAW):", " [Relocations.]\r\n", "e_crlc:", "(02h) [Relocations]"},
    {"e_cparhdr", 0x08, 2, "e_cparhdr：  [地址(RAW):", " [Size of header in paragraphs.]\r\n", "e_cparhdr:",
     "(02h) [Size of header]"},
    {"e_minalloc", 0x0A, 2, "e_minalloc： [地址(RAW):", " [Minimum extra paragraphs needed.]\r\n", "e_minalloc:",
     "(02h) [Minimum memory]"},
    {"e_maxalloc", 0x0C, 2, "e_maxalloc： [地址(RAW):", " [Maximum extra paragraphs needed.]\r\n", "e_maxalloc:",
     "(02h) [Maximum memory]"},
    {"e_ss", 0x0E, 2, "e_ss：       [地址(RAW):", " [Initial (relative) SS value.]\r\n", "e_ss:",
     "(02h) [Initial SS value]"},
    {"e_sp", 0x10, 2, "e_sp：       [地址(RAW):", " [Initial SP value.]\r\n", "e_sp:", "(02h) [Initial SP value]"},
    {"e_csum", 0x12, 2, "e_csum：     [地址(RAW):", " [Checksum.]\r\n", "e_csum:", "(02h) [Checksum]"},
    {"e_ip", 0x14, 2, "e_ip：       [地址(RAW):", " [Initial IP value.][DOS代码入口IP.]\r\n", "e_ip:",
     "(02h) [Initial IP value]"},
    {"e_cs", 0x16, 2, "e_cs：       [地址(RAW):", " [Initial (relative) CS value.][DOS代码的入口CS.]\r\n", "e_cs:",
     "(02h) [Initial CS value]"},
    {"e_lfarlc", 0x18, 2, "e_lfarlc：   [地址(RAW):", " [File address of relocation table.]\r\n", "e_lfarlc:",
     "(02h) [Table offset]"},
    {"e_ovno", 0x1A, 2, "e_ovno：     [地址(RAW):", " [Overlay number.]\r\n", "e_ovno:", "(02h) [Overlay number]"},
    {"e_res[4]", 0x1C, 8, "e_res[4]：   [地址(RAW):", " [Reserved words.]\r\n", "e_res[4]:", "(08h) [Reserved words]"},
    {"e_oemid", 0x24, 2, "e_oemid：    [地址(RAW):", " [OEM identifier (for e_oeminfo).]\r\n", "e_oemid:",
     "(02h) [OEM identifier]"},
    {"e_oeminfo", 0x26, 2, "e_oeminfo：  [地址(RAW):", " [OEM information; e_oemid specific.]\r\n", "e_oeminfo:",
     "(02h) [OEM information]"},
    {"e_res2[10]", 0x28, 20, "e_res2[10]： [地址(RAW):", " [Reserved words.] [长度为\"20\".]\r\n", "e_res2[10]:",
     "(14h) [Reserved words]"},
    {"e_lfanew", 0x3C, 4, "e_lfanew：   [地址(RAW):",
     " [偏移量:0x3C] [File address of new exe header.][PE文件头地址.]\r\n", "e_lfanew:", "(04h) [PE文件头地址]*"},
}};

// The fields tile the 64 bytes of the header without gap or overlap.
constexpr bool DosHeaderFieldsTileTheHeader() {
    unsigned next = 0;
    for (const DosHeaderField& f : kDosHeaderFields) {
        if (f.offset != next) return false;
        next += f.width;
    }
    return next == 64;
}
static_assert(DosHeaderFieldsTileTheHeader());

// ---- IMAGE_FILE_HEADER ---------------------------------------------------------------------

// What a file header line of the report says after its value bracket, besides its fixed text.
enum class FileHeaderValueNote { None, Machine, TimeStamp, Characteristics };

// One field of IMAGE_FILE_HEADER. The report line is: label, offset, width, offset expression
// and value, then `before`, the note the field has (if any), and `after`. The editor's field of
// row i has the id 1000 + i.
struct FileHeaderField {
    std::string_view name;    // "Machine"
    uint8_t offset;           // from e_lfanew (the signature takes the first four bytes)
    uint8_t width;            // 2 or 4 bytes
    std::string_view label;   // the report line's start, up to and including "[地址(RAW):"
    FileHeaderValueNote note;
    std::string_view before;
    std::string_view after;   // line end included
    std::string_view editorLabel;  // "Machine:"
    std::string_view sizeLabel;    // "(02h) [运行平台]*"
};

inline constexpr std::array<FileHeaderField, 7> kFileHeaderFields{{
    {"Machine", 0x04, 2, "Machine：                    [地址(RAW):", FileHeaderValueNote::Machine, " ",
     " [运行平台(可执行文件的CPU类型,常值为:\"014Ch\").]\r\n", "Machine:", "(02h) [运行平台]*"},
    {"NumberOfSections", 0x06, 2, "NumberOfSections：           [地址(RAW):", FileHeaderValueNote::None,
     " [区段/节/块(Section)的数目.]\r\n", "", "NumberOfSections:", "(02h) [区段数目]*"},
    {"TimeDateStamp", 0x08, 4, "TimeDateStamp：              [地址(RAW):", FileHeaderValueNote::TimeStamp,
     " [文件创建时的时间戳(日历时间为:", ").]\r\n", "TimeDateStamp:", "(04h) [时间戳]"},
    {"PointerToSymbolTable", 0x0C, 4, "PointerOfSymbolTable：       [地址(RAW):", FileHeaderValueNote::None,
     " [COFF符号指针,指向符号表(用于调试).]\r\n", "", "PointerOfSymbolTable:", "(04h) [Pointer to COFF]"},
    {"NumberOfSymbols", 0x10, 4, "NumberOfSymbols：            [地址(RAW):", FileHeaderValueNote::None,
     " [符号表(即上一字段)中的符号个数(用于调试).]\r\n", "", "NumberOfSymbols:", "(04h) [COFF table size]"},
    {"SizeOfOptionalHeader", 0x14, 2, "SizeOfOptionHeader：         [地址(RAW):", FileHeaderValueNote::None,
     " [可选首部长度(可选头大小).在OBJ中,该字段为0;在可执行文件中,是指IMAGE_OPTIONAL_HEADER结构的长度.]\r\n", "",
     "SizeOfOptionHeader:", "(02h) [可选头大小]*"},
    {"Characteristics", 0x16, 2, "Characteristics：            [地址(RAW):", FileHeaderValueNote::Characteristics,
     " [特征值:", "] [文件属性/特性(文件信息标志).]\r\n", "Characteristics:", "(02h) [特征/特性]*"},
}};

// The fields tile the 20 bytes of the file header without gap or overlap.
constexpr bool FileHeaderFieldsTileTheHeader() {
    unsigned next = 0x04;
    for (const FileHeaderField& f : kFileHeaderFields) {
        if (f.offset != next || (f.width != 2 && f.width != 4)) return false;
        next += f.width;
    }
    return next == 0x04 + 20;
}
static_assert(FileHeaderFieldsTileTheHeader());

// ---- IMAGE_OPTIONAL_HEADER32 / IMAGE_OPTIONAL_HEADER64 -------------------------------------

// One field of the optional header, up to NumberOfRvaAndSizes. Offsets are from the optional
// header's start (e_lfanew + 0x18). The editor's field of row i has the id 1000 + i; rows 0 to 14
// form its left column and 15 to 29 its right one.
struct OptionalHeaderField {
    std::string_view name;         // "SizeOfInitializedData"
    FieldPlace place32;            // in IMAGE_OPTIONAL_HEADER32
    FieldPlace place64;            // in IMAGE_OPTIONAL_HEADER64 (width 0: BaseOfData has none)
    std::string_view reportLabel;  // the name, the full-width colon and blanks up to the common width
    std::string_view reportNote;   // the report line's end without line end; empty: the subsystem's
    std::string_view editorLabel;  // "SizeOfInitData:"
    std::string_view sizeLabel32;  // the editor's size label in each layout
    std::string_view sizeLabel64;
    uint16_t sizeLabelId;          // the size label's own id when it changes with the layout, else 0
};

inline constexpr std::array<OptionalHeaderField, 30> kOptionalHeaderFields{{
    {"Magic", {0x00, 2}, {0x00, 2}, "Magic：                      ",
     " [标志字(幻数),常值为\"010Bh\".用来说明文件是ROM映像,还是普通可执行的映像.]", "Magic:", "(02h)", "(02h)", 0},
    {"MajorLinkerVersion", {0x02, 1}, {0x02, 1}, "MajorLinkerVersion：         ", " [链接器主(首)版本号.]",
     "MajorLinkerVersion:", "(01h)", "(01h)", 0},
    {"MinorLinkerVersion", {0x03, 1}, {0x03, 1}, "MinorLinkerVersion：         ", " [链接器次(副)版本号.]",
     "MinorLinkerVersion:", "(01h)", "(01h)", 0},
    {"SizeOfCode", {0x04, 4}, {0x04, 4}, "SizeOfCode：                 ",
     " [代码段(块)大小,所有Code Section总共的大小(只入不舍),这个值是向上对齐某一个值的整数倍.]", "SizeOfCode:",
     "(04h)", "(04h)", 0},
    {"SizeOfInitializedData", {0x08, 4}, {0x08, 4}, "SizeOfInitializedData：      ",
     " [已初始化数据块大小.即在编译时所构成的块的大小(不包括代码段),但这个数据并不太准确.]", "SizeOfInitData:",
     "(04h)", "(04h)", 0},
    {"SizeOfUninitializedData", {0x0C, 4}, {0x0C, 4}, "SizeOfUninitializedData：    ",
     " [未初始化数据块大小.装载程序要在虚拟地址空间中为这些数据约定空间.未初始化数据通常在.bbs块中.]",
     "SizeOfUninitData:", "(04h)", "(04h)", 0},
    {"AddressOfEntryPoint", {0x10, 4}, {0x10, 4}, "AddressOfEntryPoint(RVA)：   ",
     " [程序开始执行的入口地址/入口点EP(RVA).这是一个\"相对虚拟地址\".]", "EntryPoint:", "(04h)*", "(04h)*", 0},
    {"BaseOfCode", {0x14, 4}, {0x14, 4}, "BaseOfCode：                 ", " [代码段(块)起始地址.]", "BaseOfCode:",
     "(04h)", "(04h)", 0},
    {"BaseOfData", {0x18, 4}, {0x00, 0}, "BaseOfData：                 ", " [数据段(块)起始地址.]", "BaseOfData:",
     "(04h)", "(0h)", 1074},
    {"ImageBase", {0x1C, 4}, {0x18, 8}, "ImageBase：                  ", " [基址,程序默认装入的基地址.]", "ImageBase:",
     "(04h)*", "(08h)*", 1075},
    {"SectionAlignment", {0x20, 4}, {0x20, 4}, "SectionAlignment：           ",
     " [内存中的节(块\"Section\")的对齐值,常为:0x1000或0x04.]", "SectionAlignment:", "(04h)", "(04h)", 0},
    {"FileAlignment", {0x24, 4}, {0x24, 4}, "FileAlignment：              ",
     " [文件中的节(块\"Section\")的对齐值,常为:0x1000或0x200或0x04.]", "FileAlignment:", "(04h)", "(04h)", 0},
    {"MajorOperatingSystemVersion", {0x28, 2}, {0x28, 2}, "MajorOperatingSystemVersion：",
     " [操作系统主(首)版本号.]", "MajorOSVersion:", "(02h)", "(02h)", 0},
    {"MinorOperatingSystemVersion", {0x2A, 2}, {0x2A, 2}, "MinorOperatingSystemVersion：",
     " [操作系统次(副)版本号.]", "MinorOSVersion:", "(02h)", "(02h)", 0},
    {"MajorImageVersion", {0x2C, 2}, {0x2C, 2}, "MajorImageVersion：          ",
     " [该可执行文件的主(首)版本号,由程序员自定义.]", "MajorImageVersion:", "(02h)", "(02h)", 0},
    {"MinorImageVersion", {0x2E, 2}, {0x2E, 2}, "MinorImageVersion：          ",
     " [该可执行文件的次(副)版本号,由程序员自定义.]", "MinorImageVersion:", "(02h)", "(02h)", 0},
    {"MajorSubsystemVersion", {0x30, 2}, {0x30, 2}, "MajorSubsystemVersion：      ",
     " [所需子系统主(首)版本号.]", "MajorSubsystemVersion:", "(02h)", "(02h)", 0},
    {"MinorSubsystemVersion", {0x32, 2}, {0x32, 2}, "MinorSubsystemVersion：      ",
     " [所需子系统次(副)版本号.]", "MinorSubsystemVersion:", "(02h)", "(02h)", 0},
    {"Win32VersionValue", {0x34, 4}, {0x34, 4}, "Win32VersionValue：          ", " [保留.总是\"00000000\".]",
     "Win32VersionValue:", "(04h)", "(04h)", 0},
    {"SizeOfImage", {0x38, 4}, {0x38, 4}, "SizeOfImage：                ",
     " [映像大小(映像装入内存后的总尺寸/内存中整个PE映像的尺寸).]", "SizeOfImage:", "(04h)", "(04h)", 0},
    {"SizeOfHeaders", {0x3C, 4}, {0x3C, 4}, "SizeOfHeaders：              ", " [首部及块表(首部+块表)的大小.]",
     "SizeOfHeaders:", "(04h)", "(04h)", 0},
    {"CheckSum", {0x40, 4}, {0x40, 4}, "CheckSum：                   ", " [CRC校验和.]", "CheckSum:", "(04h)",
     "(04h)", 0},
    {"Subsystem", {0x44, 2}, {0x44, 2}, "Subsystem：                  ", "", "Subsystem:", "(02h)", "(02h)", 0},
    {"DllCharacteristics", {0x46, 2}, {0x46, 2}, "DllCharacteristics：         ",
     " [DLLMain()函数何时被调用.当文件为DLL程序时使用,默认值为\"0\".]", "DllCharacteristics:", "(02h)", "(02h)", 0},
    {"SizeOfStackReserve", {0x48, 4}, {0x48, 8}, "SizeOfStackReserve：         ", " [初始化时为线程保留的栈大小.]",
     "SizeOfStackReserve:", "(04h)", "(08h)", 1076},
    {"SizeOfStackCommit", {0x4C, 4}, {0x50, 8}, "SizeOfStackCommit：          ",
     " [初始化时线程实际使用的栈大小.这个值总比\"SizeOfStackReserve\"要小一些.]", "SizeOfStackCommit:", "(04h)",
     "(08h)", 1077},
    {"SizeOfHeapReserve", {0x50, 4}, {0x58, 8}, "SizeOfHeapReserve：          ", " [初始化时为进程保留的堆大小.]",
     "SizeOfHeapReserve:", "(04h)", "(08h)", 1078},
    {"SizeOfHeapCommit", {0x54, 4}, {0x60, 8}, "SizeOfHeapCommit：           ",
     " [初始化时进程实际使用的堆大小.这个值总比\"SizeOfHeapReserve\"要小一些.]", "SizeOfHeapCommit:", "(04h)",
     "(08h)", 1079},
    {"LoaderFlags", {0x58, 4}, {0x68, 4}, "LoaderFlags：                ",
     " [设置自动调用断点或调试器.与调试有关,默认值为\"0\".]", "LoaderFlags:", "(04h)", "(04h)", 0},
    {"NumberOfRvaAndSizes", {0x5C, 4}, {0x6C, 4}, "NumberOfRvaAndSizes：        ",
     " [数据目录结构的数量(项数).值总为\"00000010h\"(16项).]", "NumberOfRvaAndSizes:", "(04h)", "(04h)", 0},
}};

// Each layout's fields follow one another without gap or overlap up to its data directory
// (0x60 in the 32-bit layout, 0x70 in the 64-bit one), in the order of the rows.
constexpr bool OptionalHeaderFieldsTileTheHeader(bool is64) {
    unsigned next = 0;
    for (const OptionalHeaderField& f : kOptionalHeaderFields) {
        const FieldPlace& place = is64 ? f.place64 : f.place32;
        if (place.width == 0) continue;
        if (place.offset != next) return false;
        next += place.width;
    }
    return next == (is64 ? 0x70u : 0x60u);
}
static_assert(OptionalHeaderFieldsTileTheHeader(false));
static_assert(OptionalHeaderFieldsTileTheHeader(true));

// ---- IMAGE_DATA_DIRECTORY ------------------------------------------------------------------

// One of the sixteen data directory entries. Entry i lies at 8 * i from the array's start (0x60
// of a 32-bit optional header, 0x70 of a 64-bit one): its RVA first, then its size. The editor's
// fields of entry i have the ids 1000 + i (RVA) and 1030 + i (size).
struct DataDirectoryField {
    std::string_view reportName;   // padded with blanks so the report's file offsets form a column
    std::string_view reportNote;   // the report's Chinese name and constant, without line end
    std::string_view editorLabel;  // "导入表:"
};

inline constexpr std::array<DataDirectoryField, 16> kDataDirectoryFields{{
    {"Export Table：              ", "     [ 导出表 ]     [IMAGE_DIRECTORY_ENTRY_EXPORT]", "导出表:"},
    {"Import Table：              ", "     [ 导入表 ]     [IMAGE_DIRECTORY_ENTRY_IMPORT]", "导入表:"},
    {"Resources Table：           ", "     [  资源  ]     [IMAGE_DIRECTORY_ENTRY_RESOURCE]", "资源:"},
    {"Exception Table：           ", "     [  异常  ]     [IMAGE_DIRECTORY_ENTRY_EXCEPTION]", "异常:"},
    {"Security Table：            ", "     [安全证书]     [IMAGE_DIRECTORY_ENTRY_SECURITY]", "安全证书:"},
    {"Base relocation Table：     ", "     [重定位表]     [IMAGE_DIRECTORY_ENTRY_BASERELOC]", "重定位表:"},
    {"Debug：                     ", "     [调试信息]     [IMAGE_DIRECTORY_ENTRY_DEBUG]", "调试信息:"},
    {"Architecture(Copyrught)：   ",
     "     [版权所有]     [IMAGE_DIRECTORY_ENTRY_ARCHITECTURE(IMAGE_DIRECTORY_ENTRY_COPYRIGHT)]", "版权所有:"},
    {"Global Ptr：                ", "     [全局指针]     [IMAGE_DIRECTORY_ENTRY_GLOBALPTR]", "全局指针:"},
    {"Tread local storage(TLS)：  ", "     [ TLS 表 ]     [IMAGE_DIRECTORY_ENTRY_TLS]", "TLS 表:"},
    {"Load configuration：        ", "     [加载配置]     [IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG]", "加载配置:"},
    {"Bound Import：              ", "     [绑定导入]     [IMAGE_DIRECTORY_ENTRY_BOUND_IMPORT]", "绑定导入:"},
    {"Import Address Table(IAT)： ", "     [ IAT 表 ]     [IMAGE_DIRECTORY_ENTRY_IAT]", "IAT 表:"},
    {"Delay Import：              ", "     [延迟导入]     [IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT]", "延迟导入:"},
    {"COM descriptor：            ", "     [  COM   ]     [IMAGE_DIRECTORY_ENTRY_COM_DESCRIPTOR]", "COM:"},
    {"保留：                      ", "     [  保留  ]     [NULL]", "保留:"},
}};

// Width of one data directory entry (RVA and size, 4 bytes each).
inline constexpr unsigned kDataDirectoryEntrySize = 8;

// ---- Subsystem -----------------------------------------------------------------------------

// A known value of the optional header's Subsystem field: its description in the report and its
// radio button in the subsystem picker (row i has the id 1061 + i).
struct SubsystemEntry {
    uint16_t value;
    const char* text;              // the report's description
    std::string_view pickerLabel;  // "Windows 控制台."
};

// Every subsystem with a description, by value; any other value (4, 6, 15 and above) is beyond
// what can be judged, and the picker shows it as "未知.", the first row.
inline constexpr SubsystemEntry kSubsystems[] = {
    {0, "未知(Unknown subsystem.)", "未知."},
    {1, "无子系统/一般为驱动(Image doesn't require a subsystem.)", "无子系统(一般为驱动)."},
    {2, "Windows 图形用户界面/图形接口子系统(Image runs in the Windows GUI subsystem.)", "Windows 图形用户界面."},
    {3, "Windows 控制台/字符子系统(Image runs in the Windows character subsystem.)", "Windows 控制台."},
    {5, "OS/2 控制台/字符子系统(image runs in the OS/2 character subsystem.)", "OS/2 控制台."},
    {7, "Posix 控制台/字符子系统(image runs in the Posix character subsystem.)", "Posix 控制台."},
    {8, "Windows9x 驱动(image is a native Win9x driver.)", "Windows9x 驱动."},
    {9, "Windows CE(Image runs in the Windows CE subsystem.)", "Windows CE."},
    {10, "EFI 应用程序(EFI APPLICATION.)", "EFI 应用程序."},
    {11, "EFI 引导服务设备(EFI BOOT SERVICE DRIVER.)", "EFI 引导服务设备."},
    {12, "EFI 运行时间驱动(EFI RUNTIME DRIVER.)", "EFI 运行时间驱动."},
    {13, "EFI 只读存储器(EFI ROM.)", "EFI 只读存储器."},
    {14, "X-Box(XBOX.)", "X-Box."},
};
static_assert(std::size(kSubsystems) == 13);
inline constexpr const char kUnknownSubsystem[] = "超出可判断范围(error.)";

// The description of a Subsystem value, kUnknownSubsystem for a value without one.
std::string DescribeSubsystem(uint16_t subsystem);

// ---- IMAGE_DEBUG_DIRECTORY -----------------------------------------------------------------

// One field of a debug directory entry; offsets from the entry's start. The viewer's field of
// row i has the id 1000 + i.
struct DebugDirectoryField {
    std::string_view name;         // "PointerToRawData"
    FieldPlace place;
    std::string_view editorLabel;  // "RAW数据指针:"
};

inline constexpr unsigned kDebugDirectoryEntrySize = 28;

inline constexpr std::array<DebugDirectoryField, 8> kDebugDirectoryFields{{
    {"Characteristics", {0x00, 4}, "特征:"},
    {"TimeDateStamp", {0x04, 4}, "时间日期戳:"},
    {"MajorVersion", {0x08, 2}, "主版本号:"},
    {"MinorVersion", {0x0A, 2}, "副版本号:"},
    {"Type", {0x0C, 4}, "类型:"},
    {"SizeOfData", {0x10, 4}, "数据大小:"},
    {"AddressOfRawData", {0x14, 4}, "RAW数据地址:"},
    {"PointerToRawData", {0x18, 4}, "RAW数据指针:"},
}};

constexpr bool DebugDirectoryFieldsTileTheEntry() {
    unsigned next = 0;
    for (const DebugDirectoryField& f : kDebugDirectoryFields) {
        if (f.place.offset != next) return false;
        next += f.place.width;
    }
    return next == kDebugDirectoryEntrySize;
}
static_assert(DebugDirectoryFieldsTileTheEntry());

// The debug types the debug type picker lists; a type's value is its position.
inline constexpr std::array<std::string_view, 12> kDebugTypes{{
    "IMAGE_DEBUG_TYPE_UNKNOWN",
    "IMAGE_DEBUG_TYPE_COFF",
    "IMAGE_DEBUG_TYPE_CODEVIEW",
    "IMAGE_DEBUG_TYPE_FPO",
    "IMAGE_DEBUG_TYPE_MISC",
    "IMAGE_DEBUG_TYPE_EXCEPTION",
    "IMAGE_DEBUG_TYPE_FIXUP",
    "IMAGE_DEBUG_TYPE_OMAP_TO_SRC",
    "IMAGE_DEBUG_TYPE_OMAP_FROM_SRC",
    "IMAGE_DEBUG_TYPE_BORLAND",
    "IMAGE_DEBUG_TYPE_RESERVED10",
    "IMAGE_DEBUG_TYPE_CLSID",
}};
inline constexpr uint32_t kDebugTypeCodeView = 2;

}  // namespace vantle

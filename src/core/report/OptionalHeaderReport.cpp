#include "core/report/OptionalHeaderReport.h"

#include <iterator>

#include "core/image/ImageReader.h"
#include "core/image/TextFormat.h"
#include "core/image/ValueFormat.h"
#include "core/report/DataDirectoryReport.h"

namespace vantle {

namespace {

// One field line: where the field lies in each layout (offsets from the optional header's
// start, widths in bytes; width 0 means the layout has no such field) and how its line ends.
struct FieldRow {
    const char* label;  // the name, the full-width colon and blanks up to the common width
    uint8_t offset32;
    uint8_t width32;
    uint8_t offset64;
    uint8_t width64;
    const char* note;  // nullptr: the subsystem's description
};

constexpr FieldRow kFieldRows[] = {
    {"Magic：                      ", 0x00, 2, 0x00, 2, " [标志字(幻数),常值为\"010Bh\".用来说明文件是ROM映像,还是普通可执行的映像.]"},
    {"MajorLinkerVersion：         ", 0x02, 1, 0x02, 1, " [链接器主(首)版本号.]"},
    {"MinorLinkerVersion：         ", 0x03, 1, 0x03, 1, " [链接器次(副)版本号.]"},
    {"SizeOfCode：                 ", 0x04, 4, 0x04, 4, " [代码段(块)大小,所有Code Section总共的大小(只入不舍),这个值是向上对齐某一个值的整数倍.]"},
    {"SizeOfInitializedData：      ", 0x08, 4, 0x08, 4, " [已初始化数据块大小.即在编译时所构成的块的大小(不包括代码段),但这个数据并不太准确.]"},
    {"SizeOfUninitializedData：    ", 0x0C, 4, 0x0C, 4, " [未初始化数据块大小.装载程序要在虚拟地址空间中为这些数据约定空间.未初始化数据通常在.bbs块中.]"},
    {"AddressOfEntryPoint(RVA)：   ", 0x10, 4, 0x10, 4, " [程序开始执行的入口地址/入口点EP(RVA).这是一个\"相对虚拟地址\".]"},
    {"BaseOfCode：                 ", 0x14, 4, 0x14, 4, " [代码段(块)起始地址.]"},
    {"BaseOfData：                 ", 0x18, 4, 0x00, 0, " [数据段(块)起始地址.]"},
    {"ImageBase：                  ", 0x1C, 4, 0x18, 8, " [基址,程序默认装入的基地址.]"},
    {"SectionAlignment：           ", 0x20, 4, 0x20, 4, " [内存中的节(块\"Section\")的对齐值,常为:0x1000或0x04.]"},
    {"FileAlignment：              ", 0x24, 4, 0x24, 4, " [文件中的节(块\"Section\")的对齐值,常为:0x1000或0x200或0x04.]"},
    {"MajorOperatingSystemVersion：", 0x28, 2, 0x28, 2, " [操作系统主(首)版本号.]"},
    {"MinorOperatingSystemVersion：", 0x2A, 2, 0x2A, 2, " [操作系统次(副)版本号.]"},
    {"MajorImageVersion：          ", 0x2C, 2, 0x2C, 2, " [该可执行文件的主(首)版本号,由程序员自定义.]"},
    {"MinorImageVersion：          ", 0x2E, 2, 0x2E, 2, " [该可执行文件的次(副)版本号,由程序员自定义.]"},
    {"MajorSubsystemVersion：      ", 0x30, 2, 0x30, 2, " [所需子系统主(首)版本号.]"},
    {"MinorSubsystemVersion：      ", 0x32, 2, 0x32, 2, " [所需子系统次(副)版本号.]"},
    {"Win32VersionValue：          ", 0x34, 4, 0x34, 4, " [保留.总是\"00000000\".]"},
    {"SizeOfImage：                ", 0x38, 4, 0x38, 4, " [映像大小(映像装入内存后的总尺寸/内存中整个PE映像的尺寸).]"},
    {"SizeOfHeaders：              ", 0x3C, 4, 0x3C, 4, " [首部及块表(首部+块表)的大小.]"},
    {"CheckSum：                   ", 0x40, 4, 0x40, 4, " [CRC校验和.]"},
    {"Subsystem：                  ", 0x44, 2, 0x44, 2, nullptr},
    {"DllCharacteristics：         ", 0x46, 2, 0x46, 2, " [DLLMain()函数何时被调用.当文件为DLL程序时使用,默认值为\"0\".]"},
    {"SizeOfStackReserve：         ", 0x48, 4, 0x48, 8, " [初始化时为线程保留的栈大小.]"},
    {"SizeOfStackCommit：          ", 0x4C, 4, 0x50, 8, " [初始化时线程实际使用的栈大小.这个值总比\"SizeOfStackReserve\"要小一些.]"},
    {"SizeOfHeapReserve：          ", 0x50, 4, 0x58, 8, " [初始化时为进程保留的堆大小.]"},
    {"SizeOfHeapCommit：           ", 0x54, 4, 0x60, 8, " [初始化时进程实际使用的堆大小.这个值总比\"SizeOfHeapReserve\"要小一些.]"},
    {"LoaderFlags：                ", 0x58, 4, 0x68, 4, " [设置自动调用断点或调试器.与调试有关,默认值为\"0\".]"},
    {"NumberOfRvaAndSizes：        ", 0x5C, 4, 0x6C, 4, " [数据目录结构的数量(项数).值总为\"00000010h\"(16项).]"},
};
static_assert(std::size(kFieldRows) == 30);

// Offset of the optional header from e_lfanew.
constexpr uint32_t kOptionalHeaderStart = 0x18;
constexpr uint32_t kDirectoryLength = 16 * 8;

void AppendValue(std::string& out, unsigned width, uint64_t value) {
    // Narrow values are padded with blanks so that the closing brackets line up.
    switch (width) {
        case 1: AppendFormat(out, "0x%02X      ]", static_cast<unsigned>(value)); break;
        case 2: AppendFormat(out, "0x%04X    ]", static_cast<unsigned>(value)); break;
        case 4: AppendFormat(out, "0x%08X]", static_cast<unsigned>(value)); break;
        default: out += "0x" + FormatHex64(value) + "]"; break;
    }
}

void AppendDirectoryRange(std::string& out, uint32_t first) {
    AppendFormat(out, "[地址(RAW)范围:0x%08x - 0x%08x] [长度:80h] ", first, first + kDirectoryLength - 1);
    out += "[数据目录表(16项,每个成员占8字节).]\r\n";
}

template <typename Header>
void ReportForm(const ImageFile& file, const Header& header, std::string& out) {
    constexpr bool is64 = Header::kSize == kOptionalHeader64Size;
    uint32_t lfanew = GetNtHeadersOffset(file);

    out += kRule;
    out += is64 ? "IMAGE_OPTIONAL_HEADER64 (可选映像头)结构如下：\r\n\r\n"
                : "IMAGE_OPTIONAL_HEADER32 (可选映像头)结构如下：\r\n\r\n";
    for (const FieldRow& row : kFieldRows) {
        unsigned offset = is64 ? row.offset64 : row.offset32;
        unsigned width = is64 ? row.width64 : row.width32;
        if (width == 0) continue;
        uint32_t relative = kOptionalHeaderStart + offset;
        out += row.label;
        AppendFormat(out, "[地址(RAW):0x%08x] [长度:%02xh] [偏移量:e_lfanew+0x%02X] [数据:", lfanew + relative, width,
                     relative);
        AppendValue(out, width, header.Field(offset, width));
        if (row.note) {
            out += row.note;
        } else {
            out += " [子系统:";
            out += DescribeSubsystem(header.Subsystem());
            out += ".]";
        }
        out += "\r\n";
    }

    uint32_t directory = lfanew + kOptionalHeaderStart + static_cast<uint32_t>(Header::kDataDirectoryOffset);
    out += "DataDirectory：              ";
    AppendDirectoryRange(out, directory);
    out += kRule;
    out += "IMAGE_DATA_DIRECTORY (数据目录表)结构如下：\r\n\r\n";
    AppendDirectoryRange(out, directory);
    ReportDataDirectories(file, is64 ? 16 : 0, header.DataDirectories(), out);
    out += kRule;
}

}  // namespace

void ReportOptionalHeader(const ImageFile& file, std::string& out) {
    if (GetImageBitness(file) == 32) ReportOptionalHeader32(file, out);
    else ReportOptionalHeader64(file, out);
}

void ReportOptionalHeader32(const ImageFile& file, std::string& out) {
    ReportForm(file, ReadOptionalHeader32(file), out);
}

void ReportOptionalHeader64(const ImageFile& file, std::string& out) {
    ReportForm(file, ReadOptionalHeader64(file), out);
}

std::string DescribeSubsystem(uint16_t subsystem) {
    for (const SubsystemEntry& entry : kSubsystems)
        if (entry.value == subsystem) return entry.text;
    return kUnknownSubsystem;
}

}  // namespace vantle

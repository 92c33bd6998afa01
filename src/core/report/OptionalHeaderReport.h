#pragma once
// The optional header part of the structure report (32-bit or 64-bit form, chosen by Machine),
// ending with the data directory range, heading and table.

#include <cstdint>
#include <string>

#include "core/image/ImageFile.h"
#include "core/image/OptionalHeader.h"

namespace vantle {

void ReportOptionalHeader(const ImageFile& file, std::string& out);
void ReportOptionalHeader32(const ImageFile& file, std::string& out);
void ReportOptionalHeader64(const ImageFile& file, std::string& out);

// A known value of the optional header's Subsystem field and its description.
struct SubsystemEntry {
    uint16_t value;
    const char* text;
};

// Every subsystem with a description, by value; any other value (4, 6, 15 and above) is beyond
// what can be judged.
inline constexpr SubsystemEntry kSubsystems[] = {
    {0, "未知(Unknown subsystem.)"},
    {1, "无子系统/一般为驱动(Image doesn't require a subsystem.)"},
    {2, "Windows 图形用户界面/图形接口子系统(Image runs in the Windows GUI subsystem.)"},
    {3, "Windows 控制台/字符子系统(Image runs in the Windows character subsystem.)"},
    {5, "OS/2 控制台/字符子系统(image runs in the OS/2 character subsystem.)"},
    {7, "Posix 控制台/字符子系统(image runs in the Posix character subsystem.)"},
    {8, "Windows9x 驱动(image is a native Win9x driver.)"},
    {9, "Windows CE(Image runs in the Windows CE subsystem.)"},
    {10, "EFI 应用程序(EFI APPLICATION.)"},
    {11, "EFI 引导服务设备(EFI BOOT SERVICE DRIVER.)"},
    {12, "EFI 运行时间驱动(EFI RUNTIME DRIVER.)"},
    {13, "EFI 只读存储器(EFI ROM.)"},
    {14, "X-Box(XBOX.)"},
};
inline constexpr const char kUnknownSubsystem[] = "超出可判断范围(error.)";

// The description of a Subsystem value, kUnknownSubsystem for a value without one.
std::string DescribeSubsystem(uint16_t subsystem);

}  // namespace vantle

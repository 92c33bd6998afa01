#include "core/report/DataDirectoryReport.h"

#include "core/image/ImageReader.h"
#include "core/image/TextFormat.h"

#include <iterator>

namespace vantle {

namespace {

struct DirectoryRow {
    const char* name;  // padded with blanks so the file offsets form a column
    const char* note;  // Chinese name and constant
};

constexpr DirectoryRow kDirectoryRows[] = {
    {"Export Table：              ", "     [ 导出表 ]     [IMAGE_DIRECTORY_ENTRY_EXPORT]"},
    {"Import Table：              ", "     [ 导入表 ]     [IMAGE_DIRECTORY_ENTRY_IMPORT]"},
    {"Resources Table：           ", "     [  资源  ]     [IMAGE_DIRECTORY_ENTRY_RESOURCE]"},
    {"Exception Table：           ", "     [  异常  ]     [IMAGE_DIRECTORY_ENTRY_EXCEPTION]"},
    {"Security Table：            ", "     [安全证书]     [IMAGE_DIRECTORY_ENTRY_SECURITY]"},
    {"Base relocation Table：     ", "     [重定位表]     [IMAGE_DIRECTORY_ENTRY_BASERELOC]"},
    {"Debug：                     ", "     [调试信息]     [IMAGE_DIRECTORY_ENTRY_DEBUG]"},
    {"Architecture(Copyrught)：   ",
     "     [版权所有]     [IMAGE_DIRECTORY_ENTRY_ARCHITECTURE(IMAGE_DIRECTORY_ENTRY_COPYRIGHT)]"},
    {"Global Ptr：                ", "     [全局指针]     [IMAGE_DIRECTORY_ENTRY_GLOBALPTR]"},
    {"Tread local storage(TLS)：  ", "     [ TLS 表 ]     [IMAGE_DIRECTORY_ENTRY_TLS]"},
    {"Load configuration：        ", "     [加载配置]     [IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG]"},
    {"Bound Import：              ", "     [绑定导入]     [IMAGE_DIRECTORY_ENTRY_BOUND_IMPORT]"},
    {"Import Address Table(IAT)： ", "     [ IAT 表 ]     [IMAGE_DIRECTORY_ENTRY_IAT]"},
    {"Delay Import：              ", "     [延迟导入]     [IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT]"},
    {"COM descriptor：            ", "     [  COM   ]     [IMAGE_DIRECTORY_ENTRY_COM_DESCRIPTOR]"},
    {"保留：                      ", "     [  保留  ]     [NULL]"},
};
static_assert(std::size(kDirectoryRows) == kDataDirectoryCount);

}  // namespace

void ReportDataDirectories(const ImageFile& file, unsigned offsetShift, const DataDirectoryArray& entries,
                           std::string& out) {
    out += kShortRule;
    out += "        [成员]             [地址(RAW)]\t       [偏移量]         [数据:RVA]       [大小]         "
           "[说明]                   [结构]\r\n";
    uint32_t directory = GetDataDirectoryOffset(file);
    for (unsigned i = 0; i < kDataDirectoryCount; ++i) {
        const DirectoryRow& row = kDirectoryRows[i];
        out += row.name;
        AppendFormat(out, "0x%08x     [e_lfanew+0x%03X]     0x%08X     0x%08X", directory + 8 * i,
                     0x78 + offsetShift + 8 * i, entries[i].virtualAddress, entries[i].size);
        out += row.note;
        out += "\r\n";
    }
    out += kShortRule;
}

}  // namespace vantle

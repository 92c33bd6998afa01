/*
 * Locates the certificate table through the security data directory entry, checks where it lies
 * against the file size and the end of the section data, then walks its WIN_CERTIFICATE records.
 * Placement faults go into the table's problems while reading continues. A record whose header
 * cannot be trusted ends the walk with its own problem. Each record's data length is clipped to
 * what lies inside both the table and the file, and the next record starts at the next 8-byte
 * boundary.
 */
#include "core/signature/CertificateTable.h"

#include <algorithm>

#include "core/image/LoaderDirectory.h"
#include "core/image/OptionalHeader.h"
#include "core/image/TextFormat.h"

namespace vantle {

namespace {
// dwLength (4 bytes), wRevision (2) and wCertificateType (2) precede the certificate data.
constexpr uint32_t kRecordHeader = 8;
// Records listed at most; a table of more is damaged beyond use.
constexpr size_t kMaxRecords = 4096;
}  // namespace

// Unknown types give an empty string.
const char* CertificateTypeName(uint16_t type) {
    switch (type) {
    case 0x0001: return "WIN_CERT_TYPE_X509";
    case 0x0002: return "WIN_CERT_TYPE_PKCS_SIGNED_DATA";
    case 0x0003: return "WIN_CERT_TYPE_RESERVED_1";
    case 0x0004: return "WIN_CERT_TYPE_TS_STACK_SIGNED";
    default: return "";
    }
}

CertificateTable ReadCertificateTable(const ImageFile& file, const SectionList& sections) {
    CertificateTable table;
    const LoaderDirectory entry = ReadLoaderDirectory(file, kSecurityDirectory);
    table.beyondCount = entry.beyondCount;
    table.offset = entry.virtualAddress;
    table.size = entry.size;
    // An entry with both fields zero means no table and no problems.
    table.present = table.offset != 0 || table.size != 0;
    if (!table.present) return table;
    const uint64_t fileSize = file.Size();
    // Summed in 64 bits so an offset near 0xFFFFFFFF plus a size cannot wrap.
    const uint64_t tableEnd = uint64_t{table.offset} + table.size;
    if (table.offset == 0 || table.size == 0) {
        table.problems.push_back("证书表的地址或大小为 0");
        return table;
    }
    if (table.offset >= fileSize) {
        table.problems.push_back("证书表位于文件末尾之后");
        return table;
    }
    // A table running past the file is still walked up to the file's end.
    if (tableEnd > fileSize) table.problems.push_back(Format("证书表超出文件末尾 (文件大小 0x%llX)", static_cast<unsigned long long>(fileSize)));
    // The table belongs after the image's data: the headers and every section's raw data.
    uint64_t dataEnd = 0;
    // Only sections with raw data count. The table may not start before the furthest raw-data end.
    for (const SectionEntry& s : sections.Records())
        if (s.SizeOfRawData() != 0) dataEnd = std::max(dataEnd, uint64_t{s.PointerToRawData()} + s.SizeOfRawData());
    if (table.offset < dataEnd) table.problems.push_back("证书表与区段数据重叠");
    if (table.offset % 8 != 0) table.problems.push_back("证书表的地址未按 8 字节对齐");

    const uint64_t end = std::min(tableEnd, fileSize);
    for (uint64_t at = table.offset; at < end;) {
        CertificateRecord record;
        record.offset = at;
        if (table.records.size() >= kMaxRecords) {
            table.problems.push_back(Format("证书记录超过 %zu 个，其余未列出", kMaxRecords));
            break;
        }
        // Fewer than 8 bytes left cannot hold a header, so the walk stops there.
        if (end - at < kRecordHeader) {
            record.problem = "记录头不完整";
            table.records.push_back(record);
            break;
        }
        record.length = file.Read32(at);
        record.revision = file.Read16(at + 4);
        record.type = file.Read16(at + 6);
        // A zero length would never advance `at`, so the walk stops.
        if (record.length == 0) {
            record.problem = "dwLength 为 0";
            table.records.push_back(record);
            break;
        }
        // A length below the header size cannot cover its own header, so the walk stops.
        if (record.length < kRecordHeader) {
            record.problem = "dwLength 小于记录头";
            table.records.push_back(record);
            break;
        }
        uint64_t recordEnd = at + record.length;
        // An overrunning record keeps its data clipped to the readable end. `at` then moves past
        // `end`, which ends the walk.
        if (recordEnd > tableEnd) {
            record.problem = "dwLength 超出证书表";
            recordEnd = end;
        } else if (recordEnd > fileSize) {
            record.problem = "dwLength 超出文件末尾";
            recordEnd = end;
        }
        // Example: at = 0x1000 and length = 0x50A give dataLength 0x502, and the next record
        // starts at (0x150A + 7) / 8 * 8 = 0x1510.
        record.dataLength = static_cast<uint32_t>(recordEnd - at - kRecordHeader);
        table.records.push_back(record);
        // The next record starts at the next 8-byte boundary.
        at = (at + record.length + 7) / 8 * 8;
    }
    return table;
}

}  // namespace vantle

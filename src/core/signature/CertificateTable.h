#pragma once
// The certificate table: the WIN_CERTIFICATE records the security data directory entry points
// at. Its address is a file offset, not an RVA; the records follow each other at 8-byte
// boundaries.

#include <cstdint>
#include <string>
#include <vector>

#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"

namespace vantle {

inline constexpr uint16_t kCertificateTypePkcsSignedData = 0x0002;

struct CertificateRecord {
    uint64_t offset = 0;
    uint32_t length = 0;     // dwLength as stored
    uint16_t revision = 0;   // wRevision
    uint16_t type = 0;       // wCertificateType
    uint32_t dataLength = 0; // bytes of bCertificate within the table and the file
    std::string problem;     // empty, or why the record is damaged
};

struct CertificateTable {
    bool present = false;  // the directory entry names a table
    // The entry lies at or past NumberOfRvaAndSizes: there is none (kBeyondCountText), and
    // `present` is false.
    bool beyondCount = false;
    uint32_t offset = 0;
    uint32_t size = 0;
    std::vector<CertificateRecord> records;
    std::vector<std::string> problems;  // of the table as a whole
};

CertificateTable ReadCertificateTable(const ImageFile& file, const SectionList& sections);

// "WIN_CERT_TYPE_PKCS_SIGNED_DATA" and the other known types, else empty.
const char* CertificateTypeName(uint16_t type);

}  // namespace vantle

#include "core/report/DosReport.h"

namespace vantle {

DosHeader ReadDosHeader(const ImageFile& file) {
    DosHeader header;
    file.ReadAt(0, header.bytes, sizeof header.bytes);
    return header;
}

void ReportDosRegions(const ImageFile&, std::string&) {}
void ReportDosHeader(const ImageFile&, std::string&) {}
void ReportDosStub(const ImageFile&, std::string&) {}

}  // namespace vantle

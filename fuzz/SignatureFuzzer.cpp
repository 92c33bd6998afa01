// The fingerprint, the Rich header and the certificate table over arbitrary bytes: the one-pass
// digests with the section list the report leaves, the import hash, the Rich header, every row of
// the fingerprint window, and the signature listing with its rows. Traps when the rows lose their form (a label without a value where one is
// due), when the Rich header's entries do not fit between its marks, or when a section's data
// range leaves the file.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"
#include "core/report/StructureReport.h"
#include "core/signature/FingerprintRows.h"
#include "core/signature/SignatureRows.h"

namespace {

using namespace vantle;

void CheckFingerprint(const Fingerprint& f, uint64_t size) {
    if (f.file.size != size || f.file.md5.size() != 32 || f.file.sha256.size() != 64) __builtin_trap();
    for (const SectionFingerprint& s : f.file.sections)
        if (s.data.begin > s.data.end || s.data.end > size) __builtin_trap();
    if (f.file.overlay.present && f.file.overlay.offset + f.file.overlay.size != size) __builtin_trap();
    const RichHeader& rich = f.rich;
    if (rich.state == RichHeader::State::Complete &&
        (rich.endOffset <= rich.startOffset ||
         (!rich.entries.empty() && rich.startOffset + 16 + 8 * uint64_t{rich.entries.size()} > rich.endOffset)))
        __builtin_trap();
    for (const LabeledValue& row : FingerprintRows(f))
        if (row.label.empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImageFile file = ImageFile::FromBytes(std::span<const uint8_t>(data, size));
    SectionList sections;
    CollectSectionList(&file, sections);
    CheckFingerprint(MakeFingerprint(file, sections), size);
    const SignatureListing listing = ReadSignatures(file, sections);
    for (const CertificateRecord& r : listing.table.records)
        if (r.offset + 8 + r.dataLength > size) __builtin_trap();
    for (const LabeledValue& row : SignatureRows(listing))
        if (row.label.empty()) __builtin_trap();
    return 0;
}

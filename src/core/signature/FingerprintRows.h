#pragma once
// The fingerprint window's rows (and vantle-cli hashes / rich-header): the file's digests, the
// authentihash, the import hash, the checksum, the Rich header, each section and the overlay.

#include <vector>

#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"
#include "core/signature/FileFingerprint.h"
#include "core/signature/Imphash.h"
#include "core/signature/RichHeader.h"
#include "core/viewers/LabelValueRows.h"

namespace vantle {

struct Fingerprint {
    FileFingerprint file;
    ImportHash imphash;
    RichHeader rich;
    bool showSha1Authentihash = false;  // a signature of the file uses SHA-1
};

// Everything over the open image and its section list (as the report collects it).
Fingerprint MakeFingerprint(const ImageFile& file, const SectionList& sections);

// "校验和：正确", "校验和：错误" or "校验和：未设置" (a stored value of 0).
std::string ChecksumVerdict(uint32_t stored, uint32_t computed);

std::vector<LabeledValue> RichHeaderRows(const RichHeader& rich);
std::vector<LabeledValue> FingerprintRows(const Fingerprint& fingerprint);

}  // namespace vantle

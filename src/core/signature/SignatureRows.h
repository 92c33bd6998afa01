#pragma once
// The signature viewer's rows (and vantle-cli signature): the certificate table, then for each
// signature its digests, signer, time stamp, chain and trust verdict.

#include <string>
#include <vector>

#include "core/signature/Authenticode.h"
#include "core/viewers/LabelValueRows.h"

namespace vantle {

// "文件摘要：匹配" or "文件摘要：不匹配 (文件已被修改)".
std::string DigestVerdict(const SignatureReport& signature);

// The label that starts each of a signature's rows: "签名 1", and "签名 2" for the next (nested
// ones included, in the order they are found).
std::string SignatureLabel(size_t index);

std::vector<LabeledValue> SignatureRows(const SignatureListing& listing);

}  // namespace vantle

#pragma once
// The Authenticode structures inside a PKCS#7 signature that OpenSSL has no type for, described
// to OpenSSL's ASN.1 decoder: the indirect data content (which holds the file's digest) and the
// publisher's program name and link (the SpcSpOpusInfo signed attribute).

#include <optional>
#include <string>
#include <string_view>

#include <openssl/x509.h>

namespace vantle::spc {

// The digest the signature holds: its algorithm and the bytes.
struct IndirectDigest {
    int digestNid = NID_undef;
    std::string algorithmName;  // OpenSSL's short name, or the dotted OID when unknown
    std::string digest;
};

// Decodes the DER of SpcIndirectDataContent; nullopt when it is not one.
std::optional<IndirectDigest> DecodeIndirectData(std::string_view der);

struct OpusInfo {
    std::string programName;
    std::string url;
};

// Decodes the DER of SpcSpOpusInfo; nullopt when it is not one.
std::optional<OpusInfo> DecodeOpusInfo(std::string_view der);

}  // namespace vantle::spc

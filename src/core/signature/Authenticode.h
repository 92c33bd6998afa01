#pragma once
// The Authenticode signatures of an image: each PKCS#7 signature of the certificate table and the
// signatures nested in it, the file digest each holds against the authentihash computed from the
// file, the signer, the time stamp, and the certificate chain with its trust verdict. All
// cryptography and every ASN.1 structure go through OpenSSL.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"
#include "core/signature/CertificateTable.h"

namespace vantle {

struct CertificateSummary {
    std::string subject;
    std::string issuer;
    std::string serial;     // upper-case hexadecimal
    std::string notBefore;  // local time, "YYYY.MM.DD hh:mm:ss"
    std::string notAfter;
    std::string sha1;       // thumbprints, upper-case hexadecimal
    std::string sha256;
};

// An RFC 3161 time stamp token (unauthenticated attribute 1.3.6.1.4.1.311.3.3.1), or the legacy
// PKCS #9 counter-signature.
enum class TimeStampKind { Rfc3161, CounterSignature };
// "RFC 3161" or "计数器签名", as the rows show it; "rfc3161" or "countersignature" for data.
const char* TimeStampKindText(TimeStampKind kind);
const char* TimeStampKindKey(TimeStampKind kind);

struct TimeStamp {
    TimeStampKind kind = TimeStampKind::Rfc3161;
    bool timeKnown = false;
    int64_t time = 0;       // seconds since 1970 (UTC)
    std::string timeText;   // local time
    std::string authority;  // the signer's subject
    bool verifies = false;
    std::string problem;    // why it does not verify
};

// One certificate of a chain; `depth` 0 is the signer, the last is the root (or the last found).
struct ChainLink {
    CertificateSummary certificate;
    int depth = 0;
};

struct SignatureReport {
    size_t record = 0;  // the certificate table record it came from (from 0)
    int nesting = 0;    // 0: the record's signature, 1: nested in it, ...
    bool decoded = false;
    std::string problem;  // why it could not be decoded
    std::string digestAlgorithm;  // "SHA256", "SHA1", ...
    std::string storedDigest;     // the file digest the signature holds
    std::string computedDigest;   // the authentihash with its algorithm; empty when unknown
    bool digestMatches = false;
    bool hasSigner = false;
    CertificateSummary signer;
    std::string programName;
    std::string url;
    bool signerVerifies = false;  // the signature over the signed attributes (and their digest)
    std::string signerProblem;
    std::optional<TimeStamp> timeStamp;
    std::vector<ChainLink> chain;
    bool trusted = false;
    std::string verdict;  // "受信任", or the reason it is not
};

struct SignatureListing {
    CertificateTable table;
    std::vector<SignatureReport> signatures;
};

struct TrustOptions {
    // A PEM file of trusted certificates in place of the system's.
    std::optional<std::string> caFile;
    // The time certificates are checked at (a valid time stamp's time stands in for it).
    std::optional<int64_t> now;
};

SignatureListing ReadSignatures(const ImageFile& file, const SectionList& sections, const TrustOptions& options = {});

// True when one of the image's signatures holds a SHA-1 file digest.
bool SignatureUsesSha1(const ImageFile& file, const SectionList& sections);

// Local time "YYYY.MM.DD hh:mm:ss" of a count of seconds since 1970, as the report writes times.
std::string FormatLocalTime(int64_t seconds);

}  // namespace vantle

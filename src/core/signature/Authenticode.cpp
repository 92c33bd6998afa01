/*
 * Reads every PKCS#7 signed-data record of the certificate table and decodes each with OpenSSL,
 * along with the signatures nested in its first signer's unsigned attributes. It builds one
 * SignatureReport per decoded signature. The calls must run in this order: SignatureReader::Decode
 * for each record, then Kinds to learn the distinct file-digest algorithms, then
 * ComputeAuthentihashes with those kinds, then Finish with the hashes in the same order. Finish
 * compares each stored digest with the hash for its algorithm and runs Examine, which checks the
 * signer, its signed attributes, the time stamp and the certificate chain.
 */
#include "core/signature/Authenticode.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "core/image/TextFormat.h"
#include "core/signature/Digest.h"
#include "core/signature/FileFingerprint.h"
#include "core/signature/SpcTypes.h"

namespace vantle {

namespace {

// Signatures decoded at most from one image, and how deep nested signatures are followed.
constexpr size_t kMaxSignatures = 32;
// Decode follows children only while nesting + 1 < kMaxNesting, so levels 0 to 3 are decoded. The
// children of a level-3 signature are dropped.
constexpr int kMaxNesting = 4;
// Larger signature records are not decoded (real ones are a few KiB to a few hundred).
constexpr uint32_t kMaxSignatureBytes = 16 * 1024 * 1024;

// Dotted text, compared with what OBJ_obj2txt writes when its last argument is 1 (numeric form,
// never a name).
constexpr char kIndirectDataOid[] = "1.3.6.1.4.1.311.2.1.4";
constexpr char kOpusInfoOid[] = "1.3.6.1.4.1.311.2.1.12";
constexpr char kNestedSignatureOid[] = "1.3.6.1.4.1.311.2.4.1";
constexpr char kRfc3161TimeStampOid[] = "1.3.6.1.4.1.311.3.3.1";

// Adapts an OpenSSL free function to std::unique_ptr, so each handle below is released on every
// return path.
template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Pkcs7Ptr = std::unique_ptr<PKCS7, Deleter<PKCS7, PKCS7_free>>;
using SignerInfoPtr = std::unique_ptr<PKCS7_SIGNER_INFO, Deleter<PKCS7_SIGNER_INFO, PKCS7_SIGNER_INFO_free>>;
using StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE, X509_STORE_free>>;
using StoreContextPtr = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX, X509_STORE_CTX_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using TstInfoPtr = std::unique_ptr<TS_TST_INFO, Deleter<TS_TST_INFO, TS_TST_INFO_free>>;
using MdContextPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;

// A non-owning view over the string's bytes, valid only while the ASN1_STRING lives. A null string
// gives an empty view.
std::string_view Bytes(const ASN1_STRING* s) {
    if (s == nullptr) return {};
    return {reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), static_cast<size_t>(ASN1_STRING_length(s))};
}

// Turns lower-case a to f into upper case and leaves digits unchanged.
std::string UpperHex(std::string_view bytes) {
    std::string hex = ToHex(bytes);
    std::transform(hex.begin(), hex.end(), hex.begin(), [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 32) : c; });
    return hex;
}

std::string NameText(const X509_NAME* name) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    // Uses RFC 2253 escaping but keeps bytes with the high bit set unescaped, so UTF-8 names stay
    // readable. RDNs are joined by ", " and multi-valued parts by " + ", with short field names
    // such as CN. No reversal flag is set, so the fields print in stored order.
    const unsigned long flags = (ASN1_STRFLGS_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) | XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_FN_SN;
    X509_NAME_print_ex(bio.get(), name, 0, flags);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio.get(), &data);
    return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

// ASN1_TIME_to_tm yields a UTC broken-down time, and timegm reads it as UTC. A null or unparsable
// time gives nullopt.
std::optional<int64_t> Seconds(const ASN1_TIME* time) {
    struct tm tm {};
    if (time == nullptr || ASN1_TIME_to_tm(time, &tm) != 1) return std::nullopt;
    return static_cast<int64_t>(timegm(&tm));
}

std::string TimeText(const ASN1_TIME* time) {
    std::optional<int64_t> s = Seconds(time);
    return s ? FormatLocalTime(*s) : std::string("无效时间");
}

// Fields OpenSSL cannot produce stay empty. The thumbprints are SHA-1 and SHA-256 over the
// certificate's DER encoding, as X509_digest computes them.
CertificateSummary Summarize(X509* cert) {
    CertificateSummary c;
    c.subject = NameText(X509_get_subject_name(cert));
    c.issuer = NameText(X509_get_issuer_name(cert));
    if (BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr)) {
        if (char* hex = BN_bn2hex(bn)) {
            c.serial = hex;
            OPENSSL_free(hex);
        }
        BN_free(bn);
    }
    c.notBefore = TimeText(X509_get0_notBefore(cert));
    c.notAfter = TimeText(X509_get0_notAfter(cert));
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (X509_digest(cert, EVP_sha1(), md, &n) == 1) c.sha1 = UpperHex({reinterpret_cast<char*>(md), n});
    if (X509_digest(cert, EVP_sha256(), md, &n) == 1) c.sha256 = UpperHex({reinterpret_cast<char*>(md), n});
    return c;
}

// The values of the attributes with `oid` among `attributes`.
std::vector<ASN1_TYPE*> AttributeValues(const STACK_OF(X509_ATTRIBUTE) * attributes, const char* oid) {
    // Collects every value of every matching attribute, because one attribute may carry several
    // values. The pointers are borrowed from `attributes` and die with it.
    std::vector<ASN1_TYPE*> values;
    for (int i = 0; i < X509at_get_attr_count(attributes); ++i) {
        X509_ATTRIBUTE* attribute = X509at_get_attr(attributes, i);
        char text[80] = {};
        OBJ_obj2txt(text, sizeof text, X509_ATTRIBUTE_get0_object(attribute), 1);
        if (std::string_view(text) != oid) continue;
        for (int k = 0; k < X509_ATTRIBUTE_count(attribute); ++k)
            if (ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute, k)) values.push_back(value);
    }
    return values;
}

// For a SEQUENCE, ASN1_TYPE keeps the whole encoding, tag and length included, so the result can
// go straight to a d2i function or to ContentOctets. Any other type gives an empty view.
std::string_view SequenceDer(const ASN1_TYPE* value) {
    if (value == nullptr || value->type != V_ASN1_SEQUENCE) return {};
    return Bytes(value->value.sequence);
}

// Rejects empty input and sizes that do not fit the long that d2i takes. The caller owns the
// returned object, and nullptr means the decode failed.
template <class T>
T* DecodeDer(T* (*d2i)(T**, const unsigned char**, long), std::string_view der) {
    if (der.empty() || der.size() > 0x7FFFFFFF) return nullptr;
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    return d2i(nullptr, &p, static_cast<long>(der.size()));
}

// The content octets of a DER value: what follows its tag and length.
std::string_view ContentOctets(std::string_view der) {
    // Example: for 30 82 01 00 followed by 256 bytes, the header is 4 bytes and the result is
    // those 256 bytes. The 0x80 bit of ASN1_get_object's result marks a parse error, and a length
    // running past `der` also gives an empty view.
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    long length = 0;
    int tag = 0, cls = 0;
    if (der.size() > 0x7FFFFFFF) return {};
    if (ASN1_get_object(&p, &length, &tag, &cls, static_cast<long>(der.size())) & 0x80) return {};
    const size_t header = static_cast<size_t>(p - reinterpret_cast<const unsigned char*>(der.data()));
    if (length < 0 || header + static_cast<size_t>(length) > der.size()) return {};
    return der.substr(header, static_cast<size_t>(length));
}

// Only these five algorithms map to a kind. Any other leaves Decoded::kind empty, so Finish
// computes no digest and digestMatches stays false.
std::optional<DigestKind> KindOf(int nid) {
    switch (nid) {
    case NID_md5: return DigestKind::Md5;
    case NID_sha1: return DigestKind::Sha1;
    case NID_sha256: return DigestKind::Sha256;
    case NID_sha384: return DigestKind::Sha384;
    case NID_sha512: return DigestKind::Sha512;
    default: return std::nullopt;
    }
}

// Returns the raw digest bytes, or an empty string for a null algorithm or a failed digest.
std::string DigestOf(const EVP_MD* md, std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (md == nullptr || EVP_Digest(data.data(), data.size(), out, &n, md, nullptr) != 1) return {};
    return std::string(reinterpret_cast<char*>(out), n);
}

// Reads only the most recent error, then clears the whole queue, so stale errors cannot appear in
// a later reason. Returns empty when the queue was empty.
std::string OpenSslReason() {
    unsigned long e = ERR_peek_last_error();
    const char* reason = e != 0 ? ERR_reason_error_string(e) : nullptr;
    ERR_clear_error();
    return reason != nullptr ? reason : "";
}

// Makes a fresh store for each call. A CA file replaces the system default paths entirely. If the
// file fails to load, the store comes back empty with `problem` set, and Examine then reports that
// problem as the verdict.
StorePtr MakeStore(const TrustOptions& options, std::string* problem) {
    StorePtr store(X509_STORE_new());
    if (options.caFile) {
        if (X509_STORE_load_file(store.get(), options.caFile->c_str()) != 1) {
            if (problem) *problem = "无法读取 CA 文件：" + *options.caFile;
            ERR_clear_error();
        }
    } else {
        X509_STORE_set_default_paths(store.get());
        ERR_clear_error();
    }
    return store;
}

// A decoded signature with what is needed to fill in its report.
struct Decoded {
    // Owns the decoded PKCS#7 structure, which Examine reads again during Finish. It must
    // therefore stay alive in decoded_ until then.
    Pkcs7Ptr p7;
    SignatureReport report;
    std::optional<DigestKind> kind;
    // The content octets of the indirect data, the bytes that VerifySigner hashes against the
    // messageDigest attribute.
    std::string contentOctets;
};

// Holds decoded_ in depth-first order: each signature comes before the signatures nested in it.
class SignatureReader {
public:
    SignatureReader(const TrustOptions& options) : options_(options) {}

    void Decode(std::string_view der, size_t record, int nesting) {
        // The cap counts every entry, including ones that failed to decode.
        if (decoded_.size() >= kMaxSignatures) return;
        Decoded d;
        d.report.record = record;
        d.report.nesting = nesting;
        d.p7.reset(DecodeDer(d2i_PKCS7, der));
        ERR_clear_error();
        if (!d.p7 || !PKCS7_type_is_signed(d.p7.get()) || d.p7->d.sign == nullptr ||
            d.p7->d.sign->contents == nullptr) {
            // A failed decode still pushes a report, so the record appears with its problem and
            // decoded false.
            d.report.problem = "PKCS#7 数据无法解析";
            decoded_.push_back(std::move(d));
            return;
        }
        PKCS7* content = d.p7->d.sign->contents;
        char type[80] = {};
        OBJ_obj2txt(type, sizeof type, content->type, 1);
        // Takes the indirect data only when the content type OID matches. Otherwise it passes an
        // empty view.
        std::string_view indirect = std::string_view(type) == kIndirectDataOid && content->d.other != nullptr
                                        ? SequenceDer(content->d.other)
                                        : std::string_view();
        std::optional<spc::IndirectDigest> digest = spc::DecodeIndirectData(indirect);
        ERR_clear_error();
        if (!digest) {
            d.report.problem = "签名内容不是 Authenticode 的间接数据 (SpcIndirectDataContent)";
            decoded_.push_back(std::move(d));
            return;
        }
        d.report.decoded = true;
        d.report.digestAlgorithm = digest->algorithmName;
        // Upper-cases ASCII letters only, so "sha256" becomes "SHA256".
        std::transform(d.report.digestAlgorithm.begin(), d.report.digestAlgorithm.end(), d.report.digestAlgorithm.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
        d.report.storedDigest = ToHex(digest->digest);
        d.kind = KindOf(digest->digestNid);
        d.contentOctets = ContentOctets(indirect);

        // Nested signatures hang from the signer's unsigned attributes.
        std::vector<std::string> nested;
        STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(d.p7.get());
        // Only the first signer is searched for nested signatures, and only while the next level
        // stays under kMaxNesting.
        if (sk_PKCS7_SIGNER_INFO_num(signers) > 0 && nesting + 1 < kMaxNesting) {
            PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(signers, 0);
            for (ASN1_TYPE* value : AttributeValues(si->unauth_attr, kNestedSignatureOid))
                nested.emplace_back(SequenceDer(value));
        }
        // The parent is pushed before its children are decoded, which gives the depth-first order
        // of the reports.
        decoded_.push_back(std::move(d));
        // Children keep the parent's record index.
        for (const std::string& n : nested) Decode(n, record, nesting + 1);
    }

    // Distinct kinds in order of first appearance. The position of a kind here is the index Finish
    // uses into `hashes`.
    std::vector<DigestKind> Kinds() const {
        std::vector<DigestKind> kinds;
        for (const Decoded& d : decoded_)
            if (d.kind && std::find(kinds.begin(), kinds.end(), *d.kind) == kinds.end()) kinds.push_back(*d.kind);
        return kinds;
    }

    // `hashes[i]` must be the authentihash for `kinds[i]`, as hex text comparable with
    // storedDigest, because the two are compared as strings. When `kinds` is empty no entry has a
    // kind, so the empty `hashes` is never indexed. The reports are moved out of decoded_, so call
    // this once.
    std::vector<SignatureReport> Finish(const std::vector<DigestKind>& kinds, const std::vector<std::string>& hashes) {
        std::vector<SignatureReport> reports;
        for (Decoded& d : decoded_) {
            if (d.report.decoded) {
                if (d.kind) {
                    size_t i = static_cast<size_t>(std::find(kinds.begin(), kinds.end(), *d.kind) - kinds.begin());
                    d.report.computedDigest = hashes[i];
                    d.report.digestMatches = d.report.computedDigest == d.report.storedDigest;
                }
                Examine(d);
            }
            reports.push_back(std::move(d.report));
        }
        return reports;
    }

private:
    // The signer, its signature, the time stamp and the chain.
    void Examine(Decoded& d) {
        SignatureReport& r = d.report;
        PKCS7* p7 = d.p7.get();
        STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7);
        if (sk_PKCS7_SIGNER_INFO_num(signers) < 1) {
            r.signerProblem = "签名中没有签名者";
            r.verdict = "签名中没有签名者";
            return;
        }
        PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(signers, 0);
        STACK_OF(X509)* certs = p7->d.sign->cert;
        // The signer certificate is looked up by issuer and serial, only among the certificates
        // embedded in the signature.
        X509* signer = si->issuer_and_serial == nullptr
                           ? nullptr
                           : X509_find_by_issuer_and_serial(certs, si->issuer_and_serial->issuer,
                                                            si->issuer_and_serial->serial);
        for (ASN1_TYPE* value : AttributeValues(si->auth_attr, kOpusInfoOid)) {
            if (auto opus = spc::DecodeOpusInfo(SequenceDer(value))) {
                r.programName = opus->programName;
                r.url = opus->url;
            }
        }
        ERR_clear_error();
        if (signer == nullptr) {
            r.signerProblem = "签名中没有签名者的证书";
            r.verdict = "签名中没有签名者的证书";
            return;
        }
        r.hasSigner = true;
        r.signer = Summarize(signer);
        VerifySigner(d, si, signer);
        ReadTimeStamp(r, p7, si);

        // The chain, at the time stamp's time when there is a valid one.
        std::string storeProblem;
        StorePtr store = MakeStore(options_, &storeProblem);
        StoreContextPtr ctx(X509_STORE_CTX_new());
        // The embedded certificates serve as untrusted intermediates. Only the store supplies
        // trust anchors.
        X509_STORE_CTX_init(ctx.get(), store.get(), signer, certs);
        X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
        // The stamp time is used only when the stamp verified and its time parsed. Otherwise
        // options_.now is used, and failing that OpenSSL's current time. A verified stamp from a
        // past date therefore lets a now-expired certificate pass.
        const bool stamped = r.timeStamp && r.timeStamp->verifies && r.timeStamp->timeKnown;
        if (stamped) X509_VERIFY_PARAM_set_time(param, static_cast<time_t>(r.timeStamp->time));
        else if (options_.now) X509_VERIFY_PARAM_set_time(param, static_cast<time_t>(*options_.now));
        // X509_PURPOSE_ANY skips purpose and extended-key-usage checks on the chain.
        X509_STORE_CTX_set_purpose(ctx.get(), X509_PURPOSE_ANY);
        const bool ok = X509_verify_cert(ctx.get()) == 1;
        const int error = X509_STORE_CTX_get_error(ctx.get());
        ERR_clear_error();
        // Even after a failure, the context holds the chain as far as it was built. Without one,
        // the signer alone is listed at depth 0.
        if (STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(ctx.get())) {
            for (int i = 0; i < sk_X509_num(chain); ++i) r.chain.push_back({Summarize(sk_X509_value(chain, i)), i});
        } else {
            r.chain.push_back({r.signer, 0});
        }
        r.trusted = ok;
        // Precedence: trusted, then a CA file that would not load, then the mapped chain error.
        if (ok) r.verdict = "受信任";
        else if (!storeProblem.empty()) r.verdict = storeProblem;
        else r.verdict = Verdict(error, stamped);
    }

    // Every missing-issuer and self-signed case means the chain ended outside the trust list. The
    // expiry wording depends on whether the check ran at a verified stamp time.
    static std::string Verdict(int error, bool stamped) {
        switch (error) {
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
            return "根证书不在信任列表中";
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return stamped ? "证书在时间戳时已过期" : "证书已过期，且无有效时间戳";
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return "证书尚未生效";
        case X509_V_ERR_CERT_SIGNATURE_FAILURE:
            return "证书签名无效";
        case X509_V_ERR_CERT_REVOKED:
            return "证书已被吊销";
        default:
            return std::string("证书链验证失败：") + X509_verify_cert_error_string(error);
        }
    }

    // The digest of the indirect data against the signed attributes, and the signature over them.
    static void VerifySigner(Decoded& d, PKCS7_SIGNER_INFO* si, X509* signer) {
        // Each early return leaves signerVerifies false and records the first failure found.
        SignatureReport& r = d.report;
        const EVP_MD* md = EVP_get_digestbyobj(si->digest_alg->algorithm);
        ASN1_OCTET_STRING* attributeDigest = PKCS7_digest_from_attributes(si->auth_attr);
        if (md == nullptr) {
            r.signerProblem = "签名者的摘要算法未知";
            return;
        }
        // The messageDigest attribute must equal the digest of the content octets under the
        // signer's algorithm.
        if (attributeDigest == nullptr || DigestOf(md, d.contentOctets) != Bytes(attributeDigest)) {
            r.signerProblem = "签名属性中的摘要与签名内容不符";
            return;
        }
        // A digest BIO over a null sink. PKCS7_signatureVerify takes the content digest from this
        // BIO, then checks the signature over the signed attributes with the signer's key.
        BioPtr bio(BIO_new(BIO_f_md()));
        BIO_set_md(bio.get(), md);
        BIO_push(bio.get(), BIO_new(BIO_s_null()));
        if (!d.contentOctets.empty()) BIO_write(bio.get(), d.contentOctets.data(), static_cast<int>(d.contentOctets.size()));
        r.signerVerifies = PKCS7_signatureVerify(bio.get(), d.p7.get(), si, signer) == 1;
        if (!r.signerVerifies) r.signerProblem = "签名者的签名无效";
        ERR_clear_error();
    }

    void ReadTimeStamp(SignatureReport& r, PKCS7* p7, PKCS7_SIGNER_INFO* si) {
        // The signer's signature value, which any time stamp must cover.
        const std::string_view signature = Bytes(si->enc_digest);
        // An RFC 3161 token wins. Only the first value is used, and counter-signatures are read
        // only when no token exists. With neither, timeStamp stays empty.
        for (ASN1_TYPE* value : AttributeValues(si->unauth_attr, kRfc3161TimeStampOid)) {
            r.timeStamp = Rfc3161(SequenceDer(value), signature);
            return;
        }
        for (ASN1_TYPE* value : AttributeValues(si->unauth_attr, "1.2.840.113549.1.9.6")) {
            r.timeStamp = CounterSignature(SequenceDer(value), signature, p7->d.sign->cert);
            return;
        }
    }

    // The time and authority are filled in even when verification fails, so timeKnown alone does
    // not make a stamp usable.
    TimeStamp Rfc3161(std::string_view der, std::string_view signature) {
        TimeStamp t;
        t.kind = TimeStampKind::Rfc3161;
        Pkcs7Ptr token(DecodeDer(d2i_PKCS7, der));
        TstInfoPtr info(token ? PKCS7_to_TS_TST_INFO(token.get()) : nullptr);
        ERR_clear_error();
        if (!info) {
            t.problem = "时间戳数据无法解析";
            return t;
        }
        if (auto s = Seconds(TS_TST_INFO_get_time(info.get()))) {
            t.timeKnown = true;
            t.time = *s;
            t.timeText = FormatLocalTime(*s);
        }
        // PKCS7_get0_signers returns a new stack of borrowed certificates. Only the stack is
        // freed.
        if (STACK_OF(X509)* signers = PKCS7_get0_signers(token.get(), nullptr, 0)) {
            if (sk_X509_num(signers) > 0) t.authority = NameText(X509_get_subject_name(sk_X509_value(signers, 0)));
            sk_X509_free(signers);
        }
        ERR_clear_error();
        // The token's imprint is the digest of the signature it stamps.
        X509_ALGOR* algorithm = TS_MSG_IMPRINT_get_algo(TS_TST_INFO_get_msg_imprint(info.get()));
        // The imprint is the signature value hashed with the algorithm named in the token's own
        // message imprint.
        const std::string imprint = DigestOf(EVP_get_digestbyobj(algorithm->algorithm), signature);
        TS_VERIFY_CTX* ctx = TS_VERIFY_CTX_new();
        // Checks the token's signature against the store and its imprint against `copy`. The
        // context takes ownership of the imprint copy and the released store, and
        // TS_VERIFY_CTX_free frees both.
        TS_VERIFY_CTX_set_flags(ctx, TS_VFY_SIGNATURE | TS_VFY_IMPRINT);
        auto* copy = static_cast<unsigned char*>(OPENSSL_memdup(imprint.data(), imprint.size() + 1));
        TS_VERIFY_CTX_set_imprint(ctx, copy, static_cast<long>(imprint.size()));
        std::string storeProblem;
        TS_VERIFY_CTX_set_store(ctx, MakeStore(options_, &storeProblem).release());
        // An empty imprint, from an unknown imprint algorithm, fails without calling OpenSSL.
        t.verifies = !imprint.empty() && TS_RESP_verify_token(ctx, token.get()) == 1;
        // The reason is taken before the context is freed, while the error queue still holds it.
        if (!t.verifies) t.problem = "时间戳验证失败" + Reason();
        TS_VERIFY_CTX_free(ctx);
        return t;
    }

    // The counter-signature's certificate must be among the outer signature's embedded
    // certificates.
    TimeStamp CounterSignature(std::string_view der, std::string_view signature, STACK_OF(X509) * certs) {
        TimeStamp t;
        t.kind = TimeStampKind::CounterSignature;
        SignerInfoPtr cs(DecodeDer(d2i_PKCS7_SIGNER_INFO, der));
        ERR_clear_error();
        if (!cs) {
            t.problem = "计数器签名无法解析";
            return t;
        }
        if (ASN1_TYPE* time = PKCS7_get_signed_attribute(cs.get(), NID_pkcs9_signingTime)) {
            // A signing time is accepted only as UTCTime or GeneralizedTime.
            if (time->type == V_ASN1_UTCTIME || time->type == V_ASN1_GENERALIZEDTIME) {
                if (auto s = Seconds(reinterpret_cast<const ASN1_TIME*>(time->value.asn1_string))) {
                    t.timeKnown = true;
                    t.time = *s;
                    t.timeText = FormatLocalTime(*s);
                }
            }
        }
        X509* authority = cs->issuer_and_serial == nullptr
                              ? nullptr
                              : X509_find_by_issuer_and_serial(certs, cs->issuer_and_serial->issuer,
                                                               cs->issuer_and_serial->serial);
        if (authority == nullptr) {
            t.problem = "没有计数器签名者的证书";
            return t;
        }
        t.authority = NameText(X509_get_subject_name(authority));
        const EVP_MD* md = EVP_get_digestbyobj(cs->digest_alg->algorithm);
        ASN1_OCTET_STRING* attributeDigest = PKCS7_digest_from_attributes(cs->auth_attr);
        // The counter-signature's messageDigest attribute must equal the digest of the outer
        // signature value.
        if (md == nullptr || attributeDigest == nullptr || DigestOf(md, signature) != Bytes(attributeDigest)) {
            t.problem = "计数器签名的摘要与签名不符";
            return t;
        }
        unsigned char* attributes = nullptr;
        // PKCS7_ATTR_VERIFY encodes the signed attributes as a SET OF, the form the signature
        // covers, rather than the implicitly tagged form stored in the signer info.
        int length = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(cs->auth_attr), &attributes,
                                   ASN1_ITEM_rptr(PKCS7_ATTR_VERIFY));
        MdContextPtr ctx(EVP_MD_CTX_new());
        // A one-shot verify of enc_digest over that encoding with the authority's public key.
        // length <= 0 fails before any key work.
        t.verifies = length > 0 &&
                     EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, X509_get0_pubkey(authority)) == 1 &&
                     EVP_DigestVerify(ctx.get(), ASN1_STRING_get0_data(cs->enc_digest),
                                      static_cast<size_t>(ASN1_STRING_length(cs->enc_digest)), attributes,
                                      static_cast<size_t>(length)) == 1;
        OPENSSL_free(attributes);
        if (!t.verifies) t.problem = "计数器签名无效";
        ERR_clear_error();
        return t;
    }

    // Returns " (reason)" for appending to a message, or empty when OpenSSL left no error.
    static std::string Reason() {
        std::string reason = OpenSslReason();
        return reason.empty() ? std::string() : " (" + reason + ")";
    }

    TrustOptions options_;
    std::vector<Decoded> decoded_;
};

// Reads only PKCS signed-data records with 1 to kMaxSignatureBytes of data, starting after the
// 8-byte record header. `indices` stays parallel to the result and holds each blob's record
// number. A short read shrinks the blob to what was read.
std::vector<std::string> RecordBytes(const ImageFile& file, const CertificateTable& table, std::vector<size_t>* indices) {
    std::vector<std::string> blobs;
    for (size_t i = 0; i < table.records.size(); ++i) {
        const CertificateRecord& record = table.records[i];
        if (record.type != kCertificateTypePkcsSignedData || record.dataLength == 0 ||
            record.dataLength > kMaxSignatureBytes)
            continue;
        std::string bytes(record.dataLength, '\0');
        bytes.resize(file.ReadContents(record.offset + 8, bytes.data(), bytes.size()));
        blobs.push_back(std::move(bytes));
        indices->push_back(i);
    }
    return blobs;
}

}  // namespace

// Uses the process's local time zone. For example, 0 under UTC gives "1970.01.01 00:00:00".
std::string FormatLocalTime(int64_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm tm {};
    if (localtime_r(&t, &tm) == nullptr) return "无效时间";
    return Format("%04d.%02d.%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
}

const char* TimeStampKindText(TimeStampKind kind) {
    return kind == TimeStampKind::Rfc3161 ? "RFC 3161" : "计数器签名";
}

const char* TimeStampKindKey(TimeStampKind kind) {
    return kind == TimeStampKind::Rfc3161 ? "rfc3161" : "countersignature";
}

SignatureListing ReadSignatures(const ImageFile& file, const SectionList& sections, const TrustOptions& options) {
    SignatureListing listing;
    listing.table = ReadCertificateTable(file, sections);
    std::vector<size_t> indices;
    std::vector<std::string> blobs = RecordBytes(file, listing.table, &indices);
    SignatureReader reader(options);
    for (size_t i = 0; i < blobs.size(); ++i) reader.Decode(blobs[i], indices[i], 0);
    // RecordBytes skips oversized records silently, so they are reported here as table problems.
    for (const CertificateRecord& record : listing.table.records)
        if (record.type == kCertificateTypePkcsSignedData && record.dataLength > kMaxSignatureBytes)
            listing.table.problems.push_back(Format("证书记录过大 (0x%X 字节)，未解析", record.dataLength));
    const std::vector<DigestKind> kinds = reader.Kinds();
    // The file is hashed only when some signature names a known algorithm, once per distinct kind.
    const std::vector<std::string> hashes = kinds.empty() ? std::vector<std::string>() : ComputeAuthentihashes(file, kinds);
    listing.signatures = reader.Finish(kinds, hashes);
    return listing;
}

bool SignatureUsesSha1(const ImageFile& file, const SectionList& sections) {
    CertificateTable table = ReadCertificateTable(file, sections);
    std::vector<size_t> indices;
    // Runs only Decode and Kinds: no file hashing, no Finish and no chain work. The record index
    // passed is 0 because only the kinds matter.
    SignatureReader reader(TrustOptions{});
    for (const std::string& blob : RecordBytes(file, table, &indices)) reader.Decode(blob, 0, 0);
    const std::vector<DigestKind> kinds = reader.Kinds();
    return std::find(kinds.begin(), kinds.end(), DigestKind::Sha1) != kinds.end();
}

}  // namespace vantle

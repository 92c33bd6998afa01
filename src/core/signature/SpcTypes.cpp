/*
 * Describes Authenticode's ASN.1 structures to OpenSSL's template decoder, then decodes DER into
 * plain C++ structs. Decode runs ASN1_item_d2i for a given template. DecodeIndirectData and
 * DecodeOpusInfo copy the fields they need out of the OpenSSL tree, then free that tree, so no
 * OpenSSL pointer reaches the caller.
 */
#include "core/signature/SpcTypes.h"

#include <openssl/asn1t.h>
#include <openssl/objects.h>

// The type definitions below follow OpenSSL's own pattern for ASN.1 types (asn1t.h); the
// decoding itself is OpenSSL's.
extern "C" {

typedef struct {
    ASN1_OBJECT* type;
    ASN1_TYPE* value;
} VANTLE_SPC_ATTRIBUTE;

// An OID with an optional value of any type; only its presence is decoded, and nothing here reads
// the value.
ASN1_SEQUENCE(VANTLE_SPC_ATTRIBUTE) = {
    ASN1_SIMPLE(VANTLE_SPC_ATTRIBUTE, type, ASN1_OBJECT),
    ASN1_OPT(VANTLE_SPC_ATTRIBUTE, value, ASN1_ANY),
} ASN1_SEQUENCE_END(VANTLE_SPC_ATTRIBUTE)

typedef struct {
    VANTLE_SPC_ATTRIBUTE* data;
    X509_SIG* messageDigest;
} VANTLE_SPC_INDIRECT;

// The attribute, then an X509_SIG, which is OpenSSL's DigestInfo: an algorithm identifier and an
// octet string.
ASN1_SEQUENCE(VANTLE_SPC_INDIRECT) = {
    ASN1_SIMPLE(VANTLE_SPC_INDIRECT, data, VANTLE_SPC_ATTRIBUTE),
    ASN1_SIMPLE(VANTLE_SPC_INDIRECT, messageDigest, X509_SIG),
} ASN1_SEQUENCE_END(VANTLE_SPC_INDIRECT)

typedef struct {
    // OpenSSL's choice decoder stores the index of the alternative found in type: 0 for the BMP
    // string, 1 for the IA5 string. Utf8 below relies on these values.
    int type;
    union {
        ASN1_BMPSTRING* unicode;
        ASN1_IA5STRING* ascii;
    } value;
} VANTLE_SPC_STRING;

ASN1_CHOICE(VANTLE_SPC_STRING) = {
    ASN1_IMP(VANTLE_SPC_STRING, value.unicode, ASN1_BMPSTRING, 0),
    ASN1_IMP(VANTLE_SPC_STRING, value.ascii, ASN1_IA5STRING, 1),
} ASN1_CHOICE_END(VANTLE_SPC_STRING)

typedef struct {
    ASN1_OCTET_STRING* classId;
    ASN1_OCTET_STRING* serializedData;
} VANTLE_SPC_SERIALIZED;

ASN1_SEQUENCE(VANTLE_SPC_SERIALIZED) = {
    ASN1_SIMPLE(VANTLE_SPC_SERIALIZED, classId, ASN1_OCTET_STRING),
    ASN1_SIMPLE(VANTLE_SPC_SERIALIZED, serializedData, ASN1_OCTET_STRING),
} ASN1_SEQUENCE_END(VANTLE_SPC_SERIALIZED)

typedef struct {
    // The choice index is 0 for url, 1 for moniker and 2 for file; DecodeOpusInfo reads only 0 and
    // 2.
    int type;
    union {
        ASN1_IA5STRING* url;
        VANTLE_SPC_SERIALIZED* moniker;
        VANTLE_SPC_STRING* file;
    } value;
} VANTLE_SPC_LINK;

// file is tagged explicitly because its content is itself a CHOICE, and DER allows no implicit tag
// on a CHOICE.
ASN1_CHOICE(VANTLE_SPC_LINK) = {
    ASN1_IMP(VANTLE_SPC_LINK, value.url, ASN1_IA5STRING, 0),
    ASN1_IMP(VANTLE_SPC_LINK, value.moniker, VANTLE_SPC_SERIALIZED, 1),
    ASN1_EXP(VANTLE_SPC_LINK, value.file, VANTLE_SPC_STRING, 2),
} ASN1_CHOICE_END(VANTLE_SPC_LINK)

typedef struct {
    VANTLE_SPC_STRING* programName;
    VANTLE_SPC_LINK* moreInfo;
} VANTLE_SPC_OPUS;

// Both fields are optional, so an empty SEQUENCE decodes with both pointers null, and the Utf8
// overloads turn null into an empty string.
ASN1_SEQUENCE(VANTLE_SPC_OPUS) = {
    ASN1_EXP_OPT(VANTLE_SPC_OPUS, programName, VANTLE_SPC_STRING, 0),
    ASN1_EXP_OPT(VANTLE_SPC_OPUS, moreInfo, VANTLE_SPC_LINK, 1),
} ASN1_SEQUENCE_END(VANTLE_SPC_OPUS)

}  // extern "C"

namespace vantle::spc {

namespace {

template <class T>
T* Decode(const ASN1_ITEM* item, std::string_view der) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    // ASN1_item_d2i takes a long length; longer input is refused so the cast below cannot truncate
    // where long is 32 bits.
    if (der.size() > 0x7FFFFFFF) return nullptr;
    // Bytes after the first encoded value are not checked.
    return reinterpret_cast<T*>(ASN1_item_d2i(nullptr, &p, static_cast<long>(der.size()), item));
}

std::string Utf8(const ASN1_STRING* s) {
    if (s == nullptr) return {};
    unsigned char* out = nullptr;
    // OpenSSL allocates out holding the UTF-8 form and returns its length, or a negative number on
    // failure; the text is copied before OPENSSL_free.
    int n = ASN1_STRING_to_UTF8(&out, s);
    if (n < 0) return {};
    std::string text(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
    OPENSSL_free(out);
    return text;
}

std::string Utf8(const VANTLE_SPC_STRING* s) {
    if (s == nullptr) return {};
    return s->type == 0 ? Utf8(s->value.unicode) : Utf8(s->value.ascii);
}

}  // namespace

std::optional<IndirectDigest> DecodeIndirectData(std::string_view der) {
    auto* content = Decode<VANTLE_SPC_INDIRECT>(ASN1_ITEM_rptr(VANTLE_SPC_INDIRECT), der);
    if (content == nullptr) return std::nullopt;
    IndirectDigest result;
    const X509_ALGOR* algorithm = nullptr;
    const ASN1_OCTET_STRING* digest = nullptr;
    // The algorithm and digest pointers point into content, so everything is copied into result
    // before content is freed.
    X509_SIG_get0(content->messageDigest, &algorithm, &digest);
    const ASN1_OBJECT* oid = nullptr;
    X509_ALGOR_get0(&oid, nullptr, nullptr, algorithm);
    // OpenSSL returns NID_undef for OIDs it has no entry for; the name then falls back to the
    // dotted OID, since no_name is 1.
    result.digestNid = OBJ_obj2nid(oid);
    char name[128] = {};
    if (result.digestNid != NID_undef) result.algorithmName = OBJ_nid2sn(result.digestNid);
    else if (OBJ_obj2txt(name, sizeof name, oid, 1) > 0) result.algorithmName = name;
    result.digest.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(digest)),
                         static_cast<size_t>(ASN1_STRING_length(digest)));
    ASN1_item_free(reinterpret_cast<ASN1_VALUE*>(content), ASN1_ITEM_rptr(VANTLE_SPC_INDIRECT));
    return result;
}

std::optional<OpusInfo> DecodeOpusInfo(std::string_view der) {
    auto* opus = Decode<VANTLE_SPC_OPUS>(ASN1_ITEM_rptr(VANTLE_SPC_OPUS), der);
    if (opus == nullptr) return std::nullopt;
    OpusInfo info;
    info.programName = Utf8(opus->programName);
    if (opus->moreInfo != nullptr) {
        // A moniker link (type 1) leaves url empty.
        if (opus->moreInfo->type == 0) info.url = Utf8(opus->moreInfo->value.url);
        else if (opus->moreInfo->type == 2) info.url = Utf8(opus->moreInfo->value.file);
    }
    ASN1_item_free(reinterpret_cast<ASN1_VALUE*>(opus), ASN1_ITEM_rptr(VANTLE_SPC_OPUS));
    return info;
}

}  // namespace vantle::spc

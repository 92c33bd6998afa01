// The JSON form of the fingerprint window (hashes), its Rich header rows (rich-header) and the
// signature viewer (signature): the values their rows are made from, digests as the lower-case
// hexadecimal the rows show.

#include <string>

#include "core/json/JsonViews.h"
#include "core/signature/Authenticode.h"
#include "core/signature/CertificateTable.h"
#include "core/signature/FingerprintRows.h"
#include "core/signature/RichHeader.h"
#include "core/signature/SignatureRows.h"

namespace vantle {

namespace {

// A digest, or null where it was not made.
void DigestMember(JsonWriter& w, std::string_view key, const std::string& digest) {
    // An empty digest means none was made, so it comes out as JSON null rather than an empty
    // string. Callers pass std::string() to force null where a digest does not apply.
    if (digest.empty()) w.NullMember(key);
    else w.Member(key, std::string_view(digest));
}

// The Rich header's members, into an object already started; `where` leads its anomalies' places.
void RichMembers(JsonWriter& w, const RichHeader& rich, const std::string& where, JsonAnomalies& anomalies) {
    // "present" is written in every state. Any state other than Absent adds the start offset, key
    // and completeness. Only Complete adds the end, padding, checksum, hash and rows.
    w.Member("present", rich.state != RichHeader::State::Absent);
    if (rich.state != RichHeader::State::Absent) {
        w.Member("complete", rich.state == RichHeader::State::Complete);
        w.Member("file_offset", rich.startOffset);
        w.Member("key", rich.key);
        // With `where` set to "rich_header." the place becomes "rich_header.complete". With the
        // empty prefix of the rich-header view it is just "complete".
        if (rich.state == RichHeader::State::NoEndMark) anomalies.Add(where + "complete", "rich_end_missing");
    }
    if (rich.state == RichHeader::State::Complete) {
        w.Member("end_file_offset", rich.endOffset);
        w.Member("padding_valid", rich.paddingValid);
        w.Member("checksum_computed", rich.computedChecksum);
        w.Member("checksum_valid", rich.checksumValid);
        w.Member("hash", std::string_view(rich.hash));
        // These failures are recorded as anomalies as well as false booleans, so a reader of the
        // anomaly list alone still sees them.
        if (!rich.paddingValid) anomalies.Add(where + "padding_valid", "rich_padding_invalid");
        if (!rich.checksumValid) anomalies.Add(where + "checksum_valid", "rich_checksum_invalid");
        w.Key("rows");
        w.StartArray();
        // One row per entry, in the header's order. An entry with no known product name gets a
        // null product_name instead of losing the key, so every row has the same members.
        for (const RichEntry& e : rich.entries) {
            w.StartObject();
            w.Member("product_id", e.productId);
            if (e.productName != nullptr) w.Member("product_name", e.productName);
            else w.NullMember("product_name");
            w.Member("build", e.build);
            w.Member("count", e.count);
            w.EndObject();
        }
        w.EndArray();
    }
}

// Starts and ends its own object, so the caller writes only the key before it. It serves both the
// signer and each chain link, and writes the strings as held.
void CertificateMembers(JsonWriter& w, const CertificateSummary& c) {
    w.StartObject();
    w.Member("subject", std::string_view(c.subject));
    w.Member("issuer", std::string_view(c.issuer));
    w.Member("serial", std::string_view(c.serial));
    w.Member("not_before", std::string_view(c.notBefore));
    w.Member("not_after", std::string_view(c.notAfter));
    w.Member("sha1", std::string_view(c.sha1));
    w.Member("sha256", std::string_view(c.sha256));
    w.EndObject();
}

// Same rule as DigestMember: an empty text means no problem, written as null.
void ProblemMember(JsonWriter& w, std::string_view key, const std::string& problem) {
    if (problem.empty()) w.NullMember(key);
    else w.Member(key, std::string_view(problem));
}

}  // namespace

// Builds the fingerprint once, then writes in a fixed order: whole-file digests, checksums, the
// nested Rich header, one row per section, the overlay, and last the anomalies gathered along the
// way.
void WriteHashesJson(JsonWriter& w, const JsonViewContext& context) {
    const Fingerprint fingerprint = MakeFingerprint(context.file, context.sections);
    const FileFingerprint& f = fingerprint.file;
    JsonAnomalies anomalies;
    w.StartObject();
    w.Member("size", f.size);
    // The size is still written when the read failed. The anomaly at "size" marks it.
    if (f.readFailed) anomalies.Add("size", "read_failed");
    w.Member("md5", std::string_view(f.md5));
    w.Member("sha1", std::string_view(f.sha1));
    w.Member("sha256", std::string_view(f.sha256));
    w.Member("authentihash_sha256", std::string_view(f.authentihashSha256));
    // Only where a signature of the file uses SHA-1.
    DigestMember(w, "authentihash_sha1", fingerprint.showSha1Authentihash ? f.authentihashSha1 : std::string());
    // A file without imports gets a null imphash, not a digest of an empty list.
    DigestMember(w, "imphash", fingerprint.imphash.hasImports ? fingerprint.imphash.md5 : std::string());
    w.Member("CheckSum", f.checksumStored);
    w.Member("checksum_computed", f.checksumComputed);
    // Null when the image stores none (0).
    w.Key("checksum_valid");
    // For example, stored 0 gives null whatever was computed. Stored 0x1234 with computed 0x1234
    // gives true, and with computed 0x1235 gives false.
    if (f.checksumStored == 0) w.Null();
    else w.Bool(f.checksumStored == f.checksumComputed);
    w.Key("rich_header");
    w.StartObject();
    // The prefix places the Rich header's anomalies inside this nested object.
    RichMembers(w, fingerprint.rich, "rich_header.", anomalies);
    w.EndObject();
    w.Key("rows");
    w.StartArray();
    for (size_t i = 0; i < f.sections.size(); ++i) {
        const SectionFingerprint& s = f.sections[i];
        w.StartObject();
        w.Member("index", static_cast<uint64_t>(i));
        w.Member("name", std::string_view(s.name));
        w.Member("file_offset", s.data.begin);
        // The size comes from the data range. For example, begin 0x400 and end 0x1400 give 0x1000.
        w.Member("size", s.data.end - s.data.begin);
        w.Member("beyond_file", s.data.beyondFile);
        w.Member("computed", s.computed);
        // Sections whose data was not hashed keep their place and size but have no md5, sha256 or
        // entropy keys.
        if (s.computed) {
            w.Member("md5", std::string_view(s.md5));
            w.Member("sha256", std::string_view(s.sha256));
            w.Key("entropy");
            w.Double(s.entropy);
        }
        w.EndObject();
    }
    w.EndArray();
    w.Key("overlay");
    // Without an overlay the key is still written, with null.
    if (!f.overlay.present) {
        w.Null();
    } else {
        w.StartObject();
        w.Member("file_offset", f.overlay.offset);
        w.Member("size", f.overlay.size);
        w.Member("sha256", std::string_view(f.overlay.sha256));
        w.Key("entropy");
        w.Double(f.overlay.entropy);
        w.EndObject();
    }
    // Written last, inside the top object, after every member that can add an anomaly.
    anomalies.Write(w);
    w.EndObject();
}

// Reads only the Rich header, not the whole fingerprint. The empty prefix makes anomaly places
// top-level names.
void WriteRichHeaderJson(JsonWriter& w, const JsonViewContext& context) {
    JsonAnomalies anomalies;
    // What "hashes" nests as its rich_header, with the anomalies.
    w.StartObject();
    RichMembers(w, ReadRichHeader(context.file), "", anomalies);
    anomalies.Write(w);
    w.EndObject();
}

void WriteSignatureJson(JsonWriter& w, const JsonViewContext& context) {
    TrustOptions trust;
    trust.caFile = context.options.caFile;  // else the system's CA certificates
    // Reads the certificate table and every signature in one call, checking trust against the CA
    // file option. The JSON writes the table first, then the signatures.
    const SignatureListing listing = ReadSignatures(context.file, context.sections, trust);
    const CertificateTable& table = listing.table;
    JsonAnomalies anomalies;
    w.StartObject();
    // True as soon as any signature is listed, whether or not it decoded or verifies.
    w.Member("signed", !listing.signatures.empty());
    w.Key("certificate_table");
    w.StartObject();
    w.Member("present", table.present);
    // beyond_count is written only when set, while "present" is always written.
    if (table.beyondCount) w.Member("beyond_count", true);
    if (table.present) {
        w.Member("file_offset", table.offset);
        w.Member("Size", table.size);
    }
    w.Key("rows");
    w.StartArray();
    // One row per record, damaged ones included. A record's problem fills "problem" and adds an
    // anomaly at its row in certificate_table.rows.
    for (size_t r = 0; r < table.records.size(); ++r) {
        const CertificateRecord& record = table.records[r];
        w.StartObject();
        w.Member("index", static_cast<uint64_t>(r));
        w.Member("file_offset", record.offset);
        w.Member("dwLength", record.length);
        w.Member("wRevision", record.revision);
        w.Member("wCertificateType", record.type);
        const char* typeName = CertificateTypeName(record.type);
        // A null pointer and an empty name both give null.
        if (typeName != nullptr && *typeName != '\0') w.Member("wCertificateType_name", typeName);
        else w.NullMember("wCertificateType_name");
        w.Member("data_length", record.dataLength);
        ProblemMember(w, "problem", record.problem);
        if (!record.problem.empty()) anomalies.Add(JsonWhere("certificate_table.rows", r), "certificate_record_damaged");
        w.EndObject();
    }
    w.EndArray();
    w.Key("problems");
    w.StartArray();
    for (const std::string& problem : table.problems) w.String(problem);
    w.EndArray();
    // Any number of table problems gives a single certificate_table_damaged anomaly.
    if (!table.problems.empty()) anomalies.Add("certificate_table", "certificate_table_damaged");
    w.EndObject();

    w.Key("rows");
    w.StartArray();
    // One row per listed signature. "record" and "nesting" are copied from the report as they
    // stand.
    for (size_t i = 0; i < listing.signatures.size(); ++i) {
        const SignatureReport& s = listing.signatures[i];
        const std::string where = JsonWhere("rows", i);
        w.StartObject();
        w.Member("index", static_cast<uint64_t>(i));
        w.Member("record", static_cast<uint64_t>(s.record));
        w.Member("nesting", s.nesting);
        w.Member("decoded", s.decoded);
        ProblemMember(w, "problem", s.problem);
        // An undecodable signature writes only index, record, nesting, decoded and problem. Every
        // member below needs decoded content.
        if (!s.decoded) anomalies.Add(where, "signature_undecodable");
        if (s.decoded) {
            w.Member("digest_algorithm", std::string_view(s.digestAlgorithm));
            w.Member("stored_digest", std::string_view(s.storedDigest));
            // The computed digest is null when it could not be made, while stored_digest is always
            // a string.
            DigestMember(w, "computed_digest", s.computedDigest);
            w.Member("digest_matches", s.digestMatches);
            // The anomaly is placed at the row's digest_matches member.
            if (!s.digestMatches) anomalies.Add(where + ".digest_matches", "digest_mismatch");
            w.Key("signer");
            if (s.hasSigner) CertificateMembers(w, s.signer);
            else w.Null();
            w.Member("program_name", std::string_view(s.programName));
            w.Member("url", std::string_view(s.url));
            w.Member("signer_verifies", s.signerVerifies);
            ProblemMember(w, "signer_problem", s.signerProblem);
            w.Key("time_stamp");
            // A signature without a time stamp writes null here.
            if (!s.timeStamp) {
                w.Null();
            } else {
                const TimeStamp& t = *s.timeStamp;
                w.StartObject();
                w.Member("kind", TimeStampKindKey(t.kind));
                w.Key("time");
                // The raw time and its UTC text are written together or are both null.
                if (t.timeKnown) w.Int(t.time);
                else w.Null();
                w.Key("time_utc");
                if (t.timeKnown) w.String(UtcText(t.time));
                else w.Null();
                w.Member("authority", std::string_view(t.authority));
                w.Member("verifies", t.verifies);
                ProblemMember(w, "problem", t.problem);
                w.EndObject();
            }
            w.Key("chain");
            w.StartArray();
            // Links are written in the listing's order, each with its depth. An empty chain gives
            // an empty array.
            for (const ChainLink& link : s.chain) {
                w.StartObject();
                w.Member("depth", link.depth);
                w.Key("certificate");
                CertificateMembers(w, link.certificate);
                w.EndObject();
            }
            w.EndArray();
            w.Member("trusted", s.trusted);
            w.Member("verdict", std::string_view(s.verdict));
        }
        w.EndObject();
    }
    w.EndArray();
    anomalies.Write(w);
    w.EndObject();
}

}  // namespace vantle

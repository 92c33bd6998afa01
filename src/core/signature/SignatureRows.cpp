/*
 * Turns a signature listing into label/value rows for the signature viewer and the command line.
 * The certificate table comes first: its location or absence, each problem found in it, then one
 * row per certificate record. If no signature was found, a single "未签名" row ends the list.
 * Otherwise each signature gets a block of rows whose labels all start with SignatureLabel(i). A
 * signature that could not be decoded gets only its location and its problem.
 */
#include "core/signature/SignatureRows.h"

#include "core/image/LoaderDirectory.h"
#include "core/image/TextFormat.h"

namespace vantle {

std::string DigestVerdict(const SignatureReport& signature) {
    return signature.digestMatches ? "文件摘要：匹配" : "文件摘要：不匹配 (文件已被修改)";
}

std::string SignatureLabel(size_t index) { return Format("签名 %zu", index + 1); }

std::vector<LabeledValue> SignatureRows(const SignatureListing& listing) {
    std::vector<LabeledValue> rows;
    const CertificateTable& table = listing.table;
    if (!table.present) {
        // When the import hash directory entry lies past NumberOfRvaAndSizes, kBeyondCountText is
        // appended to "无" so the absence is explained.
        rows.push_back({"证书表", table.beyondCount ? std::string("无 ") + kBeyondCountText : std::string("无")});
    } else {
        rows.push_back({"证书表", Format("偏移 0x%08X，大小 0x%X (文件偏移，不是 RVA)", table.offset, table.size)});
    }
    for (const std::string& problem : table.problems) rows.push_back({"证书表问题", problem});
    for (size_t i = 0; i < table.records.size(); ++i) {
        const CertificateRecord& r = table.records[i];
        std::string value = Format("偏移 0x%08llX，dwLength 0x%X，wRevision 0x%04X，wCertificateType 0x%04X",
                                   static_cast<unsigned long long>(r.offset), r.length, r.revision, r.type);
        // The type name is appended only when CertificateTypeName gives a non-empty string; the
        // first character is checked before the second call formats it.
        if (*CertificateTypeName(r.type) != '\0') AppendFormat(value, " (%s)", CertificateTypeName(r.type));
        if (!r.problem.empty()) value += "，" + r.problem;
        rows.push_back({Format("证书记录 %zu", i + 1), value});
    }
    // The certificate table and record rows above are kept even when nothing decoded as a
    // signature.
    if (listing.signatures.empty()) {
        rows.push_back({"签名", "未签名"});
        return rows;
    }
    for (size_t i = 0; i < listing.signatures.size(); ++i) {
        const SignatureReport& s = listing.signatures[i];
        const std::string lead = SignatureLabel(i);
        // s.record is a zero-based index into table.records, so adding 1 matches the "证书记录 n"
        // labels above; for example, record 0 reads "证书记录 1".
        std::string where = Format("证书记录 %zu", s.record + 1);
        if (s.nesting > 0) AppendFormat(where, "，嵌套签名 (第 %d 层)", s.nesting);
        rows.push_back({lead, where});
        // An undecoded signature has no digest, signer or time stamp fields worth showing, so its
        // block stops after the problem row.
        if (!s.decoded) {
            rows.push_back({lead + " 问题", s.problem});
            continue;
        }
        rows.push_back({lead + " 摘要算法", s.digestAlgorithm});
        rows.push_back({lead + " 签名中的文件摘要", s.storedDigest});
        // An empty computed digest is shown as "cannot be computed" rather than as an empty value.
        rows.push_back({lead + " Authentihash", s.computedDigest.empty() ? std::string("无法计算 (摘要算法未知)")
                                                                         : s.computedDigest});
        rows.push_back({lead + " 文件摘要", DigestVerdict(s)});
        if (s.hasSigner) {
            rows.push_back({lead + " 签名者", s.signer.subject});
            rows.push_back({lead + " 颁发者", s.signer.issuer});
            rows.push_back({lead + " 序列号", s.signer.serial});
            rows.push_back({lead + " 有效期", s.signer.notBefore + " 至 " + s.signer.notAfter});
            rows.push_back({lead + " SHA-1 指纹", s.signer.sha1});
            rows.push_back({lead + " SHA-256 指纹", s.signer.sha256});
        }
        rows.push_back({lead + " 程序名称", s.programName.empty() ? std::string("无") : s.programName});
        rows.push_back({lead + " 网址", s.url.empty() ? std::string("无") : s.url});
        // When the signer's signature fails, the row shows the problem text instead of "有效".
        rows.push_back({lead + " 签名者的签名", s.signerVerifies ? std::string("有效") : s.signerProblem});
        if (!s.timeStamp) {
            rows.push_back({lead + " 时间戳", "无"});
        } else {
            const TimeStamp& t = *s.timeStamp;
            rows.push_back({lead + " 时间戳", std::string(TimeStampKindText(t.kind)) + "，" + (t.timeKnown ? t.timeText : std::string("时间未知"))});
            rows.push_back({lead + " 时间戳机构", t.authority.empty() ? std::string("未知") : t.authority});
            rows.push_back({lead + " 时间戳验证", t.verifies ? std::string("有效") : t.problem});
        }
        for (const ChainLink& link : s.chain) {
            // Chain depths start at 0, so depth 0 is labelled "证书链 1".
            rows.push_back({Format("%s 证书链 %d", lead.c_str(), link.depth + 1),
                            link.certificate.subject + " (有效期 " + link.certificate.notBefore + " 至 " +
                                link.certificate.notAfter + ")"});
        }
        rows.push_back({lead + " 信任", s.verdict});
    }
    return rows;
}

}  // namespace vantle

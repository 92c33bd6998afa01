/*
 * Builds the rows of the fingerprint window. MakeFingerprint collects the file's digests,
 * checksum, sections and overlay from ComputeFingerprint, together with the imphash and the Rich
 * header. FingerprintRows then lays all of it out as label and value pairs in a fixed order: size,
 * whole-file digests, imphash, checksum, the Rich header rows from RichHeaderRows, each section,
 * then the overlay. The helpers in the unnamed namespace format numbers the same way in every row.
 */
#include "core/signature/FingerprintRows.h"

#include "core/image/LoaderDirectory.h"
#include "core/image/TextFormat.h"
#include "core/signature/Authenticode.h"

namespace vantle {

namespace {

std::string Hex32(uint32_t value) { return Format("0x%08X", value); }

std::string Size(uint64_t value) {
    // The same value in hex and in decimal, so 4096 becomes "0x1000 (4096 …)".
    return Format("0x%llX (%llu 字节)", static_cast<unsigned long long>(value), static_cast<unsigned long long>(value));
}

std::string Range(uint64_t begin, uint64_t end) {
    // Both ends are padded to at least eight hex digits; the end is exclusive, as in SectionData.
    return Format("0x%08llX - 0x%08llX", static_cast<unsigned long long>(begin), static_cast<unsigned long long>(end));
}

std::string Entropy(double value) { return Format("%.6f", value); }

}  // namespace

Fingerprint MakeFingerprint(const ImageFile& file, const SectionList& sections) {
    Fingerprint f;
    // One flag decides both whether the SHA-1 authentihash is computed and whether its row is
    // shown, so the row never appears with the empty value ComputeFingerprint leaves when it is
    // not asked for.
    f.showSha1Authentihash = SignatureUsesSha1(file, sections);
    FingerprintOptions options;
    options.authentihashSha1 = f.showSha1Authentihash;
    f.file = ComputeFingerprint(file, sections, options);
    f.imphash = ComputeImphash(file, sections);
    f.rich = ReadRichHeader(file);
    return f;
}

std::string ChecksumVerdict(uint32_t stored, uint32_t computed) {
    // A stored value of zero counts as unset whatever the computed value is, which is why it is
    // tested before the comparison.
    if (stored == 0) return "校验和：未设置";
    return stored == computed ? "校验和：正确" : "校验和：错误";
}

std::vector<LabeledValue> RichHeaderRows(const RichHeader& rich) {
    std::vector<LabeledValue> rows;
    // Absent and NoEndMark return with only their own rows; only Complete falls through to the
    // full listing below.
    switch (rich.state) {
    case RichHeader::State::Absent:
        rows.push_back({"Rich 头", "无"});
        return rows;
    case RichHeader::State::NoEndMark:
        rows.push_back({"Rich 头", Format("0x%08X 起，缺少结束标记 (Rich)", rich.startOffset)});
        rows.push_back({"异或密钥", Hex32(rich.key)});
        return rows;
    case RichHeader::State::Complete:
        break;
    }
    rows.push_back({"Rich 头", Format("0x%08X - 0x%08X，%zu 项", rich.startOffset, rich.endOffset + 7,
                                      rich.entries.size())});
    rows.push_back({"异或密钥", Hex32(rich.key)});
    // A bad padding adds a warning row, but the entries are still listed.
    if (!rich.paddingValid) rows.push_back({"Rich 头格式", "DanS 后的三个填充值不等于密钥"});
    for (size_t i = 0; i < rich.entries.size(); ++i) {
        const RichEntry& e = rich.entries[i];
        std::string value = Format("产品 0x%04X", e.productId);
        // The product name is appended only when one is known.
        if (e.productName != nullptr) AppendFormat(value, " (%s)", e.productName);
        AppendFormat(value, "，版本 %u，数量 %u", e.build, e.count);
        rows.push_back({Format("Rich 条目 %zu", i + 1), value});
    }
    rows.push_back({"Rich 校验和", rich.checksumValid
                                       ? std::string("Rich 校验和：正确")
                                       : Format("Rich 校验和：错误 (计算值 0x%08X)", rich.computedChecksum)});
    rows.push_back({"Rich 哈希 (MD5)", rich.hash});
    return rows;
}

std::vector<LabeledValue> FingerprintRows(const Fingerprint& fingerprint) {
    const FileFingerprint& f = fingerprint.file;
    std::vector<LabeledValue> rows;
    rows.push_back({"文件大小", Size(f.size)});
    // The warning comes before the digests it concerns; they still cover the blocks read before
    // the failure.
    if (f.readFailed) rows.push_back({"警告", "读文件失败：文件未能读到末尾，以下哈希值不完整"});
    rows.push_back({"MD5", f.md5});
    rows.push_back({"SHA-1", f.sha1});
    rows.push_back({"SHA-256", f.sha256});
    rows.push_back({"Authentihash (SHA-256)", f.authentihashSha256});
    if (fingerprint.showSha1Authentihash) rows.push_back({"Authentihash (SHA-1)", f.authentihashSha1});
    // The MD5 when there are imports; otherwise the no-import text, with kBeyondCountText appended
    // when beyondCount is set.
    rows.push_back({"Imphash", fingerprint.imphash.hasImports ? fingerprint.imphash.md5
                               : fingerprint.imphash.beyondCount ? std::string("无导入表 ") + kBeyondCountText
                                                                 : std::string("无导入表")});
    rows.push_back({"校验和 (存储值)", Hex32(f.checksumStored)});
    rows.push_back({"校验和 (计算值)", Hex32(f.checksumComputed)});
    rows.push_back({"校验和", ChecksumVerdict(f.checksumStored, f.checksumComputed)});
    for (LabeledValue& row : RichHeaderRows(fingerprint.rich)) rows.push_back(std::move(row));
    for (size_t i = 0; i < f.sections.size(); ++i) {
        const SectionFingerprint& s = f.sections[i];
        const std::string lead = Format("区段 %zu [%s] ", i + 1, s.name.c_str());
        // end - begin cannot wrap, because SectionDataRange never lets begin pass end.
        std::string range = Range(s.data.begin, s.data.end) + "，" + Size(s.data.end - s.data.begin);
        if (s.data.beyondFile) range += "，数据超出文件末尾";
        rows.push_back({lead + "范围", range});
        // An uncomputed section gets one explanatory row in place of its MD5, SHA-256 and entropy
        // rows.
        if (!s.computed) {
            rows.push_back({lead + "哈希", "未计算：与其他区段的数据重叠过多"});
            continue;
        }
        rows.push_back({lead + "MD5", s.md5});
        rows.push_back({lead + "SHA-256", s.sha256});
        rows.push_back({lead + "熵", Entropy(s.entropy)});
    }
    // With no overlay a single row says so; otherwise its offset and size, entropy and SHA-256
    // follow.
    if (!f.overlay.present) {
        rows.push_back({"附加数据", "无"});
    } else {
        rows.push_back({"附加数据", Format("偏移 0x%08llX，", static_cast<unsigned long long>(f.overlay.offset)) +
                                        Size(f.overlay.size)});
        rows.push_back({"附加数据 熵", Entropy(f.overlay.entropy)});
        rows.push_back({"附加数据 SHA-256", f.overlay.sha256});
    }
    return rows;
}

}  // namespace vantle

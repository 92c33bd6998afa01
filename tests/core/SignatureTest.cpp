/*
 * Tests Authenticode reading and checking on images that a SigningKit signs once for the whole
 * suite. The same unsigned image is signed four ways: SHA-256, SHA-1, SHA-1 with a nested SHA-256
 * signature, and SHA-256 with an RFC 3161 time stamp. Each test loads bytes through ImageFile,
 * CollectSectionList and ReadSignatures. It then compares the results with the signing tool's
 * digests, with trust verdicts under different TrustOptions, with the fingerprint's
 * authentihashes, with the security-features row and with the rows shown for damaged certificate
 * tables.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/image/ImageReader.h"
#include "core/image/TextFormat.h"
#include "core/loader/Mitigations.h"
#include "core/report/StructureReport.h"
#include "core/signature/Authenticode.h"
#include "core/signature/FingerprintRows.h"
#include "core/signature/SignatureRows.h"
#include "support/ImportImage.h"
#include "support/PeBuilder.h"
#include "support/ShanghaiTime.h"
#include "support/SigningKit.h"

namespace vantle {
namespace {

using test::PeBuilder;
using test::SigningKit;

// A file that cannot be opened gives an empty vector, because the stream iterators stop at once.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the bytes are on disk before
// anything reads the path.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Uses the same load order as a viewer: wrap the bytes, collect the sections, then read the
// signatures with that section list.
SignatureListing Signatures(const std::vector<uint8_t>& bytes, const TrustOptions& options = {}) {
    ImageFile file = ImageFile::FromBytes(bytes);
    SectionList sections;
    CollectSectionList(&file, sections);
    return ReadSignatures(file, sections, options);
}

// An image with code, data, imports and 3 bytes after its sections, so that its size is no
// multiple of 8.
std::vector<uint8_t> Unsigned() {
    PeBuilder pe = PeBuilder::Pe32();
    std::string code(0x400, '\0');
    // Filling .text with i * 7, cut to a byte, keeps the code from being all zeros. .text's raw
    // data spans file offsets 0x400 to 0x7FF, so the byte flipped at 0x500 in later tests lands in
    // it.
    for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<char>(i * 7);
    pe.AddSection({".text", 0x400, 0x1000, 0x400, 0x400, 0x60000020}, code);
    // The import section sits at RVA 0x2000 and raw offset 0x800, right after .text's raw data.
    test::AddImportSection(pe, {{"KERNEL32.dll", {{"ExitProcess", 1}}}}, 0x2000, 0x800);
    pe.SetBytes(static_cast<uint32_t>(pe.Size()), "end");
    return pe.Bytes();
}

// The signed images are made once for the suite: keys, certificates and signing take a while.
class SignatureTest : public test::ShanghaiTimeTest {
protected:
    // If the kit cannot start, this returns early and ready_ stays false. The && chain stops at
    // the first failed signing, so every later file is missing too. dual.exe signs sha1.exe again,
    // and the digest test expects its SHA1 and SHA256 signatures at nesting 0 and 1.
    static void SetUpTestSuite() {
        kit_ = std::make_unique<SigningKit>();
        if (!kit_->Ready()) return;
        const std::string dir = kit_->Dir();
        WriteAll(dir + "/unsigned.exe", Unsigned());
        ready_ = kit_->Sign(dir + "/unsigned.exe", dir + "/signed.exe", "sha256") &&
                 kit_->Sign(dir + "/unsigned.exe", dir + "/sha1.exe", "sha1") &&
                 kit_->Sign(dir + "/sha1.exe", dir + "/dual.exe", "sha256", true) &&
                 kit_->Sign(dir + "/unsigned.exe", dir + "/stamped.exe", "sha256", false, SigningKit::Stamp::Rfc3161);
    }
    // kit_ is static, so it is released here when the suite ends instead of at program exit.
    static void TearDownTestSuite() { kit_.reset(); }

    // The kit is checked before ready_, so a kit that never started reports its own error rather
    // than a signing failure.
    void SetUp() override {
        test::ShanghaiTimeTest::SetUp();
        ASSERT_TRUE(kit_->Ready()) << kit_->Error();
        ASSERT_TRUE(ready_) << kit_->Error();
    }

    static std::string Path(const std::string& name) { return kit_->Dir() + "/" + name; }
    // Without the kit's CA file the test root is not trusted, as SignerProgramAndChain shows.
    static TrustOptions WithTestCa() {
        TrustOptions options;
        options.caFile = kit_->CaFile();
        return options;
    }

    static inline std::unique_ptr<SigningKit> kit_;
    static inline bool ready_ = false;
};

// The digest each signature holds, our authentihash and the signing tool's computed digest agree
// on every signed image; a byte changed after signing is a mismatch.
TEST_F(SignatureTest, AuthentihashAgreesWithTheSigningTool) {
    // Offset 0x500 lies in .text's raw data, which the authentihash covers, so the stored digest
    // stops matching.
    std::vector<uint8_t> tampered = ReadAll(Path("signed.exe"));
    tampered[0x500] ^= 0xFF;  // in .text
    WriteAll(Path("tampered.exe"), tampered);
    struct Case {
        const char* file;
        std::vector<std::string> algorithms;
        bool matches;
    };
    const Case cases[] = {
        {"signed.exe", {"SHA256"}, true},
        {"dual.exe", {"SHA1", "SHA256"}, true},
        {"stamped.exe", {"SHA256"}, true},
        {"tampered.exe", {"SHA256"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SignatureListing listing = Signatures(ReadAll(Path(c.file)));
        // The tool gives one computed digest per signature, in the order ReadSignatures lists
        // them.
        std::vector<std::string> tool = kit_->CalculatedDigests(Path(c.file));
        ASSERT_EQ(listing.signatures.size(), c.algorithms.size());
        ASSERT_EQ(tool.size(), c.algorithms.size());
        for (size_t i = 0; i < c.algorithms.size(); ++i) {
            const SignatureReport& s = listing.signatures[i];
            EXPECT_EQ(s.digestAlgorithm, c.algorithms[i]);
            // computedDigest is taken over the file as it stands. For tampered.exe it still equals
            // the tool's value, and only digestMatches turns false.
            EXPECT_EQ(s.computedDigest, tool[i]);
            EXPECT_EQ(s.digestMatches, c.matches);
            EXPECT_EQ(DigestVerdict(s), c.matches ? "文件摘要：匹配" : "文件摘要：不匹配 (文件已被修改)");
            EXPECT_EQ(s.nesting, static_cast<int>(i));
            // Tampering leaves the signed data untouched, so the signer still verifies even where
            // the file digest fails.
            EXPECT_TRUE(s.signerVerifies) << s.signerProblem;
        }
    }
    // The unsigned image's authentihash (its size padded to 8 bytes, as signing pads it) is the
    // digest its signature holds.
    ImageFile image = ImageFile::FromBytes(Unsigned());
    SectionList sections;
    CollectSectionList(&image, sections);
    // storedDigest is the digest carried inside the signature.
    EXPECT_EQ(MakeFingerprint(image, sections).file.authentihashSha256, Signatures(ReadAll(Path("signed.exe"))).signatures[0].storedDigest);
}

TEST_F(SignatureTest, SignerProgramAndChain) {
    SignatureListing listing = Signatures(ReadAll(Path("signed.exe")), WithTestCa());
    ASSERT_EQ(listing.signatures.size(), 1u);
    const SignatureReport& s = listing.signatures[0];
    EXPECT_EQ(s.signer.subject, "C=CN, O=Vantle Tests, CN=Vantle Test Signer");
    EXPECT_EQ(s.signer.issuer, "CN=Vantle Test Root");
    EXPECT_EQ(s.signer.sha1.size(), 40u);
    EXPECT_EQ(s.signer.sha256.size(), 64u);
    EXPECT_EQ(s.programName, "Vantle Sample");
    EXPECT_EQ(s.url, "https://example.org/vantle");
    EXPECT_FALSE(s.timeStamp.has_value());
    // The chain holds the signer first and the test root second.
    ASSERT_EQ(s.chain.size(), 2u);
    EXPECT_EQ(s.chain[1].certificate.subject, "CN=Vantle Test Root");
    EXPECT_TRUE(s.trusted);
    EXPECT_EQ(s.verdict, "受信任");
    // Without the test CA the root is not among the trusted ones.
    SignatureListing system = Signatures(ReadAll(Path("signed.exe")));
    EXPECT_FALSE(system.signatures[0].trusted);
    EXPECT_EQ(system.signatures[0].verdict, "根证书不在信任列表中");
}

// A certificate that expired after a valid time stamp is no error; without one it is.
TEST_F(SignatureTest, TimeStampKeepsAnExpiredSignerValid) {
    TrustOptions later = WithTestCa();
    // Moving the clock twenty days ahead puts the check past the signer certificate's expiry.
    later.now = static_cast<int64_t>(std::time(nullptr)) + 20 * 24 * 3600;  // the signer lasts ten days
    SignatureListing stamped = Signatures(ReadAll(Path("stamped.exe")), later);
    ASSERT_EQ(stamped.signatures.size(), 1u);
    const SignatureReport& s = stamped.signatures[0];
    ASSERT_TRUE(s.timeStamp.has_value());
    EXPECT_EQ(s.timeStamp->kind, TimeStampKind::Rfc3161);
    EXPECT_TRUE(s.timeStamp->verifies) << s.timeStamp->problem;
    EXPECT_EQ(s.timeStamp->authority, "CN=Vantle Test Time Stamping");
    // The time stamp was taken during suite setup, so it lies within an hour of the real clock.
    EXPECT_LE(std::llabs(s.timeStamp->time - static_cast<int64_t>(std::time(nullptr))), 3600);
    EXPECT_EQ(s.timeStamp->timeText, FormatLocalTime(s.timeStamp->time));
    EXPECT_TRUE(s.trusted) << s.verdict;

    // The same later clock on the image without a time stamp turns the expired signer into an
    // untrusted verdict.
    SignatureListing plain = Signatures(ReadAll(Path("signed.exe")), later);
    EXPECT_FALSE(plain.signatures[0].trusted);
    EXPECT_EQ(plain.signatures[0].verdict, "证书已过期，且无有效时间戳");
}

TEST_F(SignatureTest, DualSignedFingerprintShowsTheSha1Authentihash) {
    std::vector<uint8_t> dual = ReadAll(Path("dual.exe"));
    ImageFile image = ImageFile::FromBytes(dual);
    SectionList sections;
    CollectSectionList(&image, sections);
    Fingerprint f = MakeFingerprint(image, sections);
    ASSERT_TRUE(f.showSha1Authentihash);
    SignatureListing listing = Signatures(dual);
    // The first signature is SHA-1 and the nested one SHA-256, so each fingerprint hash lines up
    // with one stored digest.
    EXPECT_EQ(f.file.authentihashSha1, listing.signatures[0].storedDigest);
    EXPECT_EQ(f.file.authentihashSha256, listing.signatures[1].storedDigest);
    std::string text = LabeledLines(FingerprintRows(f));
    // LabeledLines writes each row as label, colon, value and CRLF.
    EXPECT_NE(text.find("Authentihash (SHA-1): " + f.file.authentihashSha1 + "\r\n"), std::string::npos);
}

// The security features' signature row: signed, changed after signing, unreadable, unsigned.
TEST_F(SignatureTest, SecurityFeaturesSayWhetherTheSignatureHolds) {
    std::vector<uint8_t> changed = ReadAll(Path("dual.exe"));
    // Both signatures of dual.exe cover this byte, so both report a mismatch.
    changed[0x500] ^= 0xFF;
    std::vector<uint8_t> garbage = ReadAll(Path("signed.exe"));
    {
        ImageFile image = ImageFile::FromBytes(garbage);
        // The certificate table is data-directory entry 4, and each entry holds 8 bytes (offset,
        // then size), so it starts 32 bytes past the directory. Its offset is a file offset, not
        // an RVA.
        const uint32_t entry = GetDataDirectoryOffset(image) + 4 * 8;
        const uint32_t offset = image.Read32(entry);
        // Everything after the 8-byte WIN_CERTIFICATE header is overwritten. The record keeps its
        // length, revision and type, but its PKCS#7 data cannot be parsed.
        for (uint32_t i = offset + 8; i < offset + image.Read32(entry + 4); ++i) garbage[i] = 0x5A;
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string row;
    };
    const Case cases[] = {
        {"signed", ReadAll(Path("signed.exe")), "数字签名  是  签名 1 (SHA256) 文件摘要：匹配, 根证书不在信任列表中\r\n"},
        {"dual-signed, changed after signing", changed,
         "数字签名  否  签名 1 (SHA1) 文件摘要：不匹配 (文件已被修改), 根证书不在信任列表中; "
         "签名 2 (SHA256) 文件摘要：不匹配 (文件已被修改), 根证书不在信任列表中\r\n"},
        {"no PKCS#7", garbage, "数字签名  否  签名 1: PKCS#7 数据无法解析\r\n"},
        {"unsigned", Unsigned(), "数字签名  否  未签名\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageFile image = ImageFile::FromBytes(c.bytes);
        SectionList sections;
        CollectSectionList(&image, sections);
        // ListMitigations takes no TrustOptions, so even the intact signature carries the
        // untrusted-root verdict. Only the last row, the signature one, is checked.
        const std::string text = ListMitigations(ViewerFile::Over(image), sections).TableText();
        EXPECT_TRUE(text.ends_with(c.row)) << text;
    }
}

// Damaged certificate tables: each is flagged, none stops the listing.
TEST_F(SignatureTest, DamagedCertificateTablesAreFlagged) {
    const std::vector<uint8_t> signedImage = ReadAll(Path("signed.exe"));
    ImageFile image = ImageFile::FromBytes(signedImage);
    const uint32_t entry = GetDataDirectoryOffset(image) + 4 * 8;
    const uint32_t offset = image.Read32(entry);
    const uint32_t size = image.Read32(entry + 4);
    // Each case starts from a fresh copy of the signed image and applies one change.
    auto with = [&](auto change) {
        std::vector<uint8_t> bytes = signedImage;
        change(bytes);
        return bytes;
    };
    // Writes v little-endian, as PE fields are stored.
    auto put32 = [](std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + static_cast<uint32_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string expected;  // a row the listing must hold
    };
    // Four cases change one field each. The table offset is moved past the file size, or its size
    // becomes 0xFFFFFFF0 so the table passes the end of the file. The offset 0x400 is .text's raw
    // data. The record's dwLength is set to 0, or made larger than the table. The dwLength-0 line
    // still shows the revision and type read from the record header.
    const std::vector<Case> cases = {
        {"past the end of the file", with([&](auto& b) { put32(b, entry, static_cast<uint32_t>(b.size()) + 0x100); }),
         "证书表问题: 证书表位于文件末尾之后\r\n"},
        {"size beyond the end", with([&](auto& b) { put32(b, entry + 4, 0xFFFFFFF0); }),
         Format("证书表问题: 证书表超出文件末尾 (文件大小 0x%zX)\r\n", signedImage.size())},
        {"overlapping the sections", with([&](auto& b) { put32(b, entry, 0x400); }), "证书表问题: 证书表与区段数据重叠\r\n"},
        {"dwLength 0", with([&](auto& b) { put32(b, offset, 0); }),
         Format("证书记录 1: 偏移 0x%08X，dwLength 0x0，wRevision 0x0200，wCertificateType 0x0002 "
                "(WIN_CERT_TYPE_PKCS_SIGNED_DATA)，dwLength 为 0\r\n",
                offset)},
        {"dwLength beyond the directory", with([&](auto& b) { put32(b, offset, size + 0x1000); }),
         "，dwLength 超出证书表\r\n"},
        {"garbage in place of PKCS#7", with([&](auto& b) { for (uint32_t i = 8; i < size; ++i) b[offset + i] = 0x5A; }),
         "签名 1 问题: PKCS#7 数据无法解析\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each damaged file goes through the full path: signatures, then rows, then text. The
        // listing must hold the expected line somewhere.
        std::string text = LabeledLines(SignatureRows(Signatures(c.bytes)));
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    }
    // Unsigned.
    EXPECT_EQ(LabeledLines(SignatureRows(Signatures(Unsigned()))), "证书表: 无\r\n签名: 未签名\r\n");
}

}  // namespace
}  // namespace vantle

// The data directory as the loader reads it: only the first NumberOfRvaAndSizes entries (at most
// 16), in the layout the optional header's Magic names; the export and TLS directories by their
// address alone. Every view beyond the headers follows it; the header views keep all sixteen.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bench/EfiStubImage.h"
#include "core/clr/ClrRows.h"
#include "core/editors/HeaderEditors.h"
#include "core/exceptions/RuntimeFunctionRows.h"
#include "core/image/ImageReader.h"
#include "core/image/LoaderDirectory.h"
#include "core/loader/LoadConfig.h"
#include "core/loader/Mitigations.h"
#include "core/loader/RelocationRows.h"
#include "core/loader/TlsDirectory.h"
#include "core/report/StructureReport.h"
#include "core/resources/ResourceTree.h"
#include "core/signature/CertificateTable.h"
#include "core/signature/FileFingerprint.h"
#include "core/signature/Imphash.h"
#include "core/viewers/DelayImportRows.h"
#include "core/viewers/ExportRows.h"
#include "support/ClrImage.h"
#include "support/ExceptionImage.h"
#include "support/ExportImage.h"
#include "support/ImportImage.h"
#include "support/LoaderImage.h"
#include "support/PeBuilder.h"
#include "support/ResourceImage.h"

namespace vantle {
namespace {

using test::DataRaw;
using test::PeBuilder;

// True when part appears anywhere in text.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// An open image with the section list its report leaves.
struct Opened {
    explicit Opened(const PeBuilder& pe) : Opened(pe.Bytes()) {}
    explicit Opened(const std::vector<uint8_t>& bytes) : file(ImageFile::FromBytes(bytes)) {
        CollectSectionList(&file, sections);
    }
    ViewerFile View() const { return ViewerFile::Over(file); }
    ImageFile file;
    SectionList sections;
};

// Writes NumberOfRvaAndSizes. It sits at optional header offset 0x5C in PE32 and 0x6C in PE32+,
// plus the 0x18 bytes of signature and file header.
void SetCount(PeBuilder& pe, uint32_t count) { pe.Nt32(pe.Is64() ? 0x84 : 0x74, count); }

// Every one of the 16 entries gets a distinct address and size: entry i holds RVA 0x1000*(i+1) and
// size 0x10+i. So a value read from the wrong slot or past the count would show.
TEST(LoaderDirectoryTest, EntriesAtOrPastTheCountAreAbsent) {
    for (bool is64 : {false, true}) {
        // Counts of 17 and 0xFFFFFFFF check that the raw count is kept while the number of usable
        // entries stops at 16.
        for (uint32_t count : {0u, 6u, 10u, 13u, 16u, 17u, 0xFFFFFFFFu}) {
            PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
            for (unsigned i = 0; i < 16; ++i) pe.DataDirectory(i, 0x1000 * (i + 1), 0x10 + i);
            SetCount(pe, count);
            const ImageFile file = pe.File();
            const LoaderLayout layout = ReadLoaderLayout(file);
            EXPECT_EQ(layout.is64, is64);
            EXPECT_EQ(layout.numberOfRvaAndSizes, count);
            EXPECT_EQ(layout.directoryCount, std::min(count, 16u));
            for (unsigned i = 0; i < 16; ++i) {
                SCOPED_TRACE(testing::Message() << "PE32+ " << is64 << " count " << count << " entry " << i);
                const LoaderDirectory d = ReadLoaderDirectory(file, i);
                // Entries at or past the count read as zero and are flagged, whatever bytes the
                // file holds there.
                EXPECT_EQ(d.beyondCount, i >= count);
                EXPECT_EQ(d.virtualAddress, i < count ? 0x1000 * (i + 1) : 0u);
                EXPECT_EQ(d.size, i < count ? 0x10 + i : 0u);
                EXPECT_EQ(DirectoryNotes(d), i < count ? "" : std::string("  ") + kBeyondCountText);
            }
            // The editor and the report keep every entry.
            const EditorPage editor = DataDirectoryEditor(&file);
            // The editor shows entry 15's address (0x10000) in field 15 and its size (0x1F) in
            // field 31, so the 16 addresses come before the 16 sizes. It shows them even when the
            // count is 0.
            EXPECT_EQ(editor.fields[15].text, "00010000");
            EXPECT_EQ(editor.fields[31].text, "0000001F");
        }
    }
}

// One view beyond the headers: the data directory entry it reads, an image where that directory
// is sound, whether the view finds it, and the text that gives its reason.
struct ViewCase {
    const char* name;
    unsigned index;
    std::function<PeBuilder(bool is64)> image;
    std::function<bool(const Opened&)> present;
    std::function<std::string(const Opened&)> text;
};

// Builds a TLS directory at RVA 0x1000 with a zero callback address, so the status reports no
// callbacks. The directory entry's size is the structure's full size for each layout.
PeBuilder TlsImage(bool is64) {
    PeBuilder pe = test::LoaderImage(is64);
    const uint32_t dir = DataRaw(0x1000);
    if (is64) pe.Set64(dir + 0x18, 0).Set32(dir + 0x24, 0x00500000);
    else pe.Set32(dir + 0x0C, 0).Set32(dir + 0x14, 0x00500000);
    pe.DataDirectory(9, 0x1000, is64 ? 0x28 : 0x18);
    return pe;
}

PeBuilder LoadConfigImage(bool is64) {
    PeBuilder pe = test::LoaderImage(is64);
    // The Size field covers through SEHandlerCount, as in the load-configuration tests, and a
    // security cookie is set.
    test::SetLoadConfigField(pe, DataRaw(0x1100), "Size", is64 ? 0x70 : 0x48);
    test::SetLoadConfigField(pe, DataRaw(0x1100), "SecurityCookie", 0x1234);
    pe.DataDirectory(10, 0x1100, 0x40);
    return pe;
}

PeBuilder RelocationImage(bool is64) {
    PeBuilder pe = test::LoaderImage(is64);
    test::AddRelocations(pe, {{0x1000, {0x3010, 0x3020}}});
    return pe;
}

// Appends a 16-byte certificate record at the end of the file. Entry 4 holds a file offset rather
// than an RVA, so it points at the old end of the file directly.
PeBuilder CertificateImage(bool is64) {
    PeBuilder pe = test::LoaderImage(is64);
    const auto end = static_cast<uint32_t>(pe.Size());
    pe.Set32(end, 0x10).Set16(end + 4, 0x0200).Set16(end + 6, 0x0002).Set64(end + 8, 0);
    pe.DataDirectory(4, end, 0x10);
    return pe;
}

PeBuilder ImportImage(bool is64) {
    PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
    test::AddImportSection(pe, {{"KERNEL32.dll", {{"ExitProcess", 1}}}}, 0x1000, 0x400);
    return pe;
}

// Covers every directory entry a view beyond the headers reads, by index. Entries 6, 7, 8, 11 and
// 12 are not read by any view here.
const ViewCase kViews[] = {
    {"exports", 0, test::SampleExportImage, [](const Opened& o) { return ListExports(o.View(), o.sections).rows.RowCount() > 0; },
     [](const Opened& o) { return ListExports(o.View(), o.sections).status; }},
    {"imphash", 1, ImportImage, [](const Opened& o) { return ComputeImphash(o.file, o.sections).hasImports; },
     [](const Opened& o) { return ComputeImphash(o.file, o.sections).beyondCount ? std::string(kBeyondCountText) : ""; }},
    {"resources", 2, [](bool) { return test::SampleResourceImage(); },
     [](const Opened& o) { return ReadResourceTree(o.file, o.sections).leafCount > 0; },
     [](const Opened& o) { return ResourceStatus(ReadResourceTree(o.file, o.sections)); }},
    {"exceptions", 3, [](bool) { return test::ExceptionImage(0x8664, {{0x1000, 0x1010, 0x2000}}, std::string(8, '\1')); },
     [](const Opened& o) { return ListRuntimeFunctions(o.View(), o.sections).rows.RowCount() > 0; },
     [](const Opened& o) { return ListRuntimeFunctions(o.View(), o.sections).status; }},
    {"certificates", 4, CertificateImage, [](const Opened& o) { return ReadCertificateTable(o.file, o.sections).present; },
     [](const Opened& o) {
         // The last mitigation row is the signature row, and its evidence carries the beyond-count
         // note when entry 4 is not counted.
         const MitigationRows rows = ListMitigations(o.View(), o.sections);
         return rows.At(rows.RowCount() - 1).evidence;
     }},
    {"relocations", 5, RelocationImage,
     [](const Opened& o) { return ListRelocations(o.View(), o.sections).table->blocks.size() == 1; },
     [](const Opened& o) { return ListRelocations(o.View(), o.sections).status + ListMitigations(o.View(), o.sections).At(0).evidence; }},
    {"tls", 9, TlsImage, [](const Opened& o) { return TlsDirectoryViewer(o.View(), o.sections).present; },
     [](const Opened& o) { return TlsDirectoryViewer(o.View(), o.sections).status; }},
    {"load-config", 10, LoadConfigImage, [](const Opened& o) { return LoadConfigViewer(o.View(), o.sections).present; },
     [](const Opened& o) { return LoadConfigViewer(o.View(), o.sections).status; }},
    {"delay-imports", 13, [](bool is64) { return test::SampleDelayImage(is64); },
     [](const Opened& o) { return ListDelayDescriptors(o.View(), o.sections).rows.RowCount() == 2; },
     [](const Opened& o) { return ListDelayDescriptors(o.View(), o.sections).status; }},
    {"clr", 14, [](bool) { return test::ClrImage(""); }, [](const Opened& o) { return ReadClr(o.View(), o.sections).present; },
     [](const Opened& o) { return ReadClr(o.View(), o.sections).absence; }},
};

// For each view and count, the directory must be found exactly when its index is below the count.
// For example, load-config (10) is absent with a count of 10 and present with 13. When absent, the
// view's text must carry the beyond-count note.
TEST(LoaderDirectoryTest, EveryViewBeyondTheHeadersReadsOnlyTheCountedEntries) {
    for (const ViewCase& view : kViews) {
        for (bool is64 : {false, true}) {
            for (uint32_t count : {0u, 6u, 10u, 13u, 16u}) {
                SCOPED_TRACE(testing::Message() << view.name << " PE32+ " << is64 << " count " << count);
                PeBuilder pe = view.image(is64);
                SetCount(pe, count);
                const Opened o(pe);
                const bool counted = view.index < count;
                EXPECT_EQ(view.present(o), counted);
                // The text is printed on failure so the missing or extra note can be seen.
                EXPECT_EQ(Has(view.text(o), kBeyondCountText), !counted) << view.text(o);
            }
        }
    }
}

// The Linux kernel's EFI stub declares six entries and puts its section table where the other
// ten would stand.
TEST(LoaderDirectoryTest, TheSectionTableAfterSixEntriesIsNoDirectory) {
    // The stub image has four sections, and its section table lies where entries 6 to 15 would be.
    // Reading those bytes as entries would invent directories.
    const Opened o(bench::EfiStubImage());
    ASSERT_EQ(o.sections.GetSectionCount(), 4u);
    const std::string beyond = std::string("  ") + kBeyondCountText;

    const DelayDescriptorListing delay = ListDelayDescriptors(o.View(), o.sections);
    EXPECT_EQ(delay.rows.RowCount(), 0u);
    EXPECT_EQ(delay.status, "[延迟导入表]数目：0" + beyond);
    const LoadConfigPage config = LoadConfigViewer(o.View(), o.sections);
    EXPECT_FALSE(config.present);
    // notInFile stays false: the directory is absent because of the count, not because its address
    // falls outside the file.
    EXPECT_FALSE(config.notInFile);
    EXPECT_EQ(config.status, "[SafeSEH]数目：0  [CFG]数目：0" + beyond);
    EXPECT_EQ(TlsDirectoryViewer(o.View(), o.sections).status, "[TLS回调]数目：0" + beyond);
    EXPECT_EQ(ReadClr(o.View(), o.sections).absence, kNotDotNetAssembly + beyond);
    // The six entries it has are read as ever: no exports, one relocation block.
    EXPECT_EQ(ListExports(o.View(), o.sections).status, "[导出表]数目：0  [名称]数目：0");
    // Entry 5 is counted, so its one relocation block is read normally.
    EXPECT_EQ(ListRelocations(o.View(), o.sections).status, "[重定位块]数目：1  [重定位项]数目：1");

    // The authentihash skips the CheckSum and the certificate table's entry (entry 4, counted).
    const AuthenticodeLayout layout = GetAuthenticodeLayout(o.file);
    // For PE32+, the data directory starts at optional header offset 0x70, and entry 4 lies 4*8
    // bytes in. It is counted because 4 < 6, so the hash skips it.
    EXPECT_EQ(layout.securityEntryOffset, bench::EfiStubLayout::kOptionalHeader + 0x70 + 4 * 8);
    EXPECT_FALSE(layout.securityEntryBeyondCount);
}

// With a count of 4, the security entry is past the count. Its eight bytes are hashed like any
// other data, so changing them changes the digest.
TEST(LoaderDirectoryTest, AnEntryPastTheCountIsHashedAsData) {
    PeBuilder pe = test::LoaderImage(false);
    SetCount(pe, 4);
    const ImageFile four = pe.File();
    EXPECT_TRUE(GetAuthenticodeLayout(four).securityEntryBeyondCount);
    // The eight bytes where entry 4 would stand count in the digest; with five entries they do not.
    const auto digest = [](PeBuilder image) {
        // Takes the SHA-256 authentihash of the image, the only digest asked for.
        return ComputeAuthentihashes(image.File(), std::vector<DigestKind>{DigestKind::Sha256})[0];
    };
    PeBuilder other = pe;
    other.DataDirectory(4, 0x12345678, 0x9ABC);
    EXPECT_NE(digest(pe), digest(other));
    SetCount(pe, 5);
    SetCount(other, 5);
    pe.DataDirectory(4, 0, 0);
    other.DataDirectory(4, 0, 0);
    EXPECT_EQ(digest(pe), digest(other));
}

// Machine decides the layout of the header views; Magic that of the loader and the views beyond.
TEST(LoaderDirectoryTest, Arm64AndOtherSixtyFourBitMachinesTakeThe64BitLayout) {
    // Every machine in the first list is taken as 64-bit and every one in the second as 32-bit,
    // including machine 0.
    for (uint16_t machine : {0xAA64, 0xA641, 0xA64E, 0x5064, 0x6264, 0x8664, 0x0200, 0x0284})
        EXPECT_TRUE(IsMachine64(machine)) << std::hex << machine;
    for (uint16_t machine : {0x014C, 0x01C4, 0x5032, 0x6232, 0x0000}) EXPECT_FALSE(IsMachine64(machine)) << std::hex << machine;

    PeBuilder arm = RelocationImage(true);
    arm.Machine(0xAA64);
    const Opened o(arm);
    // Machine 0xAA64 and Magic both say 64-bit, so the relocations read in the 64-bit layout and
    // no disagreement is reported.
    EXPECT_EQ(GetImageBitness(o.file), 64);
    EXPECT_EQ(ListRelocations(o.View(), o.sections).status, "[重定位块]数目：1  [重定位项]数目：2");
    EXPECT_FALSE(ReadLoaderLayout(o.file).MachineDisagrees());
}

TEST(LoaderDirectoryTest, WhereMachineAndMagicDisagreeTheViewsReadMagicsLayoutAndSaySo) {
    // A PE32 image (Magic 010B) that claims IA64.
    PeBuilder pe32 = TlsImage(false);
    pe32.Machine(0x0200);
    test::AddRelocations(pe32, {{0x1000, {0x3010}}});
    const Opened o(pe32);
    // The bitness comes from Machine, but the TLS directory and the relocations below are read in
    // Magic's 32-bit layout. Each status carries the note naming both values.
    EXPECT_EQ(GetImageBitness(o.file), 64);
    const std::string note = "  (*Machine 0200 为 64 位，Magic 010B 为 PE32：按 Magic 读取)";
    const TlsPage tls = TlsDirectoryViewer(o.View(), o.sections);
    EXPECT_TRUE(tls.present);
    EXPECT_FALSE(tls.is64);
    EXPECT_EQ(tls.status, "[TLS回调]数目：0" + note);
    EXPECT_EQ(ListRelocations(o.View(), o.sections).status, "[重定位块]数目：1  [重定位项]数目：1" + note);

    // A PE32+ image (Magic 020B) that claims i386: the CLR entry (14) lies past the 32-bit header.
    PeBuilder pe64 = TlsImage(true);
    pe64.Machine(0x014C);
    // In the PE32+ layout, entry 14 lies past where a 32-bit header's directory would end. The CLR
    // view still finds it, because it reads by Magic.
    pe64.DataDirectory(14, 0x1800, 0x48);
    // The header's first dword, its own byte count, is set to match the directory size of 0x48.
    pe64.Set32(DataRaw(0x1800), 0x48);
    const Opened o64(pe64);
    const TlsPage tls64 = TlsDirectoryViewer(o64.View(), o64.sections);
    EXPECT_TRUE(tls64.is64);
    EXPECT_TRUE(Has(tls64.status, "(*Machine 014C 为 32 位，Magic 020B 为 PE32+：按 Magic 读取)"));
    const ClrListing clr = ReadClr(o64.View(), o64.sections);
    EXPECT_TRUE(clr.present);
    EXPECT_TRUE(Has(clr.text, "(*Machine 014C 为 32 位，Magic 020B 为 PE32+：按 Magic 读取)\r\n"));
}

// A TLS or export directory with a nonzero address is found even when its size is zero, and the
// status gets the zero-size note. An address of zero means no directory, whatever the size says.
TEST(LoaderDirectoryTest, TlsAndExportsAreFoundByTheirAddressWhateverTheirSize) {
    const std::string zero = std::string("  ") + kZeroSizeText;
    for (bool is64 : {false, true}) {
        PeBuilder tls = TlsImage(is64);
        tls.DataDirectory(9, 0x1000, 0);
        const Opened t(tls);
        const TlsPage page = TlsDirectoryViewer(t.View(), t.sections);
        EXPECT_TRUE(page.present);
        EXPECT_EQ(page.status, "[TLS回调]数目：0" + zero);
        // No address: no directory, whatever the Size.
        tls.DataDirectory(9, 0, 0x18);
        const Opened none(tls);
        EXPECT_EQ(TlsDirectoryViewer(none.View(), none.sections).status, "[TLS回调]数目：0  (*不存在TLS表)");

        PeBuilder exports = test::SampleExportImage(is64);
        const Opened sized(exports);
        // The listing with a size is kept as the baseline, so the unsized one can be compared row
        // for row.
        const ExportListing withSize = ListExports(sized.View(), sized.sections);
        exports.DataDirectory(0, 0x2000, 0);
        const Opened unsized(exports);
        const ExportListing listing = ListExports(unsized.View(), unsized.sections);
        EXPECT_EQ(listing.rows.RowCount(), withSize.rows.RowCount());
        EXPECT_EQ(listing.status, withSize.status + zero);
        // Without a Size no entry points inside the directory: none is a forwarder.
        for (size_t r = 0; r < listing.rows.RowCount(); ++r) EXPECT_FALSE(listing.rows.IsForwarded(r));
    }
}

}  // namespace
}  // namespace vantle

/*
 * Builds the security features report, one row per feature with a state and an evidence text.
 * ListMitigations reads DllCharacteristics, the file header's Characteristics and machine, the
 * base relocation and debug directories, the load configuration summary and the Authenticode
 * signatures. It judges each feature from these and collects the rows into a MitigationRows, which
 * serves them as the three columns of kColumns. MitigationName and MitigationKey give each feature
 * its displayed name and its plain ASCII key.
 */
#include "core/loader/Mitigations.h"

#include <algorithm>
#include <vector>

#include "core/editors/DebugDirectoryEditor.h"
#include "core/image/AddressTranslator.h"
#include "core/image/ImageReader.h"
#include "core/image/OptionalHeader.h"
#include "core/image/TextFormat.h"
#include "core/loader/LoadConfig.h"
#include "core/loader/LoaderFields.h"
#include "core/loader/LoaderImage.h"
#include "core/report/HeaderFields.h"
#include "core/signature/Authenticode.h"
#include "core/signature/SignatureRows.h"

namespace vantle {

namespace {

// Feature name, state and evidence, with their column widths; AppendCell fills them in this order.
constexpr ColumnSpec kColumns[] = {
    {"安全特性", 150},
    {"状态", 60},
    {"依据", 420},
};

// DllCharacteristics bits.
constexpr uint16_t kHighEntropyVa = 0x0020;
constexpr uint16_t kDynamicBase = 0x0040;
constexpr uint16_t kForceIntegrity = 0x0080;
constexpr uint16_t kNxCompat = 0x0100;
constexpr uint16_t kNoIsolation = 0x0200;
constexpr uint16_t kNoSeh = 0x0400;
constexpr uint16_t kAppContainer = 0x1000;
constexpr uint16_t kGuardCf = 0x4000;
// File header Characteristics: the image cannot be moved.
constexpr uint16_t kRelocsStripped = 0x0001;
constexpr uint16_t kMachineI386 = 0x014C;
// The debug entry of the extended DLL characteristics, and its shadow stack bit.
constexpr uint32_t kDebugTypeExDllCharacteristics = 20;
constexpr uint32_t kExCetCompat = 0x0001;

// " " and kBeyondCountText for a directory whose entry lies beyond NumberOfRvaAndSizes: the
// evidence of a feature that the directory's absence decides says why it is absent.
std::string BeyondCountNote(bool beyondCount) { return beyondCount ? std::string(" ") + kBeyondCountText : std::string(); }

// The extended DLL characteristics from their debug entry, nullopt without one.
std::optional<uint32_t> ExDllCharacteristics(const DirectorySpan& directory, const ImageFile& file) {
    if (!directory.Present()) return std::nullopt;
    // A directory Size that is not a whole number of entries drops the partial entry at the end,
    // and the count is capped at kMaxDebugEntries however large Size claims to be.
    const uint32_t count = std::min(directory.size / kDebugDirectoryEntrySize, kMaxDebugEntries);
    std::vector<uint8_t> entries(size_t{count} * kDebugDirectoryEntrySize);
    // Only entries the file fully holds are scanned: a read cut short by the end of the file
    // lowers `held`.
    const size_t held = file.ReadAt(directory.offset, entries.data(), entries.size()) / kDebugDirectoryEntrySize;
    for (size_t i = 0; i < held; ++i) {
        const uint8_t* e = &entries[i * kDebugDirectoryEntrySize];
        // The entry is scanned as IMAGE_DEBUG_DIRECTORY: Type at 0x0C, SizeOfData at 0x10,
        // PointerToRawData at 0x18. Entries of other types, or with fewer than 4 bytes of data,
        // are skipped.
        if (LittleEndian(e + 0x0C, 4) != kDebugTypeExDllCharacteristics) continue;
        if (LittleEndian(e + 0x10, 4) < 4) continue;
        uint8_t data[4] = {};
        // PointerToRawData is a file offset, so the data is read directly from the file with no
        // RVA translation. If this read falls short, the search moves on to later entries.
        if (file.ReadAt(LittleEndian(e + 0x18, 4), data, 4) < 4) continue;
        return static_cast<uint32_t>(LittleEndian(data, 4));
    }
    return std::nullopt;
}

const char* YesNo(bool yes) { return yes ? kYes : kNo; }

// Signed: at least one Authenticode signature could be read, and every one that could holds the
// file's digest as it is now. The evidence names each signature's digest check and trust verdict.
MitigationRows::Row SignedRow(const ImageFile& file, const SectionList& sections) {
    const SignatureListing listing = ReadSignatures(file, sections);
    if (listing.signatures.empty()) {
        std::string evidence = listing.table.present ? "证书表中无 Authenticode 签名"
                                                     : "未签名" + BeyondCountNote(listing.table.beyondCount);
        for (const std::string& problem : listing.table.problems) evidence += "; " + problem;
        return {Mitigation::Signed, kNo, evidence};
    }
    // `decoded` keeps a file whose signatures all failed to decode from counting as signed. For
    // example, one undecodable signature next to one whose digest matches still gives Yes.
    bool decoded = false;
    bool allMatch = true;
    std::string evidence;
    for (size_t i = 0; i < listing.signatures.size(); ++i) {
        const SignatureReport& s = listing.signatures[i];
        if (i > 0) evidence += "; ";
        if (!s.decoded) {
            evidence += SignatureLabel(i) + ": " + s.problem;
            continue;
        }
        decoded = true;
        // A decoded signature whose digest does not match makes the whole row No, even when the
        // others match.
        allMatch = allMatch && s.digestMatches;
        evidence += SignatureLabel(i) + " (" + s.digestAlgorithm + ") " + DigestVerdict(s) + ", " + s.verdict;
    }
    return {Mitigation::Signed, YesNo(decoded && allMatch), evidence};
}

}  // namespace

const char* MitigationName(Mitigation feature) {
    switch (feature) {
        case Mitigation::Aslr: return "ASLR";
        case Mitigation::HighEntropyAslr: return "高熵 ASLR";
        case Mitigation::Dep: return "DEP/NX";
        case Mitigation::Cfg: return "CFG";
        case Mitigation::CetShadowStack: return "CET 影子栈兼容";
        case Mitigation::SafeSeh: return "SafeSEH";
        case Mitigation::Gs: return "/GS";
        case Mitigation::ForceIntegrity: return "强制完整性检查";
        case Mitigation::AppContainer: return "AppContainer";
        case Mitigation::NoIsolation: return "禁用隔离";
        case Mitigation::Signed: return "数字签名";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

const char* MitigationKey(Mitigation feature) {
    switch (feature) {
        case Mitigation::Aslr: return "aslr";
        case Mitigation::HighEntropyAslr: return "high_entropy_aslr";
        case Mitigation::Dep: return "dep";
        case Mitigation::Cfg: return "cfg";
        case Mitigation::CetShadowStack: return "cet_shadow_stack";
        case Mitigation::SafeSeh: return "safeseh";
        case Mitigation::Gs: return "gs";
        case Mitigation::ForceIntegrity: return "force_integrity";
        case Mitigation::AppContainer: return "appcontainer";
        case Mitigation::NoIsolation: return "no_isolation";
        case Mitigation::Signed: return "signed";
    }
    return "";
}

std::span<const ColumnSpec> MitigationRows::Columns() const { return kColumns; }

// The state column holds text such as kYes, kNo or kNotApplicable, not a bool; a column past the
// third leaves `out` unchanged.
void MitigationRows::AppendCell(std::string& out, size_t row, size_t column) const {
    const Row& r = rows_[row];
    switch (column) {
        case 0: out += r.name; break;
        case 1: out += r.state; break;
        case 2: out += r.evidence; break;
        default: break;
    }
}

MitigationRows ListMitigations(const ViewerFile& source, const SectionList& sections) {
    const ImageFile* file = source.Image();
    // No image, or a file that is not PE, gives an empty list, so the status reports 0 features.
    if (file == nullptr || !IsPeFile(*file)) return {};
    const AddressTranslator translator(sections, *file);
    const LoaderLayout layout = ReadLoaderLayout(*file);
    const bool is64 = layout.is64;
    // DllCharacteristics lies at the same place in both layouts.
    const uint16_t dll = ReadOptionalHeader32(*file).DllCharacteristics();
    const uint16_t machine = layout.machine;
    // The file header's Characteristics lies 0x16 bytes past the NT headers: 4 bytes of signature
    // plus offset 0x12 within IMAGE_FILE_HEADER.
    const uint16_t characteristics = file->Read16(uint64_t{GetNtHeadersOffset(*file)} + 0x16);
    const DirectorySpan relocations = LocateDirectory(*file, translator, kBaseRelocDirectory);
    const LoadConfigSummary config = ReadLoadConfigSummary(*file, translator);
    const DirectorySpan debug = LocateDirectory(*file, translator, kDebugDirectory);
    const std::optional<uint32_t> ex = ExDllCharacteristics(debug, *file);
    // Builds each DllCharacteristics evidence line, for example "DllCharacteristics NX_COMPAT
    // 已设置".
    auto flag = [&](uint16_t bit, const char* name) {
        return Format("DllCharacteristics %s %s", name, (dll & bit) ? "已设置" : "未设置");
    };

    std::vector<MitigationRows::Row> rows;
    // ASLR: the flag asks for it; the loader can honour it only with relocations to apply.
    const bool dynamicBase = (dll & kDynamicBase) != 0;
    const bool stripped = (characteristics & kRelocsStripped) != 0;
    // A relocation directory does not count when IMAGE_FILE_RELOCS_STRIPPED is set, since the flag
    // says the image cannot be moved.
    const bool hasRelocations = relocations.Present() && !stripped;
    std::string aslr = flag(kDynamicBase, "DYNAMIC_BASE");
    if (stripped) aslr += "; IMAGE_FILE_RELOCS_STRIPPED 已设置";
    // The beyond-count note is added only on the "no relocations" branch, where the directory's
    // absence is what decides the result.
    aslr += hasRelocations ? "; 有重定位表" : "; 无重定位表" + BeyondCountNote(relocations.beyondCount);
    rows.push_back({Mitigation::Aslr, YesNo(dynamicBase && hasRelocations), aslr});

    if (is64) {
        // High-entropy ASLR is reported Yes only when plain ASLR would also be Yes:
        // HIGH_ENTROPY_VA together with DYNAMIC_BASE and usable relocations.
        rows.push_back({Mitigation::HighEntropyAslr, YesNo((dll & kHighEntropyVa) && dynamicBase && hasRelocations),
                        flag(kHighEntropyVa, "HIGH_ENTROPY_VA")});
    } else {
        rows.push_back({Mitigation::HighEntropyAslr, kNotApplicable, "仅用于 PE32+ 映像"});
    }

    rows.push_back({Mitigation::Dep, YesNo(dll & kNxCompat), flag(kNxCompat, "NX_COMPAT")});

    std::string cfg = flag(kGuardCf, "GUARD_CF");
    if (config.guardFlagsCovered)
        cfg += Format("; GuardFlags %08X%s", config.guardFlags,
                      (config.guardFlags & kGuardCfInstrumented) ? " (CF_INSTRUMENTED)" : "");
    else
        cfg += "; 加载配置无 GuardFlags" + BeyondCountNote(config.beyondCount);
    // CFG needs both the GUARD_CF flag and CF_INSTRUMENTED in GuardFlags. For example,
    // DllCharacteristics 0x4140 with GuardFlags 0x00010500 gives Yes, while GUARD_CF without the
    // bit gives No.
    rows.push_back({Mitigation::Cfg, YesNo((dll & kGuardCf) && (config.guardFlags & kGuardCfInstrumented)), cfg});

    if (ex) {
        rows.push_back({Mitigation::CetShadowStack, YesNo(*ex & kExCetCompat),
                        Format("扩展DLL特征(调试项类型 20) %08X: CET_COMPAT %s", *ex,
                               (*ex & kExCetCompat) ? "已设置" : "未设置")});
    } else {
        rows.push_back({Mitigation::CetShadowStack, kNo, "无扩展DLL特征调试项(类型 20)" + BeyondCountNote(debug.beyondCount)});
    }

    // The checks run in order: non-x86 images are not applicable, NO_SEH counts as Yes because the
    // image uses no handlers, and otherwise a nonzero SEHandlerTable and SEHandlerCount are both
    // required.
    if (machine != kMachineI386) {
        rows.push_back({Mitigation::SafeSeh, kNotApplicable, "仅用于 32 位 x86 映像"});
    } else if (dll & kNoSeh) {
        rows.push_back({Mitigation::SafeSeh, kYes, "DllCharacteristics NO_SEH 已设置 (不使用SEH)"});
    } else if (config.seHandlerTable != 0 && config.seHandlerCount != 0) {
        rows.push_back({Mitigation::SafeSeh, kYes,
                        Format("SEHandlerTable %08llX, SEHandlerCount %llu",
                               static_cast<unsigned long long>(config.seHandlerTable),
                               static_cast<unsigned long long>(config.seHandlerCount))});
    } else {
        rows.push_back({Mitigation::SafeSeh, kNo,
                        config.present ? "加载配置无 SEHandlerTable" : "无加载配置" + BeyondCountNote(config.beyondCount)});
    }

    // /GS is judged only by a nonzero SecurityCookie. It is shown with 8 or 4 hex digits depending
    // on the layout.
    if (config.securityCookie != 0)
        rows.push_back({Mitigation::Gs, kYes, Format("SecurityCookie %s", FieldText(is64 ? 8 : 4, config.securityCookie).c_str())});
    else
        rows.push_back({Mitigation::Gs, kNo, config.present ? "SecurityCookie 为 0" : "无加载配置" + BeyondCountNote(config.beyondCount)});

    rows.push_back({Mitigation::ForceIntegrity, YesNo(dll & kForceIntegrity), flag(kForceIntegrity, "FORCE_INTEGRITY")});
    rows.push_back({Mitigation::AppContainer, YesNo(dll & kAppContainer), flag(kAppContainer, "APPCONTAINER")});
    rows.push_back({Mitigation::NoIsolation, YesNo(dll & kNoIsolation), flag(kNoIsolation, "NO_ISOLATION")});
    // The signature row always comes last and does its own reading of the certificate table.
    rows.push_back(SignedRow(*file, sections));
    return MitigationRows(std::move(rows));
}

// The count includes rows marked not applicable.
std::string MitigationsStatus(const MitigationRows& rows) { return Format("[安全特性]数目：%zu", rows.RowCount()); }

}  // namespace vantle

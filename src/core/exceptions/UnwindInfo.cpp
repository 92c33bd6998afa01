/*
 * Builds the text lines that describe one function table entry's unwind data: the entry's own
 * cells, then the x64 UNWIND_INFO chain or the ARM/ARM64 packed word or .xdata record. Each record
 * is first placed by the translator. ReadRecord then copies no more bytes than the record's
 * section (or the header area) and the file hold, capped at the most the record format can need.
 * Every decoder checks its field offsets against that buffer and, where it runs short, calls
 * AppendCut to say whether the file or the section ended first. UnwindInfoText picks the decoder
 * from the row's layout and the image's machine, and X64UnwindText loops over chained records with
 * a record of RVAs already shown.
 */
#include "core/exceptions/UnwindInfo.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/image/LittleEndian.h"
#include "core/image/TextFormat.h"

namespace vantle {

namespace {

// Indexed only by 4-bit fields (a code's info nibble or the header's frame register), so any index
// 0..15 stays inside the table.
constexpr const char* kRegisters[16] = {"RAX", "RCX", "RDX", "RBX", "RSP", "RBP", "RSI", "RDI",
                                        "R8",  "R9",  "R10", "R11", "R12", "R13", "R14", "R15"};

// Bits of the record's 5-bit flags field, which is the first byte shifted right by three.
constexpr uint8_t kEHandler = 0x01;
constexpr uint8_t kUHandler = 0x02;
constexpr uint8_t kChainInfo = 0x04;

// The most bytes an x64 record can have: the header, 255 codes padded to 256, and a chained entry.
constexpr size_t kMaxX64Record = 4 + 2 * 256 + 12;

// The bytes of a record at an RVA, as many as its section (or the headers) and the file hold,
// up to `wanted`; with what stops it.
struct RecordBytes {
    // The bytes copied; fewer than wanted when the section, header area or file ends first, and
    // empty when the RVA could not be placed.
    std::vector<uint8_t> bytes;
    // kOutOfImage when the translator found no file offset for the RVA; the other fields then keep
    // their defaults.
    uint32_t offset = kOutOfImage;
    // True only when the RVA landed in a section; false means the header area, which AppendCut
    // then names instead of the section.
    bool inSection = false;
    // Set only once the record is placed; AppendCut compares against it to tell a cut by the file
    // from a cut by the section.
    uint64_t fileSize = 0;
};

RecordBytes ReadRecord(const ImageFile& file, const AddressTranslator& translator, uint32_t rva, size_t wanted) {
    RecordBytes record;
    const AddressTranslator::Placement place = translator.Place(rva);
    record.offset = place.offset;
    if (place.offset == kOutOfImage) return record;
    record.inSection = place.section != AddressTranslator::kNoSection;
    // Taking the larger of rawEnd and offset keeps end - offset from wrapping when the placement's
    // raw end lies below the offset. Example: offset 0x400, rawEnd 0x410, wanted 528 gives 16
    // bytes.
    const uint64_t end = std::max<uint64_t>(place.rawEnd, place.offset);
    const size_t held = static_cast<size_t>(std::min<uint64_t>(end - place.offset, wanted));
    record.bytes = file.ReadZeroFilled(place.offset, held);
    record.fileSize = file.Size();
    return record;
}

// The line that says where a record of `needed` bytes stops short: past the end of the file,
// or only of its section (or of the headers).
void AppendCut(std::string& out, const RecordBytes& record, size_t needed, const char* what) {
    // The sum is 64-bit so an offset near 4 GiB cannot wrap. Example: offset 0x1FF0, needed 0x20,
    // file size 0x2000 gives 0x2010 > 0x2000, so the file is named; otherwise the section or the
    // headers.
    const bool pastFile = uint64_t{record.offset} + needed > record.fileSize;
    AppendFormat(out, "(*%s超出%s)\r\n", what, pastFile ? "文件" : (record.inSection ? "所在区段" : "文件头"));
}


// Slots an x64 unwind code takes, operands included.
unsigned X64Slots(uint8_t op, uint8_t info, uint8_t version) {
    // Op 1 takes one extra slot for a scaled 16-bit size when info is 0, else two for a 32-bit
    // size. Op 6 is a one-slot epilog code from version 2 on, otherwise a save with a 16-bit
    // operand. Unknown ops count as one slot so the loop still advances.
    switch (op) {
        case 1: return info == 0 ? 2 : 3;
        case 4:
        case 8: return 2;
        case 5:
        case 9: return 3;
        case 6: return version >= 2 ? 1 : 2;
        case 7: return 3;
        default: return 1;
    }
}

// The unwind codes of an x64 record, one line each: "  0xNN: UWOP_NAME operands".
void AppendX64Codes(std::string& out, const uint8_t* codes, unsigned count, uint8_t version, uint8_t frameRegister,
                    uint8_t frameOffset) {
    // Only the first version-2 epilog code gives size and at-end; every later one is read as an
    // offset.
    bool firstEpilog = true;
    for (unsigned i = 0; i < count;) {
        const uint8_t at = codes[2 * i];
        const uint8_t op = codes[2 * i + 1] & 0x0F;
        const uint8_t info = codes[2 * i + 1] >> 4;
        const unsigned slots = X64Slots(op, info, version);
        // The slot count here never exceeds what the buffer holds, so stopping when operands would
        // pass it keeps every operand read within the bytes copied.
        if (i + slots > count) {
            AppendFormat(out, "  0x%02X: (*操作码 %u 缺少操作数)\r\n", at, op);
            return;
        }
        // The first operand slot; read only by ops whose slot count includes operands, which the
        // check above has already confirmed are present.
        const uint8_t* next = &codes[2 * (i + 1)];
        AppendFormat(out, "  0x%02X: ", at);
        switch (op) {
            case 0: AppendFormat(out, "UWOP_PUSH_NONVOL reg=%s", kRegisters[info]); break;
            case 1:
                // With info 0 the 16-bit slot is scaled by 8 (slot 0x0010 gives 128); otherwise
                // the two slots hold the size unscaled.
                AppendFormat(out, "UWOP_ALLOC_LARGE size=%u", info == 0 ? Le16(next) * 8u : Le32(next));
                break;
            // The 4-bit info encodes sizes 8 to 128 in steps of 8: info 3 gives 32.
            case 2: AppendFormat(out, "UWOP_ALLOC_SMALL size=%u", info * 8u + 8u); break;
            case 3:
                // This code has no operands of its own; register and offset come from the record
                // header, the offset scaled by 16.
                AppendFormat(out, "UWOP_SET_FPREG reg=%s, offset=0x%X", kRegisters[frameRegister], frameOffset * 16u);
                break;
            case 4: AppendFormat(out, "UWOP_SAVE_NONVOL reg=%s, offset=0x%X", kRegisters[info], Le16(next) * 8u); break;
            case 5: AppendFormat(out, "UWOP_SAVE_NONVOL_FAR reg=%s, offset=0x%X", kRegisters[info], Le32(next)); break;
            case 6:
                if (version >= 2) {
                    // The first epilog code gives the epilog's size and whether it ends the
                    // function; the others the distance of an epilog from the function's end.
                    if (firstEpilog) AppendFormat(out, "UWOP_EPILOG size=0x%X, atend=%s", at, (info & 1) ? "yes" : "no");
                    else AppendFormat(out, "UWOP_EPILOG offset=0x%X", at | (info & 0x0F) << 8);
                    firstEpilog = false;
                } else {
                    AppendFormat(out, "UWOP_SAVE_XMM reg=XMM%u, offset=0x%X", info, Le16(next) * 8u);
                }
                break;
            case 7: AppendFormat(out, "UWOP_SAVE_XMM_FAR reg=XMM%u, offset=0x%X", info, Le32(next)); break;
            case 8: AppendFormat(out, "UWOP_SAVE_XMM128 reg=XMM%u, offset=0x%X", info, Le16(next) * 16u); break;
            case 9: AppendFormat(out, "UWOP_SAVE_XMM128_FAR reg=XMM%u, offset=0x%X", info, Le32(next)); break;
            case 10: AppendFormat(out, "UWOP_PUSH_MACHFRAME errcode=%s", info ? "yes" : "no"); break;
            default: AppendFormat(out, "(*未知操作码 %u，操作信息 %u)", op, info); break;
        }
        out += "\r\n";
        // Skipping by slots steps over the operand slots just consumed.
        i += slots;
    }
}

// Names each known bit and appends any other bits in hex. Example: 0x05 prints "Flags：05 (EHANDLER
// CHAININFO)", and 0x09 prints "(EHANDLER 08)".
void AppendFlags(std::string& out, uint8_t flags) {
    AppendFormat(out, "Flags：%02X", flags);
    if (flags == 0) {
        out += "\r\n";
        return;
    }
    out += " (";
    const char* sep = "";
    constexpr std::pair<uint8_t, const char*> kNames[] = {{kEHandler, "EHANDLER"}, {kUHandler, "UHANDLER"}, {kChainInfo, "CHAININFO"}};
    for (const auto& [bit, name] : kNames) {
        if (flags & bit) {
            out += sep;
            out += name;
            sep = " ";
        }
    }
    if (const unsigned rest = flags & ~unsigned{kEHandler | kUHandler | kChainInfo}) AppendFormat(out, "%s%02X", sep, rest);
    out += ")\r\n";
}

// One x64 record; returns the chained entry's unwind RVA in `chained` when the record has one.
bool AppendX64Record(std::string& out, const ImageFile& file, const AddressTranslator& translator, uint32_t rva,
                     uint32_t& chained) {
    // Asks for the largest possible record; ReadRecord trims it to what the section and file hold.
    const RecordBytes record = ReadRecord(file, translator, rva, kMaxX64Record);
    if (record.offset == kOutOfImage) {
        AppendFormat(out, "UnwindInfoAddress：%08X  (*地址无法转换)\r\n", rva);
        return false;
    }
    AppendFormat(out, "UnwindInfoAddress：%08X  [地址(RAW):0x%08X]\r\n", rva, record.offset);
    if (!record.inSection) out += "(*展开信息不在任何区段内)\r\n";
    const std::vector<uint8_t>& b = record.bytes;
    // Fewer than the 4 header bytes leaves nothing to decode, so only the cut is reported.
    if (b.size() < 4) {
        AppendCut(out, record, 4, "展开信息");
        return false;
    }
    // Header layout: version in bits 0-2 and flags in bits 3-7 of byte 0, prolog size in byte 1,
    // code count in byte 2, frame register and scaled offset in the nibbles of byte 3.
    const uint8_t version = b[0] & 7;
    const uint8_t flags = b[0] >> 3;
    const uint8_t count = b[2];
    const uint8_t frameRegister = b[3] & 0x0F;
    const uint8_t frameOffset = b[3] >> 4;
    AppendFormat(out, "Version：%u%s\r\n", version, version == 1 || version == 2 ? "" : "  (*未知的版本)");
    AppendFlags(out, flags);
    AppendFormat(out, "SizeOfProlog：%u\r\n", b[1]);
    AppendFormat(out, "CountOfCodes：%u\r\n", count);
    // Register 0 in this field means no frame register, so both fields print as "-".
    if (frameRegister == 0) out += "FrameRegister：-\r\nFrameOffset：-\r\n";
    else AppendFormat(out, "FrameRegister：%s\r\nFrameOffset：%u (0x%X)\r\n", kRegisters[frameRegister], frameOffset, frameOffset * 16u);

    // Only the codes the record holds are decoded.
    const unsigned held = static_cast<unsigned>(std::min<size_t>(count, (b.size() - 4) / 2));
    out += "UnwindCodes：\r\n";
    AppendX64Codes(out, &b[4], held, version, frameRegister, frameOffset);
    // With codes missing, the handler or chained entry after them cannot be located, so decoding
    // stops after the cut line.
    if (held < count) {
        AppendFormat(out, "(*CountOfCodes 超出数据：%u 项中只有 %u 项可读)\r\n", count, held);
        AppendCut(out, record, 4 + 2 * size_t{count}, "展开代码");
        return false;
    }
    // Codes are padded to an even count before the tail: count 3 or 4 both give offset 12.
    const size_t tail = 4 + 2 * ((count + 1u) & ~1u);
    // The chain flag is checked first and returns at once, so a record with both chain and handler
    // flags shows only its chained entry, read as begin, end and unwind address.
    if (flags & kChainInfo) {
        if (b.size() < tail + 12) {
            AppendCut(out, record, tail + 12, "链接的函数项");
            return false;
        }
        const uint32_t begin = Le32(&b[tail]);
        const uint32_t end = Le32(&b[tail + 4]);
        chained = Le32(&b[tail + 8]);
        AppendFormat(out, "ChainedFunction：BeginAddress %08X  EndAddress %08X  UnwindInfoAddress %08X\r\n", begin, end, chained);
        return true;
    }
    // A handler RVA follows the codes only when EHANDLER or UHANDLER is set.
    if (flags & (kEHandler | kUHandler)) {
        if (b.size() < tail + 4) {
            AppendCut(out, record, tail + 4, "异常处理程序地址");
            return false;
        }
        AppendFormat(out, "ExceptionHandler：%08X\r\n", Le32(&b[tail]));
    }
    return false;
}

// ARM64 unwind codes by name, one line each with their bytes.
void AppendArm64Codes(std::string& out, const uint8_t* codes, size_t size) {
    // Lengths by first byte: 0xC0-0xDF and 0xE2 take 2, 0xE0 takes 4, 0xE7 takes 3, and 0xF8-0xFB
    // take 2 to 5; all others take 1.
    for (size_t i = 0; i < size;) {
        const uint8_t c = codes[i];
        size_t length = 1;
        if (c >= 0xC0 && c <= 0xDF) length = 2;
        else if (c == 0xE0) length = 4;
        else if (c == 0xE2) length = 2;
        else if (c == 0xE7) length = 3;
        else if (c >= 0xF8 && c <= 0xFB) length = static_cast<size_t>(c - 0xF8 + 2);
        out += "  ";
        // A code whose bytes run past the buffer is shown by its first byte only and ends the
        // listing.
        if (i + length > size) {
            AppendFormat(out, "%02X (*缺少操作数)\r\n", c);
            return;
        }
        for (size_t k = 0; k < 4; ++k) {
            if (k < length) AppendFormat(out, "%02X ", codes[i + k]);
            else out += "   ";
        }
        // b1 is 0 for one-byte codes; x2 joins both bytes so two-byte forms take their fields from
        // it. Example: C8 41 gives x2 0xC841, register 19+1 and offset 1*8, "save_regp x20,
        // [sp+#8]".
        const uint32_t b1 = length > 1 ? codes[i + 1] : 0;
        const uint32_t x2 = (uint32_t{c} << 8 | b1);
        // Example: 0x05 gives alloc_s #80.
        if (c < 0x20) AppendFormat(out, "alloc_s #%u", (c & 0x1Fu) * 16u);
        else if (c < 0x40) AppendFormat(out, "save_r19r20_x [sp-#%u]!", (c & 0x1Fu) * 8u);
        else if (c < 0x80) AppendFormat(out, "save_fplr [sp+#%u]", (c & 0x3Fu) * 8u);
        else if (c < 0xC0) AppendFormat(out, "save_fplr_x [sp-#%u]!", ((c & 0x3Fu) + 1u) * 8u);
        else if (c < 0xC8) AppendFormat(out, "alloc_m #%u", (x2 & 0x7FFu) * 16u);
        else if (c < 0xCC) AppendFormat(out, "save_regp x%u, [sp+#%u]", 19u + ((x2 >> 6) & 0xFu), (x2 & 0x3Fu) * 8u);
        else if (c < 0xD0) AppendFormat(out, "save_regp_x x%u, [sp-#%u]!", 19u + ((x2 >> 6) & 0xFu), ((x2 & 0x3Fu) + 1u) * 8u);
        else if (c < 0xD4) AppendFormat(out, "save_reg x%u, [sp+#%u]", 19u + ((x2 >> 6) & 0xFu), (x2 & 0x3Fu) * 8u);
        else if (c < 0xD6) AppendFormat(out, "save_reg_x x%u, [sp-#%u]!", 19u + ((x2 >> 5) & 0xFu), ((x2 & 0x1Fu) + 1u) * 8u);
        else if (c < 0xD8) AppendFormat(out, "save_lrpair x%u, [sp+#%u]", 19u + 2u * ((x2 >> 6) & 0x7u), (x2 & 0x3Fu) * 8u);
        else if (c < 0xDA) AppendFormat(out, "save_fregp d%u, [sp+#%u]", 8u + ((x2 >> 6) & 0x7u), (x2 & 0x3Fu) * 8u);
        else if (c < 0xDC) AppendFormat(out, "save_fregp_x d%u, [sp-#%u]!", 8u + ((x2 >> 6) & 0x7u), ((x2 & 0x3Fu) + 1u) * 8u);
        else if (c < 0xDE) AppendFormat(out, "save_freg d%u, [sp+#%u]", 8u + ((x2 >> 6) & 0x7u), (x2 & 0x3Fu) * 8u);
        else if (c == 0xDE) AppendFormat(out, "save_freg_x d%u, [sp-#%u]!", 8u + ((x2 >> 5) & 0x7u), ((x2 & 0x1Fu) + 1u) * 8u);
        else if (c == 0xDF) AppendFormat(out, "alloc_z #%u", b1);
        else if (c == 0xE0) AppendFormat(out, "alloc_l #%u", (uint32_t{codes[i + 1]} << 16 | uint32_t{codes[i + 2]} << 8 | codes[i + 3]) * 16u);
        else if (c == 0xE1) out += "set_fp";
        else if (c == 0xE2) AppendFormat(out, "add_fp #%u", b1 * 8u);
        else if (c == 0xE3) out += "nop";
        else if (c == 0xE4) out += "end";
        else if (c == 0xE5) out += "end_c";
        else if (c == 0xE6) out += "save_next";
        else if (c == 0xE7) out += "save_any_reg";
        else if (c == 0xE8) out += "MSFT_OP_TRAP_FRAME";
        else if (c == 0xE9) out += "MSFT_OP_MACHINE_FRAME";
        else if (c == 0xEA) out += "MSFT_OP_CONTEXT";
        else if (c == 0xEB) out += "MSFT_OP_EC_CONTEXT";
        else if (c == 0xEC) out += "MSFT_OP_CLEAR_UNWOUND_TO_CALL";
        else if (c == 0xFC) out += "pac_sign_lr";
        else out += "(*保留的操作码)";
        out += "\r\n";
        // Advancing by the code's full length keeps operand bytes from being read as opcodes.
        i += length;
    }
}

// Fields of the packed word by position. FunctionLength counts 4-byte units on ARM64 and 2-byte
// units on ARM: a length field of 0x100 shows 0x400 bytes on ARM64 and 0x200 on ARM.
void AppendArmPacked(std::string& out, uint32_t w, bool arm64) {
    if (arm64) {
        AppendFormat(out, "FunctionLength：%u (0x%X 字节)\r\n", (w >> 2) & 0x7FF, ((w >> 2) & 0x7FF) * 4);
        AppendFormat(out, "RegF：%u\r\nRegI：%u\r\nH：%u\r\nCR：%u\r\n", (w >> 13) & 7, (w >> 16) & 0xF, (w >> 20) & 1,
                     (w >> 21) & 3);
        AppendFormat(out, "FrameSize：%u (0x%X 字节)\r\n", (w >> 23) & 0x1FF, ((w >> 23) & 0x1FF) * 16);
    } else {
        AppendFormat(out, "FunctionLength：%u (0x%X 字节)\r\n", (w >> 2) & 0x7FF, ((w >> 2) & 0x7FF) * 2);
        AppendFormat(out, "Ret：%u\r\nH：%u\r\nReg：%u\r\nR：%u\r\nL：%u\r\nC：%u\r\n", (w >> 13) & 3, (w >> 15) & 1,
                     (w >> 16) & 7, (w >> 19) & 1, (w >> 20) & 1, (w >> 21) & 1);
        AppendFormat(out, "StackAdjust：%u (0x%X 字节)\r\n", (w >> 22) & 0x3FF, ((w >> 22) & 0x3FF) * 4);
    }
}

// An ARM .xdata record: header word(s), epilog scopes, codes, handler.
void AppendArmRecord(std::string& out, const ImageFile& file, const AddressTranslator& translator, uint32_t rva, bool arm64) {
    // Header (two words at most), 31 or 65535 epilog scopes, 31 or 255 code words, the handler.
    constexpr size_t kMaxArmRecord = 8 + 4 * 65535 + 4 * 255 + 4;
    // The cap is the largest record the header's count fields can describe; ReadRecord trims it
    // further.
    const RecordBytes record = ReadRecord(file, translator, rva, kMaxArmRecord);
    if (record.offset == kOutOfImage) {
        AppendFormat(out, "展开记录：%08X  (*地址无法转换)\r\n", rva);
        return;
    }
    AppendFormat(out, "展开记录：%08X  [地址(RAW):0x%08X]\r\n", rva, record.offset);
    if (!record.inSection) out += "(*展开记录不在任何区段内)\r\n";
    const std::vector<uint8_t>& b = record.bytes;
    if (b.size() < 4) {
        AppendCut(out, record, 4, "展开记录");
        return;
    }
    // The first word holds the function length in bits 0-17, version in bits 18-19, X and E in
    // bits 20 and 21, then the epilog and code-word counts.
    const uint32_t w = Le32(&b[0]);
    // Lengths and offsets are scaled by the instruction unit: 4 bytes on ARM64, 2 on ARM.
    const uint32_t unit = arm64 ? 4 : 2;
    AppendFormat(out, "FunctionLength：%u (0x%X 字节)\r\n", w & 0x3FFFF, (w & 0x3FFFF) * unit);
    AppendFormat(out, "Version：%u\r\n", (w >> 18) & 3);
    const bool x = (w >> 20) & 1;
    const bool e = (w >> 21) & 1;
    AppendFormat(out, "X：%u\r\nE：%u\r\n", x ? 1 : 0, e ? 1 : 0);
    // On ARM bit 22 is the F flag, so its epilog count starts one bit higher than ARM64's.
    uint32_t epilogs = arm64 ? (w >> 22) & 0x1F : (w >> 23) & 0x1F;
    uint32_t codeWords = arm64 ? w >> 27 : (w >> 28) & 0xF;
    if (!arm64) AppendFormat(out, "F：%u\r\n", (w >> 22) & 1);
    size_t at = 4;
    // When both counts are 0, an extension word follows with a 16-bit epilog count and an 8-bit
    // code-word count, and scopes then start at byte 8.
    if (epilogs == 0 && codeWords == 0) {
        // The counts did not fit: a second word holds them.
        if (b.size() < 8) {
            AppendCut(out, record, 8, "展开记录");
            return;
        }
        const uint32_t ext = Le32(&b[4]);
        epilogs = ext & 0xFFFF;
        codeWords = (ext >> 16) & 0xFF;
        at = 8;
    }
    AppendFormat(out, "EpilogCount：%u\r\nCodeWords：%u\r\n", epilogs, codeWords);
    // With E set the count is the index of the one epilog's codes; there are no scopes.
    if (!e) {
        // Each epilog scope is one word; a scope past the buffer stops decoding after the cut
        // line.
        for (uint32_t k = 0; k < epilogs; ++k, at += 4) {
            if (at + 4 > b.size()) {
                AppendCut(out, record, at + 4, "尾声范围");
                return;
            }
            const uint32_t s = Le32(&b[at]);
            // ARM64 scopes hold an 18-bit start offset and a start index in bits 22 and up; ARM
            // scopes also hold a 4-bit condition, with the index from bit 24.
            if (arm64)
                AppendFormat(out, "Epilog %u：StartOffset 0x%X  StartIndex %u\r\n", k, (s & 0x3FFFF) * 4, s >> 22);
            else
                AppendFormat(out, "Epilog %u：StartOffset 0x%X  Condition %u  StartIndex %u\r\n", k, (s & 0x3FFFF) * 2,
                             (s >> 20) & 0xF, s >> 24);
        }
    }
    const size_t codeBytes = size_t{codeWords} * 4;
    out += "UnwindCodes：\r\n";
    // Taking the smaller of at and size keeps the subtraction from wrapping, so heldCodes is at
    // most the bytes left after the scopes.
    const size_t heldCodes = std::min(codeBytes, b.size() - std::min(at, b.size()));
    if (arm64) {
        AppendArm64Codes(out, b.data() + at, heldCodes);
    } else {
        // ARM codes are shown as raw bytes, 16 to a line, each line indented by two spaces.
        for (size_t k = 0; k < heldCodes; ++k) AppendFormat(out, "%s%02X", k % 16 == 0 ? (k ? "\r\n  " : "  ") : " ", b[at + k]);
        if (heldCodes) out += "\r\n";
    }
    // Missing code bytes leave the handler's position unknown, so the cut is reported and nothing
    // more is read.
    if (heldCodes < codeBytes) {
        AppendCut(out, record, at + codeBytes, "展开代码");
        return;
    }
    at += codeBytes;
    // With X set, the handler's RVA is the word right after the code words.
    if (x) {
        if (at + 4 > b.size()) {
            AppendCut(out, record, at + 4, "异常处理程序地址");
            return;
        }
        AppendFormat(out, "ExceptionHandler：%08X\r\n", Le32(&b[at]));
    }
}

}  // namespace

// `seen` records every RVA visited. The loop breaks after the record of link kMaxChainLinks, so at
// most kMaxChainLinks + 1 records are shown and the array never overflows.
std::string X64UnwindText(const ImageFile& file, const AddressTranslator& translator, uint32_t unwindRva) {
    std::string out;
    std::array<uint32_t, kMaxChainLinks + 1> seen{};
    size_t seenCount = 0;
    uint32_t rva = unwindRva;
    for (unsigned link = 0;; ++link) {
        seen[seenCount++] = rva;
        uint32_t chained = 0;
        if (!AppendX64Record(out, file, translator, rva, chained)) break;
        // A chained RVA already shown ends the walk with a loop line instead of printing the
        // record again.
        if (std::find(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(seenCount), chained) !=
            seen.begin() + static_cast<std::ptrdiff_t>(seenCount)) {
            AppendFormat(out, "(*展开信息链成环：回到 %08X)\r\n", chained);
            break;
        }
        if (link + 1 > kMaxChainLinks) {
            AppendFormat(out, "(*展开信息链超过 %u 层，其余未显示)\r\n", kMaxChainLinks);
            break;
        }
        // Each further record is headed by its link number, starting at 1.
        AppendFormat(out, "[链接 %u]\r\n", link + 1);
        rva = chained;
    }
    return out;
}

std::string ArmUnwindText(const ImageFile& file, const AddressTranslator& translator, uint32_t unwindWord, bool arm64) {
    std::string out;
    switch (static_cast<ArmUnwindKind>(unwindWord & 3)) {
        case ArmUnwindKind::Record: AppendArmRecord(out, file, translator, unwindWord, arm64); break;
        case ArmUnwindKind::Packed:
        case ArmUnwindKind::PackedFragment:
            AppendFormat(out, "Flag：%u (%s)\r\n", unwindWord & 3, (unwindWord & 3) == 1 ? "打包" : "打包(片段)");
            AppendArmPacked(out, unwindWord, arm64);
            break;
        case ArmUnwindKind::Reserved: out += "Flag：3 (*保留的形式)\r\n"; break;
    }
    return out;
}

// Prints the entry's file offset, then every column but the last as "title：value", separated by
// two spaces. The X64 layout is decoded further only for machine 0x8664, so other machines with
// that layout get the cells alone. 0xAA64 selects the ARM64 reading of the Arm layout, and any
// other machine the ARM one.
std::string UnwindInfoText(const ImageFile& file, const AddressTranslator& translator, uint16_t machine,
                           const RuntimeFunctionRows& rows, size_t row) {
    std::string out;
    const FunctionTableLayout layout = rows.Layout();
    AppendFormat(out, "[地址(RAW):0x%08X]  ", rows.EntryOffset(row));
    const size_t columns = rows.ColumnCount();
    // The loop stops one column short of the end, and the line break follows the last column
    // printed.
    for (size_t c = 0; c + 1 < columns; ++c) {
        out += rows.Columns()[c].title;
        out += "：";
        rows.AppendCell(out, row, c);
        out += c + 2 < columns ? "  " : "\r\n";
    }
    switch (layout) {
        case FunctionTableLayout::X64:
            if (machine == 0x8664) out += X64UnwindText(file, translator, rows.Word(row, 2));
            break;
        case FunctionTableLayout::Arm: out += ArmUnwindText(file, translator, rows.Word(row, 1), machine == 0xAA64); break;
        case FunctionTableLayout::Mips:
        case FunctionTableLayout::Other: break;
    }
    return out;
}

}  // namespace vantle

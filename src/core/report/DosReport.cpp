#include "core/report/DosReport.h"

#include "core/image/ImageReader.h"
#include "core/image/TextFormat.h"

namespace vantle {

namespace {

constexpr uint32_t kDosHeaderSize = 0x40;
// The index of the byte the DOS-runnable listing sets to 01 (the low byte of e_cp).
constexpr uint64_t kPatchedListingByte = 4;

// e_lfanew is a signed 32-bit number here: 0x80000000 and above count as negative.
bool HasDosStub(uint32_t lfanew) { return lfanew >= kDosHeaderSize && lfanew < 0x80000000u; }

}  // namespace

std::string FormatDosHeaderValue(const DosHeader& header, const DosHeaderField& field) {
    if (field.width == 4) return FieldText(4, header.e_lfanew());
    std::string text;
    for (unsigned at = field.offset; at < unsigned{field.offset} + field.width; at += 2)
        text += FieldText(2, header.Word(at));
    return text;
}

DosHeader ReadDosHeader(const ImageFile& file) {
    DosHeader header;
    file.ReadAt(0, header.bytes, sizeof header.bytes);
    return header;
}

uint32_t DosStubLength(uint32_t lfanew) { return HasDosStub(lfanew) ? lfanew - kDosHeaderSize : 0; }

namespace {

// The listing, handed on block by block when the buffer has a sink: a stub without '$' may run
// to the end of a large file.
void AppendListing(const ImageFile& file, uint64_t length, TextBuffer buffer) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string& out = buffer.text;
    for (uint64_t i = 0; i < length; ++i) {
        int b = file.ByteAt(i);
        if (b < 0) break;
        if (i == kPatchedListingByte) b = 0x01;
        if (i % 16 == 0) {
            buffer.PassOnWhenFull();
            out += "\r\n";
        }
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
        out += ' ';
    }
}

}  // namespace

void AppendDosRunnableListing(const ImageFile& file, uint64_t length, std::string& out) {
    AppendListing(file, length, TextBuffer{out});
}

void ReportDosRegions(const ImageFile& file, std::string& out) {
    uint32_t lfanew = GetNtHeadersOffset(file);
    out += kBanner;
    out += "DOS首部 结构说明：\r\n\r\n";
    out += "MZ header：       [地址(RAW)范围:0x00000000 - 0x0000003f] [长度:0040h] "
           "[名称:IMAGE_DOS_HEADER] [DOS文件头.]\r\n";
    out += "DOS stub header： [地址(RAW)范围:";
    if (HasDosStub(lfanew)) {
        // An empty stub (e_lfanew exactly 64) shows the one-offset range 0x40 - 0x40.
        uint32_t last = lfanew == kDosHeaderSize ? kDosHeaderSize : lfanew - 1;
        AppendFormat(out, "0x00000040 - 0x%08x] [长度:%04xh]", last, DosStubLength(lfanew));
    } else {
        out += "0x00000000 - 0x00000000] [长度:0000h]";
    }
    out += " [名称:DOS STUB]         [DOS下有效的EXE文件格式,存根(长度不定).]\r\n";
    out += kBanner;
}

void ReportDosHeader(const ImageFile& file, std::string& out) {
    DosHeader header = ReadDosHeader(file);
    out += kRule;
    out += "IMAGE_DOS_HEADER (DOS文件头)结构如下：\r\n\r\n";
    for (const DosHeaderField& field : kDosHeaderFields) {
        out += field.label;
        AppendFormat(out, "0x%08x] [长度:%02xh] [数据:0x", unsigned{field.offset}, unsigned{field.width});
        out += FormatDosHeaderValue(header, field);
        out += ']';
        out += field.description;
    }
}

namespace {

void ReportDosStub(const ImageFile& file, TextBuffer buffer) {
    std::string& out = buffer.text;
    uint32_t lfanew = GetNtHeadersOffset(file);
    uint32_t stubLength = DosStubLength(lfanew);
    out += kRule;
    out += "DOS STUB (DOS下有效的EXE文件格式,存根)信息如下：\r\n\r\n";
    out += "[地址(RAW):";
    out += HasDosStub(lfanew) ? "0x00000040] " : "0x00000000] ";
    AppendFormat(out, "[长度:%04xh] ", stubLength);
    out += "[此段数据一般由汇编器/编译器自动生成.)]\r\n";
    out += kShortRule;
    if (stubLength == 0) {
        out += "[Null...] [为空...]\r\n";
    } else {
        // The valid part runs up to and including the first '$'. The scan stops at the end of
        // the file too, so a stub length far beyond the file costs nothing.
        uint32_t scanned = 0;
        bool dollarFound = false;
        while (scanned < stubLength) {
            int b = file.ByteAt(uint64_t{kDosHeaderSize} + scanned);
            if (b < 0) break;
            if (b == '$') {
                dollarFound = true;
                break;
            }
            ++scanned;
        }
        uint32_t validLength = dollarFound ? scanned + 1 : scanned;
        uint32_t ignorableLength = stubLength - validLength;
        AppendFormat(out, "DOS STUB 有效部分:   [地址(RAW):0x00000040] [长度:%04xh] ", validLength);
        out += "['$'(0x24)之前的部分为有效数据.]\r\n";
        AppendFormat(out, "DOS STUB 可忽略部分: [地址(RAW):0x%08x] [长度:%04xh] [可忽略.]\r\n",
                     kDosHeaderSize + validLength, ignorableLength);
        out += kShortRule;
        out += "构造DOS下可执行的PE(还原\"DOS STUB\")如下:\r\n";
        // The header followed by the valid part of the stub.
        AppendListing(file, uint64_t{kDosHeaderSize} + validLength, buffer);
        out += "\r\n\r\n";
        out += "[把上述Code以十六进制的形式保存到一个新的文件中,即可在DOS下执行.]\r\n";
        out += "[PE(\"DOS STUB\")文件 = DOS_Header(第5个字节变为01) + DOS_STUB(有效部分即可).]\r\n";
    }
    out += kShortRule;
    out += kRule;
}

}  // namespace

void ReportDosStub(const ImageFile& file, std::string& out) { ReportDosStub(file, TextBuffer{out}); }

void ReportDosStub(const ImageFile& file, std::string& out, TextSink& sink) {
    ReportDosStub(file, TextBuffer{out, &sink});
}

}  // namespace vantle

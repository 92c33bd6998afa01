#include "core/tools/AddressConvert.h"

#include "core/image/HexNumber.h"
#include "core/image/ImageReader.h"
#include "core/image/TextFormat.h"
#include "core/image/ValueFormat.h"

namespace vantle {

namespace {

constexpr const char kOutOfRange[] = "超出范围";

std::string Hex8(uint32_t value) { return Format("%08X", value); }

// The address in "%08X", or "超出范围" for the out-of-image sentinel.
std::string AddressText(uint32_t value) { return value == kOutOfImage ? kOutOfRange : Hex8(value); }

// The eight bytes at `raw`, or "超出范围" when the file holds no byte there. The offset is
// unsigned: a file of 2 GiB and more holds bytes from 0x80000000 on.
std::string DataText(const ImageFile& file, uint32_t raw) {
    if (raw == kOutOfImage || int64_t{raw} > GetLastByteOffset(file)) return kOutOfRange;
    return FormatBytesAtUnsigned(file, raw, 8);
}

}  // namespace

const char kAddressFormulaText[] =
    "【名词解释】：\r\n"
    "·基地址(ImageBase).\r\n"
    "·虚拟地址(Virtual Address, VA).\r\n"
    "·相对虚拟地址(Relative Virtual Address, RVA).\r\n"
    "·文件偏移地址(File Offset) 又称 物理地址(RAW Offset).\r\n"
    "\r\n"
    "【计算公式】：\r\n"
    "·相对虚拟地址(RVA) = 虚拟地址(VA) - 基地址(ImageBase).\r\n"
    "·虚拟地址(VA) = 相对虚拟地址(RVA) + 基地址(ImageBase).\r\n"
    "·文件偏移(File Offset) = 相对虚拟地址(RVA) - 该地址所在节的虚拟偏移(Virtual Offset) + "
    "该地址所在节的物理偏移(Raw Offset).\r\n"
    "·相对虚拟地址(RVA) = 文件偏移(File Offset) - 该地址所在节的物理偏移(Raw Offset) + "
    "该地址所在节的虚拟偏移(Virtual Offset).";

uint32_t ReadAddressText(std::string_view text) {
    // The field takes no sign: a '+' or '-' is a character that is not a digit.
    const size_t first = text.find_first_not_of(" \t\n\v\f\r");
    if (first != std::string_view::npos && (text[first] == '+' || text[first] == '-')) return 0;
    const HexNumber number = ScanHexNumber(text);
    return number.magnitude >= HexNumber::kTooLarge ? kOutOfImage : static_cast<uint32_t>(number.magnitude);
}

void LoadReference(const ImageFile* file, AddressFields& fields) {
    fields.imageBase.clear();
    fields.sectionAlignment.clear();
    fields.fileAlignment.clear();
    if (file == nullptr || !IsPeFile(*file)) return;
    fields.imageBase = Hex8(GetImageBase(*file));
    fields.sectionAlignment = Hex8(GetSectionAlignment(*file));
    fields.fileAlignment = Hex8(GetFileAlignment(*file));
}

AddressFields Calculate(AddressKind kind, std::string_view input, const ImageFile* file,
                        const SectionList& sections) {
    AddressFields fields;
    LoadReference(file, fields);
    // Only the chosen input keeps its text until the conversion replaces it.
    std::string& inputText = kind == AddressKind::Va ? fields.va : kind == AddressKind::Rva ? fields.rva : fields.raw;
    inputText = std::string(input);
    if (file == nullptr) {
        fields.section = kCannotAccess;
        return fields;
    }
    if (!IsPeFile(*file)) {
        fields.section = kInvalidPe;
        return fields;
    }
    const AddressConversion c = ConvertAddress(kind, ReadAddressText(input), *file, sections);
    // The input field shows the address used, the others what it converts to.
    fields.va = kind == AddressKind::Va ? Hex8(c.va) : AddressText(c.va);
    fields.rva = kind == AddressKind::Rva ? Hex8(c.rva) : AddressText(c.rva);
    fields.raw = kind == AddressKind::Raw ? Hex8(c.raw) : AddressText(c.raw);
    fields.section = c.section;
    fields.data = DataText(*file, c.raw);
    return fields;
}

AddressConversion ConvertAddress(AddressKind kind, uint32_t address, const ImageFile& file,
                                 const SectionList& sections) {
    AddressConversion c;
    switch (kind) {
        case AddressKind::Va: {
            c.va = address == 0 ? GetImageBase(file) : address;
            c.rva = VaToRva(c.va, sections, file);
            Translation raw = RvaToRaw(c.rva, sections, file);
            c.raw = raw.value;
            c.section = std::move(raw.label);
            break;
        }
        case AddressKind::Rva: {
            c.rva = address;
            c.va = RvaToVa(c.rva, sections, file);
            Translation raw = RvaToRaw(c.rva, sections, file);
            c.raw = raw.value;
            c.section = std::move(raw.label);
            break;
        }
        case AddressKind::Raw: {
            c.raw = address;
            Translation rva = RawToRva(c.raw, sections, file);
            c.rva = rva.value;
            c.va = RvaToVa(c.rva, sections, file);
            c.section = std::move(rva.label);
            break;
        }
    }
    return c;
}

}  // namespace vantle

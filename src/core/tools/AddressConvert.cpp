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
    switch (kind) {
        case AddressKind::Va: {
            uint32_t va = ReadAddressText(input);
            if (va == 0) va = GetImageBase(*file);
            const uint32_t rva = VaToRva(va, sections, *file);
            Translation raw = RvaToRaw(rva, sections, *file);
            fields.va = Hex8(va);
            fields.rva = AddressText(rva);
            fields.raw = AddressText(raw.value);
            fields.section = std::move(raw.label);
            fields.data = DataText(*file, raw.value);
            break;
        }
        case AddressKind::Rva: {
            const uint32_t rva = ReadAddressText(input);
            const uint32_t va = RvaToVa(rva, sections, *file);
            Translation raw = RvaToRaw(rva, sections, *file);
            fields.va = AddressText(va);
            fields.rva = Hex8(rva);
            fields.raw = AddressText(raw.value);
            fields.section = std::move(raw.label);
            fields.data = DataText(*file, raw.value);
            break;
        }
        case AddressKind::Raw: {
            const uint32_t raw = ReadAddressText(input);
            Translation rva = RawToRva(raw, sections, *file);
            const uint32_t va = RvaToVa(rva.value, sections, *file);
            fields.va = AddressText(va);
            fields.rva = AddressText(rva.value);
            fields.raw = Hex8(raw);
            fields.section = std::move(rva.label);
            fields.data = DataText(*file, raw);
            break;
        }
    }
    return fields;
}

}  // namespace vantle

#pragma once
// The address converter: one address of the open image in its three forms, virtual address (VA),
// relative virtual address (RVA) and file offset (RAW), with the section that holds it, the first
// eight bytes of the file there, and the image's base and alignments for reference.
//
// The converter window and `vantle-cli address` both show the field texts made here, so they
// cannot disagree. Translations go through the section list of the last structure report.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/image/ImageFile.h"
#include "core/image/SectionList.h"

namespace vantle {

// Which of the three address fields the user types into.
enum class AddressKind { Va, Rva, Raw };

// The texts of the converter's fields, empty where nothing is shown.
struct AddressFields {
    std::string va;                // VA field
    std::string rva;               // RVA field
    std::string raw;               // RAW field
    std::string section;           // the section that holds the address, or why there is none
    std::string data;              // the first eight bytes of the file at the RAW offset
    std::string imageBase;         // reference: ImageBase (its low 32 bits)
    std::string sectionAlignment;  // reference: SectionAlignment
    std::string fileAlignment;     // reference: FileAlignment

    friend bool operator==(const AddressFields&, const AddressFields&) = default;
};

// Each field's label, in the order the window shows them from top to bottom.
struct AddressFieldLabel {
    const char* label;
    std::string AddressFields::*text;
};
inline constexpr std::array<AddressFieldLabel, 8> kAddressFieldLabels = {{
    {"虚拟地址(VA):", &AddressFields::va},
    {"相对虚拟地址(RVA):", &AddressFields::rva},
    {"文件偏移地址(RAW):", &AddressFields::raw},
    {"所在区段:", &AddressFields::section},
    {"数据:", &AddressFields::data},
    {"基地址:", &AddressFields::imageBase},
    {"内存中的节对齐:", &AddressFields::sectionAlignment},
    {"文件中的节对齐:", &AddressFields::fileAlignment},
}};

// The most characters an address field holds.
inline constexpr int kAddressFieldLimit = 8;

// Shown in the section field when no file is open or it cannot be opened, and when the file is
// not a PE image.
inline constexpr const char kCannotAccess[] = "无法访问.";
inline constexpr const char kInvalidPe[] = "无效PE.";

// The glossary and formulas the window unfolds.
extern const char kAddressFormulaText[];

// An address field's text as a number: leading white space skipped, an optional "0x" (or "0X",
// as the field turns typed letters into capitals), then hexadecimal digits up to the first
// character that is not one. No digits read as 0; a value beyond 32 bits reads as 0xFFFFFFFF.
uint32_t ReadAddressText(std::string_view text);

// The reference texts (image base and both alignments) of `file`, all empty when there is no
// file or it is not a PE image. The other fields are left as they are.
void LoadReference(const ImageFile* file, AddressFields& fields);

// An address in its three forms (kOutOfImage where a form is out of range) with the label of the
// section that holds it.
struct AddressConversion {
    uint32_t va = kOutOfImage;
    uint32_t rva = kOutOfImage;
    uint32_t raw = kOutOfImage;
    std::string section;
};

// The conversion of `address` read as `kind` in the PE image `file` (a VA of 0 stands for the
// image base). Calculate shows it; the JSON form writes its numbers.
AddressConversion ConvertAddress(AddressKind kind, uint32_t address, const ImageFile& file,
                                 const SectionList& sections);

// The converter's calculation for `input` typed into the field of `kind`. `file` is the file now
// open, or null when there is none or it cannot be opened; `sections` is the section list of the
// last structure report. The input field shows the address actually used in "%08X" after a
// conversion, and keeps `input` as typed when there is nothing to convert.
AddressFields Calculate(AddressKind kind, std::string_view input, const ImageFile* file,
                        const SectionList& sections);

}  // namespace vantle

/*
 * Writes little-endian fields into a byte vector that grows with zeros on each write. It starts
 * from the DOS header, stub and NT headers that the private constructor sets up. The NT-header
 * helpers add e_lfanew to their offsets, and SectionTableOffset reads SizeOfOptionalHeader back
 * from the bytes, so changing that field moves every later section header. TempFile writes bytes
 * into a fresh temporary folder and removes the folder on destruction, and SplitLines cuts text at
 * CRLF.
 */
#include "support/PeBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace vantle::test {

namespace {

// The classic 16-bit stub: print the message and exit.
constexpr uint8_t kStubCode[] = {0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09, 0xCD,
                                 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
constexpr char kStubMessage[] = "This program cannot be run in DOS mode.\r\r\n$";

}  // namespace

PeBuilder::PeBuilder(bool is64, uint32_t lfanew) : is64_(is64), lfanew_(lfanew) {
    Grow(0x40);
    SetBytes(0, "MZ");
    Set16(0x02, 0x0090);
    Set16(0x04, 0x0003);
    Set16(0x08, 0x0004);
    Set16(0x0C, 0xFFFF);
    Set16(0x10, 0x00B8);
    Set16(0x18, 0x0040);
    Set32(0x3C, lfanew);
    // The stub and message take 0x40 + 14 + 43 = 0x79 bytes, so they are written only when the NT
    // headers start at or past that point: with the default e_lfanew 0x80 they are, with 0x40 the
    // header stays bare.
    if (lfanew >= 0x40 + sizeof kStubCode + sizeof kStubMessage - 1) {
        SetBytes(0x40, std::string_view(reinterpret_cast<const char*>(kStubCode), sizeof kStubCode));
        SetBytes(0x40 + sizeof kStubCode, std::string_view(kStubMessage, sizeof kStubMessage - 1));
    }
    SetBytes(lfanew, std::string_view("PE\0\0", 4));
    // SizeOfOptionalHeader is written here, before any section header, because SectionTableOffset
    // derives the table's place from it.
    Machine(is64 ? 0x8664 : 0x014C);
    SizeOfOptionalHeader(is64 ? 0xF0 : 0xE0);
    FileCharacteristics(is64 ? 0x0022 : 0x0102);
    uint32_t opt = lfanew + 0x18;
    // Extends the file through the whole optional header so the data directories exist as zeros
    // even when nothing is set in them.
    Grow(opt + (is64 ? 0xF0 : 0xE0));
    Set16(opt, is64 ? 0x020B : 0x010B);
    Set8(opt + 2, 14);
    Set8(opt + 3, 0);
    if (is64) ImageBase(0x0000000140000000ull);
    else ImageBase(0x00400000);
    SectionAlignment(0x1000);
    FileAlignment(0x200);
    Nt16(0x40, 6);  // MajorOperatingSystemVersion
    Nt16(0x48, 6);  // MajorSubsystemVersion
    Nt32(0x54, 0x400);  // SizeOfHeaders
    Subsystem(2);
    // NumberOfRvaAndSizes sits right before the 16 directory entries that DataDirectory writes at
    // +0x78 / +0x88.
    Nt32(is64 ? 0x84 : 0x74, 16);  // NumberOfRvaAndSizes
}

PeBuilder PeBuilder::Pe32(uint32_t lfanew) { return PeBuilder(false, lfanew); }
PeBuilder PeBuilder::Pe64(uint32_t lfanew) { return PeBuilder(true, lfanew); }

uint32_t PeBuilder::SectionTableOffset() const {
    uint32_t at = lfanew_ + 0x14;
    // Reading the field back lets a test that rewrites SizeOfOptionalHeader move the table too; a
    // file ending before it counts as size 0. With e_lfanew 0x80 and a PE32 size 0xE0 the table
    // starts at 0x178.
    uint16_t size = at + 1 < bytes_.size() ? static_cast<uint16_t>(bytes_[at] | bytes_[at + 1] << 8) : 0;
    return lfanew_ + 0x18 + size;
}

void PeBuilder::Grow(size_t end) {
    if (end > bytes_.size()) bytes_.resize(end, 0);
}

PeBuilder& PeBuilder::Set8(uint32_t offset, uint8_t value) {
    Grow(size_t{offset} + 1);
    bytes_[offset] = value;
    return *this;
}

PeBuilder& PeBuilder::Set16(uint32_t offset, uint16_t value) {
    Grow(size_t{offset} + 2);
    for (int i = 0; i < 2; ++i) bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return *this;
}

PeBuilder& PeBuilder::Set32(uint32_t offset, uint32_t value) {
    Grow(size_t{offset} + 4);
    for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return *this;
}

PeBuilder& PeBuilder::Set64(uint32_t offset, uint64_t value) {
    Grow(size_t{offset} + 8);
    for (int i = 0; i < 8; ++i) bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return *this;
}

PeBuilder& PeBuilder::SetBytes(uint32_t offset, std::string_view bytes) {
    Grow(size_t{offset} + bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) bytes_[offset + i] = static_cast<uint8_t>(bytes[i]);
    return *this;
}

PeBuilder& PeBuilder::SetBytes(uint32_t offset, std::initializer_list<uint8_t> bytes) {
    Grow(size_t{offset} + bytes.size());
    size_t i = 0;
    for (uint8_t b : bytes) bytes_[offset + i++] = b;
    return *this;
}

PeBuilder& PeBuilder::ImageBase(uint64_t v) {
    // PE32+ has no BaseOfData, so ImageBase starts four bytes earlier and is eight bytes wide; a
    // PE32 keeps only the low 32 bits of v.
    if (is64_) return Nt64(0x30, v);
    return Nt32(0x34, static_cast<uint32_t>(v));
}

PeBuilder& PeBuilder::DataDirectory(unsigned index, uint32_t virtualAddress, uint32_t size) {
    uint32_t at = lfanew_ + (is64_ ? 0x88 : 0x78) + 8 * index;
    Set32(at, virtualAddress);
    return Set32(at + 4, size);
}

PeBuilder& PeBuilder::SetSectionHeader(unsigned index, const SectionSpec& spec) {
    uint32_t at = SectionTableOffset() + 40 * index;
    Grow(size_t{at} + 40);
    // Names shorter than 8 bytes are padded with zeros and longer ones are cut; the fields at
    // +0x18 to +0x23 are left as they are.
    for (size_t i = 0; i < 8; ++i) bytes_[at + i] = i < spec.name.size() ? static_cast<uint8_t>(spec.name[i]) : 0;
    Set32(at + 0x08, spec.virtualSize);
    Set32(at + 0x0C, spec.virtualAddress);
    Set32(at + 0x10, spec.sizeOfRawData);
    Set32(at + 0x14, spec.pointerToRawData);
    Set32(at + 0x24, spec.characteristics);
    return *this;
}

PeBuilder& PeBuilder::AddSection(const SectionSpec& spec, std::string_view data) {
    // The slot comes from this builder's own count, not from NumberOfSections, so a header placed
    // with SetSectionHeader at that slot is overwritten here.
    SetSectionHeader(sectionsAdded_, spec);
    ++sectionsAdded_;
    NumberOfSections(static_cast<uint16_t>(sectionsAdded_));
    if (!data.empty()) SetBytes(spec.pointerToRawData, data);
    return *this;
}

PeBuilder& PeBuilder::Resize(size_t size) {
    bytes_.resize(size, 0);
    return *this;
}

std::vector<uint8_t> PeBuilder::Truncated(size_t size) const {
    // Asking for at least the whole length returns a copy of the image unchanged.
    if (size >= bytes_.size()) return bytes_;
    return std::vector<uint8_t>(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(size));
}

TempFile::TempFile(const std::vector<uint8_t>& bytes, const std::string& name) {
    Write(reinterpret_cast<const char*>(bytes.data()), bytes.size(), name);
}

TempFile::TempFile(std::string_view text, const std::string& name) { Write(text.data(), text.size(), name); }

void TempFile::Write(const char* data, size_t size, const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantle-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern becomes the new folder's path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    path_ = dir_ + "/" + name;
    FILE* f = std::fopen(path_.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot create " + path_);
    // An empty payload still leaves an empty file behind.
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

TempFile::~TempFile() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when the folder is already gone.
    std::filesystem::remove_all(dir_, ec);
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        // Only CRLF ends a line, so a lone \n stays inside one. "a\r\n" yields "a" and an empty
        // last line, and empty text yields one empty line.
        size_t pos = text.find("\r\n", start);
        if (pos == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, pos - start));
        start = pos + 2;
    }
    return lines;
}

}  // namespace vantle::test

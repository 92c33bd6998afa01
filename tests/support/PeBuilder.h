#pragma once
// Builds PE32 / PE32+ images field by field for tests: any field settable, any length,
// truncated anywhere. Offsets of the NT-header fields are relative to e_lfanew.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/image/ImageFile.h"

namespace vantle::test {

struct SectionSpec {
    std::string name;                 // up to 8 bytes, copied as they are
    uint32_t virtualSize = 0;
    uint32_t virtualAddress = 0;
    uint32_t sizeOfRawData = 0;
    uint32_t pointerToRawData = 0;
    uint32_t characteristics = 0;
};

class PeBuilder {
public:
    // A minimal well-formed image: DOS header with e_lfanew, the usual DOS stub (message ended
    // by '$'), "PE\0\0", a file header (Machine 0x014C / 0x8664, SizeOfOptionalHeader 0xE0 /
    // 0xF0, Characteristics 0x0102 / 0x0022), and an optional header (Magic 0x10B / 0x20B,
    // ImageBase 0x00400000 / 0x0000000140000000, SectionAlignment 0x1000, FileAlignment 0x200,
    // Subsystem 2, NumberOfRvaAndSizes 16, SizeOfHeaders 0x400). No sections; the file ends
    // right after the optional header until something is written further on.
    static PeBuilder Pe32(uint32_t lfanew = 0x80);
    static PeBuilder Pe64(uint32_t lfanew = 0x80);

    uint32_t Lfanew() const { return lfanew_; }
    bool Is64() const { return is64_; }
    uint32_t OptionalHeaderOffset() const { return lfanew_ + 0x18; }
    // e_lfanew + 0x18 + the SizeOfOptionalHeader now written.
    uint32_t SectionTableOffset() const;

    // Raw writes at absolute offsets; the image grows with zeros as needed.
    PeBuilder& Set8(uint32_t offset, uint8_t value);
    PeBuilder& Set16(uint32_t offset, uint16_t value);
    PeBuilder& Set32(uint32_t offset, uint32_t value);
    PeBuilder& Set64(uint32_t offset, uint64_t value);
    PeBuilder& SetBytes(uint32_t offset, std::string_view bytes);
    PeBuilder& SetBytes(uint32_t offset, std::initializer_list<uint8_t> bytes);

    // Fields relative to e_lfanew (file header at +4, optional header at +0x18).
    PeBuilder& Nt16(uint32_t rel, uint16_t v) { return Set16(lfanew_ + rel, v); }
    PeBuilder& Nt32(uint32_t rel, uint32_t v) { return Set32(lfanew_ + rel, v); }
    PeBuilder& Nt64(uint32_t rel, uint64_t v) { return Set64(lfanew_ + rel, v); }

    PeBuilder& Machine(uint16_t v) { return Nt16(0x04, v); }
    PeBuilder& NumberOfSections(uint16_t v) { return Nt16(0x06, v); }
    PeBuilder& TimeDateStamp(uint32_t v) { return Nt32(0x08, v); }
    PeBuilder& SizeOfOptionalHeader(uint16_t v) { return Nt16(0x14, v); }
    PeBuilder& FileCharacteristics(uint16_t v) { return Nt16(0x16, v); }
    PeBuilder& EntryPoint(uint32_t v) { return Nt32(0x28, v); }
    PeBuilder& ImageBase(uint64_t v);  // 4 bytes at +0x34 (PE32) or 8 at +0x30 (PE32+)
    PeBuilder& SectionAlignment(uint32_t v) { return Nt32(0x38, v); }
    PeBuilder& FileAlignment(uint32_t v) { return Nt32(0x3C, v); }
    PeBuilder& Subsystem(uint16_t v) { return Nt16(0x5C, v); }
    // Entry `index` (0-15) of the data directory of this builder's layout.
    PeBuilder& DataDirectory(unsigned index, uint32_t virtualAddress, uint32_t size);

    // Writes the next section header into the table (after those added before) and raises
    // NumberOfSections. When `data` is given it is written at pointerToRawData.
    PeBuilder& AddSection(const SectionSpec& spec, std::string_view data = {});
    // Writes a raw 40-byte header at table slot `index` without touching NumberOfSections.
    PeBuilder& SetSectionHeader(unsigned index, const SectionSpec& spec);

    // Makes the image exactly `size` bytes long (cutting or padding with zeros).
    PeBuilder& Resize(size_t size);
    size_t Size() const { return bytes_.size(); }

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    // The image cut to its first `size` bytes (or whole when shorter).
    std::vector<uint8_t> Truncated(size_t size) const;
    ImageFile File() const { return ImageFile::FromBytes(bytes_); }

private:
    PeBuilder(bool is64, uint32_t lfanew);
    void Grow(size_t end);

    bool is64_;
    uint32_t lfanew_;
    unsigned sectionsAdded_ = 0;
    std::vector<uint8_t> bytes_;
};

// A file in a fresh temporary folder, removed with the object.
class TempFile {
public:
    explicit TempFile(const std::vector<uint8_t>& bytes, const std::string& name = "image.exe");
    explicit TempFile(std::string_view text, const std::string& name = "file.bin");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return path_; }
    const std::string& Dir() const { return dir_; }

private:
    void Write(const char* data, size_t size, const std::string& name);
    std::string dir_;
    std::string path_;
};

// Lines of a text split at "\r\n" (the last line may lack one).
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace vantle::test

#include "support/ExceptionImage.h"

namespace vantle::test {

namespace {

uint32_t RoundUp(size_t n, uint32_t to) { return static_cast<uint32_t>((n + to - 1) / to * to); }

}  // namespace

PeBuilder ExceptionImage(uint16_t machine, const std::vector<FunctionWords>& entries, const std::string& xdata,
                         uint32_t directorySize) {
    const bool is64 = machine == 0x8664 || machine == 0xAA64;
    PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
    pe.Machine(machine);
    size_t tableSize = 0;
    for (const FunctionWords& e : entries) tableSize += 4 * e.size();
    const uint32_t xdataRaw = std::max<uint32_t>(RoundUp(xdata.size(), 0x200), 0x200);
    const uint32_t pdataRaw = std::max<uint32_t>(RoundUp(tableSize, 0x200), 0x200);
    const uint32_t pdataVirtual = std::max<uint32_t>(RoundUp(tableSize, 0x1000), 0x1000);
    pe.AddSection({".text", 0x1000, kTextRva, 0x200, 0x400, 0x60000020});
    pe.AddSection({".xdata", xdataRaw, kXdataRva, xdataRaw, 0x600, 0x40000040}, xdata);
    const uint32_t pdataRva = std::max<uint32_t>(kPdataRva, kXdataRva + RoundUp(xdataRaw, 0x1000));
    const uint32_t pdataFile = 0x600 + xdataRaw;
    std::string table;
    table.reserve(tableSize);
    for (const FunctionWords& e : entries)
        for (uint32_t w : e) table += Words({w});
    pe.AddSection({".pdata", pdataVirtual, pdataRva, pdataRaw, pdataFile, 0x40000040}, table);
    pe.Resize(pdataFile + pdataRaw);
    pe.DataDirectory(3, pdataRva, directorySize == ~0u ? static_cast<uint32_t>(tableSize) : directorySize);
    return pe;
}

std::string Words(std::initializer_list<uint32_t> words) {
    std::string bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((w >> (8 * i)) & 0xFF);
    return bytes;
}

}  // namespace vantle::test

/*
 * Builds PE images with an exception directory. ExceptionImage lays out .text, .xdata and .pdata
 * from the given function-table words and unwind bytes, and ManyFunctionsImage generates a large
 * x64 table in which each function has its own unwind record. Both size their sections with
 * RoundUp, turn words into bytes with Words, and point data directory entry 3 at .pdata.
 */
#include "support/ExceptionImage.h"

namespace vantle::test {

namespace {

// Rounds n up to a multiple of `to`: n 0x201 with `to` 0x200 gives 0x400. An n of 0 gives 0, which
// is why callers clamp the result with std::max.
uint32_t RoundUp(size_t n, uint32_t to) { return static_cast<uint32_t>((n + to - 1) / to * to); }

}  // namespace

PeBuilder ExceptionImage(uint16_t machine, const std::vector<FunctionWords>& entries, const std::string& xdata,
                         uint32_t directorySize) {
    // Only these two machine values give PE32+; every other value builds a PE32 image.
    const bool is64 = machine == 0x8664 || machine == 0xAA64;
    PeBuilder pe = is64 ? PeBuilder::Pe64() : PeBuilder::Pe32();
    pe.Machine(machine);
    size_t tableSize = 0;
    for (const FunctionWords& e : entries) tableSize += 4 * e.size();
    // Sizes never drop below one file page (0x200) or one memory page (0x1000), so empty unwind
    // data or an empty table still gets a section.
    const uint32_t xdataRaw = std::max<uint32_t>(RoundUp(xdata.size(), 0x200), 0x200);
    const uint32_t pdataRaw = std::max<uint32_t>(RoundUp(tableSize, 0x200), 0x200);
    const uint32_t pdataVirtual = std::max<uint32_t>(RoundUp(tableSize, 0x1000), 0x1000);
    pe.AddSection({".text", 0x1000, kTextRva, 0x200, 0x400, 0x60000020});
    pe.AddSection({".xdata", xdataRaw, kXdataRva, xdataRaw, 0x600, 0x40000040}, xdata);
    // .pdata sits at 0x3000 unless .xdata, rounded to a page, reaches past it. For example, 0x1200
    // bytes of xdata round to 0x2000, which puts .pdata at 0x4000.
    const uint32_t pdataRva = std::max<uint32_t>(kPdataRva, kXdataRva + RoundUp(xdataRaw, 0x1000));
    const uint32_t pdataFile = 0x600 + xdataRaw;
    std::string table;
    table.reserve(tableSize);
    // Entries are laid end to end with no separator, so entries of different word counts can be
    // mixed.
    for (const FunctionWords& e : entries)
        for (uint32_t w : e) table += Words({w});
    pe.AddSection({".pdata", pdataVirtual, pdataRva, pdataRaw, pdataFile, 0x40000040}, table);
    pe.Resize(pdataFile + pdataRaw);
    // ~0u means the whole table. Any other value is written as given, so a test can name a size
    // that is too short or not a multiple of the entry size.
    pe.DataDirectory(3, pdataRva, directorySize == ~0u ? static_cast<uint32_t>(tableSize) : directorySize);
    return pe;
}

PeBuilder ManyFunctionsImage(uint32_t count) {
    // The functions lie one after another in a .text as large as they need; the records in .xdata
    // after it, the table in .pdata after that.
    PeBuilder pe = PeBuilder::Pe64();
    // Each function takes 16 bytes of .text, each record 8 bytes and each table entry 12 bytes,
    // rounded to pages. With count 1000 these give 0x4000, 0x2000 and 0x3000.
    const uint32_t text = RoundUp(size_t{count} * 16, 0x1000);
    const uint32_t xdata = RoundUp(size_t{count} * 8, 0x1000);
    const uint32_t pdata = RoundUp(size_t{count} * 12, 0x1000);
    const uint32_t textRva = 0x1000, xdataRva = textRva + text, pdataRva = xdataRva + xdata;
    pe.AddSection({".text", text, textRva, 0x200, 0x400, 0x60000020}, std::string(0x200, '\xCC'));
    std::string records;
    records.reserve(size_t{count} * 8);
    std::string table;
    table.reserve(size_t{count} * 12);
    for (uint32_t i = 0; i < count; ++i) {
        // sub rsp, 0x28; push rbx
        records += std::string("\x01\x05\x02\x00\x05\x42\x01\x30", 8);
        // Entry i holds the begin and end of function i, then the RVA of its own record.
        table += Words({textRva + 16 * i, textRva + 16 * i + 16, xdataRva + 8 * i});
    }
    pe.AddSection({".xdata", xdata, xdataRva, xdata, 0x600, 0x40000040}, records);
    pe.AddSection({".pdata", pdata, pdataRva, pdata, 0x600 + xdata, 0x40000040}, table);
    pe.Resize(0x600 + xdata + pdata);
    // The directory covers exactly the entries, not the page-rounded section.
    pe.DataDirectory(3, pdataRva, count * 12);
    return pe;
}

// Writes each word low byte first, so Words({0x01020304}) gives the bytes 04 03 02 01.
std::string Words(std::initializer_list<uint32_t> words) {
    std::string bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((w >> (8 * i)) & 0xFF);
    return bytes;
}

}  // namespace vantle::test

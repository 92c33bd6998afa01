/*
 * Walks an image's base relocation directory once and keeps each block header and the raw 2-byte
 * entries in a RelocationTable that the block list and every entry list made from it share.
 * ListRelocations builds the table and, unless it reads from the open file, captures the bytes the
 * entries point at into the table's snapshot. ListRelocationEntries and ListAllRelocationEntries
 * then view a range of its blocks. Entry rows are decoded when asked for: At maps a row to its
 * block, with the last block found cached, and the cells are made from the entry word, the
 * translator and the snapshot.
 */
#include "core/loader/RelocationRows.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "core/image/ImageReader.h"
#include "core/image/TextFormat.h"
#include "core/loader/LoaderImage.h"
#include "core/report/HexText.h"

namespace vantle {

namespace {

constexpr ColumnSpec kBlockColumns[] = {
    {"页 RVA", 90},
    {"块大小", 90},
    {"项数", 70},
    {"所在区段", 160},
};

// The page RVA column comes first so that Columns can drop it with subspan(1) for a single block's
// rows; AppendCell shifts its column index to match.
constexpr ColumnSpec kEntryColumns[] = {
    {"页 RVA", 90}, {"类型", 120}, {"偏移", 60}, {"RVA", 90}, {"文件偏移", 90}, {"目标值", 140},
};

// A block header is a 4-byte page RVA followed by a 4-byte SizeOfBlock; the 2-byte entries follow
// it.
constexpr uint32_t kBlockHeaderSize = 8;
// An entry's offset has 12 bits, so a block's places lie within this many bytes of its page RVA.
// The load captures the page plus 8 bytes, so an 8-byte target at offset 0xFFF (ending at 0x1007)
// still lies in the snapshot.
constexpr uint32_t kPageSize = 0x1000;

enum class MachineFamily { Other, Arm, Mips, RiscV, Ia64, LoongArch32, LoongArch64 };

// Groups machine codes into the families whose names differ for types 5, 7, 8 and 9. Any code not
// listed is Other, for which those types have no name.
MachineFamily FamilyOf(uint16_t machine) {
    switch (machine) {
        case 0x01C0: case 0x01C2: case 0x01C4: return MachineFamily::Arm;
        case 0x0162: case 0x0166: case 0x0168: case 0x0169: case 0x0266: case 0x0366: case 0x0466:
            return MachineFamily::Mips;
        case 0x5032: case 0x5064: case 0x5128: return MachineFamily::RiscV;
        case 0x0200: return MachineFamily::Ia64;
        case 0x6232: return MachineFamily::LoongArch32;
        case 0x6264: return MachineFamily::LoongArch64;
        default: return MachineFamily::Other;
    }
}

// The machine-specific name of a type, nullptr where the machine defines none.
const char* TypeName(unsigned type, MachineFamily family) {
    // Types 0 to 4, 6 and 10 are named on every machine, 5, 7, 8 and 9 only for the families
    // tested, and 11 to 15 never; type 7 on a Mips image, for example, gives nullptr.
    switch (type) {
        case kRelAbsolute: return "ABSOLUTE";
        case kRelHigh: return "HIGH";
        case kRelLow: return "LOW";
        case kRelHighLow: return "HIGHLOW";
        case kRelHighAdj: return "HIGHADJ";
        case 5:
            if (family == MachineFamily::Mips) return "MIPS_JMPADDR";
            if (family == MachineFamily::Arm) return "ARM_MOV32";
            if (family == MachineFamily::RiscV) return "RISCV_HIGH20";
            return nullptr;
        case 6: return "RESERVED";
        case 7:
            if (family == MachineFamily::Arm) return "THUMB_MOV32";
            if (family == MachineFamily::RiscV) return "RISCV_LOW12I";
            return nullptr;
        case 8:
            if (family == MachineFamily::RiscV) return "RISCV_LOW12S";
            if (family == MachineFamily::LoongArch32) return "LOONGARCH32_MARK_LA";
            if (family == MachineFamily::LoongArch64) return "LOONGARCH64_MARK_LA";
            return nullptr;
        case 9:
            if (family == MachineFamily::Mips) return "MIPS_JMPADDR16";
            if (family == MachineFamily::Ia64) return "IA64_IMM64";
            return nullptr;
        case kRelDir64: return "DIR64";
        default: return nullptr;
    }
}

// Copies the eight bytes of the word HexDigits8 returns straight into the buffer and advances `at`
// by 8. It writes no terminator.
void AppendHex8(char*& at, uint32_t value) {
    const uint64_t digits = hextext::HexDigits8(value, true);
    std::memcpy(at, &digits, 8);
    at += 8;
}

}  // namespace

// A type the machine does not name, such as 7 on Mips, comes out as 未知(N) with its number.
std::string RelocationTypeName(unsigned type, uint16_t machine) {
    if (const char* name = TypeName(type, FamilyOf(machine))) return name;
    return Format("未知(%u)", type);
}

// An unnamed type gets width 0 and so shows no target value. The named types 5, 7, 8 and 9 reach
// the default branch: 8 bytes on Arm and Ia64, 4 elsewhere, so RISCV_HIGH20 reads 4.
unsigned RelocationTargetWidth(unsigned type, uint16_t machine) {
    const MachineFamily family = FamilyOf(machine);
    if (TypeName(type, family) == nullptr) return 0;
    switch (type) {
        case kRelAbsolute: case 6: return 0;
        case kRelHigh: case kRelLow: case kRelHighAdj: return 2;
        case kRelHighLow: return 4;
        case kRelDir64: return 8;
        default:
            // The MOV32 pairs patch two instructions, IA64_IMM64 a bundle's immediate: 8 bytes shown.
            if (family == MachineFamily::Arm || family == MachineFamily::Ia64) return 8;
            return 4;
    }
}

// ---- the block list ----------------------------------------------------------------------

std::span<const ColumnSpec> RelocationBlockRows::Columns() const { return kBlockColumns; }

// The section column asks the translator for the label of the block's page RVA on every call;
// nothing is cached.
void RelocationBlockRows::AppendCell(std::string& out, size_t row, size_t column) const {
    const RelocationBlock& b = table_->blocks[row];
    switch (column) {
        case 0: AppendHex(out, b.pageRva, 8); break;
        case 1: AppendHex(out, b.sizeOfBlock, 8); break;
        case 2: AppendDecimal(out, b.entryCount); break;
        case 3: out += table_->translator->RvaToRaw(b.pageRva).label; break;
        default: break;
    }
}

// ---- the entry list ----------------------------------------------------------------------

RelocationEntryRows::RelocationEntryRows(std::shared_ptr<const RelocationTable> table, size_t firstBlock,
                                         size_t endBlock, bool withPage)
    : table_(std::move(table)), firstBlock_(firstBlock), endBlock_(endBlock), withPage_(withPage) {
    // No table, an empty range, or one past the table's blocks leaves count_ at 0, which gives
    // zero rows.
    if (!table_ || firstBlock_ >= endBlock_ || endBlock_ > table_->blocks.size()) {
        firstBlock_ = endBlock_ = 0;
        return;
    }
    first_ = table_->blocks[firstBlock_].firstEntry;
    const RelocationBlock& last = table_->blocks[endBlock_ - 1];
    // The blocks' entries lie back to back. Blocks with firstEntry 10 (4 entries) and 14 (6
    // entries) give first_ 10 and count_ 14 + 6 - 10 = 10.
    count_ = size_t{last.firstEntry} + last.entryCount - first_;
    lastBlock_ = firstBlock_;
}

std::span<const ColumnSpec> RelocationEntryRows::Columns() const {
    std::span<const ColumnSpec> all = kEntryColumns;
    return withPage_ ? all : all.subspan(1);
}

// Turns the row into an index among all entries, then finds its block. It tries the cached block
// first, then the next block with entries (the usual case when rows are read in order), and only
// then searches.
RelocationEntryRows::Entry RelocationEntryRows::At(size_t row) const {
    const size_t index = first_ + row;
    const auto& blocks = table_->blocks;
    size_t b = lastBlock_;
    // The index is known to be at least firstEntry before it is subtracted, so the unsigned
    // difference cannot wrap. A block with no entries never matches.
    if (!(blocks[b].firstEntry <= index && index - blocks[b].firstEntry < blocks[b].entryCount)) {
        // The next block with entries, or else a binary search.
        size_t next = b + 1;
        while (next < endBlock_ && blocks[next].entryCount == 0) ++next;
        if (next < endBlock_ && blocks[next].firstEntry <= index &&
            index - blocks[next].firstEntry < blocks[next].entryCount) {
            b = next;
        } else {
            // upper_bound finds the first block in range whose firstEntry exceeds the index, so
            // the block before it is the last whose firstEntry is at most the index.
            auto it = std::upper_bound(blocks.begin() + static_cast<std::ptrdiff_t>(firstBlock_),
                                       blocks.begin() + static_cast<std::ptrdiff_t>(endBlock_), index,
                                       [](size_t value, const RelocationBlock& block) { return value < block.firstEntry; });
            b = static_cast<size_t>(it - blocks.begin()) - 1;
            // Blocks without entries share their firstEntry with the next one: take the one holding it.
            while (b > firstBlock_ && blocks[b].entryCount == 0) --b;
        }
        // The cache is mutable so that the const At can update it for the next row.
        lastBlock_ = b;
    }
    // The top 4 bits of the word are the type and the low 12 bits are the offset: 0xA123 is type
    // 10 (DIR64) at pageRva + 0x123.
    const uint16_t word = table_->entries[index];
    const unsigned offset = word & 0x0FFFu;
    return {blocks[b].pageRva, blocks[b].pageRva + offset, static_cast<unsigned>(word >> 12), offset};
}

// An RVA the translator cannot place in the file shows kOutOfRangeText instead of an offset.
void RelocationEntryRows::AppendFileOffset(std::string& out, const Entry& e) const {
    const uint32_t offset = table_->translator->RvaToRawOffset(e.rva);
    if (offset == kOutOfImage) out += kOutOfRangeText;
    else AppendHex(out, offset, 8);
}

// None comes back for a width of 0 or an RVA outside the file. Otherwise the bytes are taken as
// one run when the snapshot holds them that way, else byte by byte; any byte ByteAt reports as
// negative gives ReadFailed.
RelocationTarget ReadRelocationTarget(const RelocationTable& table, uint32_t rva, unsigned type) {
    RelocationTarget target;
    const unsigned width = RelocationTargetWidth(type, table.machine);
    if (width == 0) return target;
    const uint32_t offset = table.translator->RvaToRawOffset(rva);
    if (offset == kOutOfImage) return target;
    target.width = width;
    uint8_t bytes[8];
    if (const uint8_t* run = table.targets.Run(offset, width)) {
        std::memcpy(bytes, run, width);
    } else {
        for (unsigned i = 0; i < width; ++i) {
            const int b = table.targets.ByteAt(uint64_t{offset} + i);
            if (b < 0) {
                target.state = RelocationTarget::State::ReadFailed;
                return target;
            }
            bytes[i] = static_cast<uint8_t>(b);
        }
    }
    target.state = RelocationTarget::State::Value;
    // The bytes are taken low byte first: 78 56 34 12 with width 4 gives 0x12345678.
    target.value = LittleEndian(bytes, width);
    return target;
}

// A value takes 2 hex digits per byte, so a DIR64 target prints 16 digits and a HIGHLOW target 8.
void RelocationEntryRows::AppendTarget(std::string& out, const Entry& e) const {
    const RelocationTarget target = ReadRelocationTarget(*table_, e.rva, e.type);
    switch (target.state) {
        case RelocationTarget::State::None: out += '-'; break;
        case RelocationTarget::State::ReadFailed: out += kReadFailedText; break;
        case RelocationTarget::State::Value: AppendHex(out, target.value, static_cast<int>(2 * target.width)); break;
    }
}

// With the page column hidden, the column index is moved up by one so the switch always uses the
// full numbering.
void RelocationEntryRows::AppendCell(std::string& out, size_t row, size_t column) const {
    const Entry e = At(row);
    if (!withPage_) ++column;
    switch (column) {
        case 0: AppendHex(out, e.pageRva, 8); break;
        case 1: out += RelocationTypeName(e.type, table_->machine); break;
        case 2: AppendHex(out, e.offset, 3); break;
        case 3: AppendHex(out, e.rva, 8); break;
        case 4: AppendFileOffset(out, e); break;
        case 5: AppendTarget(out, e); break;
        default: break;
    }
}

// Builds a whole row's text. When the type has a name, the fixed-width cells go into a stack
// buffer with two spaces between them and are appended at once. An unnamed type falls back to
// RowTable's generic text.
void RelocationEntryRows::AppendRowText(std::string& out, size_t row) const {
    const Entry e = At(row);
    const MachineFamily family = FamilyOf(table_->machine);
    const char* name = TypeName(e.type, family);
    if (name == nullptr) {
        RowTable::AppendRowText(out, row);
        return;
    }
    // The cells put together on the stack, written with one append.
    char text[8 + 2 + 24 + 2 + 3 + 2 + 8 + 2 + 16 + 2 + 16];
    char* at = text;
    auto gap = [&] {
        std::memcpy(at, "  ", 2);
        at += 2;
    };
    if (withPage_) {
        AppendHex8(at, e.pageRva);
        gap();
    }
    const size_t nameLength = std::strlen(name);
    std::memcpy(at, name, nameLength);
    at += nameLength;
    gap();
    *at++ = hextext::kUpper[(e.offset >> 8) & 0xF];
    *at++ = hextext::kUpper[(e.offset >> 4) & 0xF];
    *at++ = hextext::kUpper[e.offset & 0xF];
    gap();
    AppendHex8(at, e.rva);
    gap();
    out.append(text, static_cast<size_t>(at - text));
    // The file offset and target use the same helpers as AppendCell, so both paths give the same
    // text for them.
    AppendFileOffset(out, e);
    out += "  ";
    AppendTarget(out, e);
}

// ---- the load ----------------------------------------------------------------------------

RelocationListing ListRelocations(const ViewerFile& source, const SectionList& sections,
                                  const AddressTranslator* translator, bool readFromFile) {
    // The status starts at zero counts so that every early return still carries one.
    RelocationListing listing;
    listing.status = "[重定位块]数目：0  [重定位项]数目：0";
    const ImageFile* file = source.Image();
    if (file == nullptr || !IsPeFile(*file)) return listing;

    auto table = std::make_shared<RelocationTable>();
    table->machine = GetMachine(*file);
    // A given translator is borrowed only when reading from the file, where the rows must not
    // outlive it anyway. Otherwise the table makes its own, so the rows can outlive the caller's
    // objects.
    if (translator != nullptr && readFromFile) table->translator = BorrowTranslator(*translator);
    else table->translator = MakeOwnedTranslator(sections, *file);
    const AddressTranslator& tr = *table->translator;
    // When reading from the file, the snapshot reads the open file when asked; otherwise the walk
    // below captures target bytes into it.
    table->targets = readFromFile ? FileSnapshot::ReadingFrom(*file) : FileSnapshot(*file);

    const DirectorySpan directory = LocateDirectory(*file, tr, kBaseRelocDirectory);
    listing.directory = directory;
    if (directory.Present()) {
        // Block after block to the directory's end. A block must hold its 8-byte header, an even
        // number of bytes, and lie inside both the directory and the file; the first that does
        // not ends the walk. Every block takes at least 8 bytes the file holds, so the walk and
        // what it keeps are bounded by the file.
        // The entries take at most the directory's bytes the file holds: one allocation.
        const uint64_t held = file->Size() > directory.offset ? file->Size() - directory.offset : 0;
        // A file of 0x3000 bytes with the directory at 0x2F00 and a size of 0x400 holds 0x100 of
        // its bytes, so 0x80 entries are reserved.
        table->entries.reserve(static_cast<size_t>(std::min<uint64_t>(directory.size, held) / 2));
        uint32_t at = 0;
        while (at < directory.size) {
            const uint64_t offset = uint64_t{directory.offset} + at;
            uint8_t header[kBlockHeaderSize];
            // Fewer than 8 bytes left in the directory, or a header the file cannot supply, ends
            // the walk as abnormal.
            if (directory.size - at < kBlockHeaderSize ||
                file->ReadAt(offset, header, sizeof header) < sizeof header) {
                table->abnormal = true;
                break;
            }
            RelocationBlock block;
            block.offset = static_cast<uint32_t>(offset);
            block.pageRva = static_cast<uint32_t>(LittleEndian(header, 4));
            block.sizeOfBlock = static_cast<uint32_t>(LittleEndian(header + 4, 4));
            // A SizeOfBlock of 0x0C gives 2 entries. A value of 0x0B (odd) or 4 (below the header)
            // ends the walk, and so does a block reaching past the directory or the file. Since
            // every kept block is at least 8 bytes, `at` always advances.
            if (block.sizeOfBlock < kBlockHeaderSize || block.sizeOfBlock % 2 != 0 ||
                block.sizeOfBlock > directory.size - at || offset + block.sizeOfBlock > file->Size()) {
                table->abnormal = true;
                break;
            }
            block.firstEntry = static_cast<uint32_t>(table->entries.size());
            block.entryCount = (block.sizeOfBlock - kBlockHeaderSize) / 2;
            const size_t old = table->entries.size();
            table->entries.resize(old + block.entryCount);
            // The entries are read straight into the vector. The check above keeps the block
            // inside the file.
            file->ReadAt(offset + kBlockHeaderSize, table->entries.data() + old, size_t{block.entryCount} * 2);
            // The words are stored little-endian in the file, so on a big-endian host each one has
            // its two bytes swapped.
            if constexpr (std::endian::native != std::endian::little)
                for (size_t i = old; i < table->entries.size(); ++i)
                    table->entries[i] = static_cast<uint16_t>(table->entries[i] << 8 | table->entries[i] >> 8);
            if (!readFromFile && block.entryCount != 0) {
                // The bytes the entries point at: the page as one piece when it lies in the file
                // as it lies in memory, else entry by entry.
                const uint32_t pageOffset = tr.RvaToRawOffset(block.pageRva);
                // The page lies in the file as it lies in memory when its last byte translates to
                // its first byte's offset plus 0xFFF; then one capture covers every entry of the
                // block.
                const uint32_t pageEnd = tr.RvaToRawOffset(block.pageRva + (kPageSize - 1));
                if (pageOffset != kOutOfImage && pageEnd == pageOffset + (kPageSize - 1)) {
                    table->targets.Capture(*file, pageOffset, kPageSize + 8);
                } else {
                    for (size_t i = old; i < table->entries.size(); ++i) {
                        // Each place gets 8 bytes, the widest target any type reads.
                        const uint32_t target = tr.RvaToRawOffset(block.pageRva + (table->entries[i] & 0x0FFFu));
                        if (target != kOutOfImage) table->targets.Capture(*file, target, 8);
                    }
                }
            }
            table->blocks.push_back(block);
            at += block.sizeOfBlock;
        }
    }
    // The counts cover the blocks kept before any abnormal block, not the directory's whole size.
    listing.status = Format("[重定位块]数目：%zu  [重定位项]数目：%zu", table->blocks.size(), table->entries.size());
    if (table->abnormal) listing.status += kRelocationAbnormal;
    listing.status += DirectoryNotes(directory);
    listing.table = table;
    // `listing.table` keeps its own share, so the table can be moved into the block rows.
    listing.blocks = RelocationBlockRows(std::move(table));
    return listing;
}

RelocationEntryRows ListRelocationEntries(const RelocationListing& listing, size_t block) {
    if (!listing.table || block >= listing.table->blocks.size()) return {};
    // A single block's rows leave out the page column, since every row would repeat the same page.
    return RelocationEntryRows(listing.table, block, block + 1, false);
}

RelocationEntryRows ListAllRelocationEntries(const RelocationListing& listing) {
    if (!listing.table) return {};
    // Rows over every block lead with the page RVA, so each row shows which block it came from.
    return RelocationEntryRows(listing.table, 0, listing.table->blocks.size(), true);
}

}  // namespace vantle

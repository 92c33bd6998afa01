#include "core/signature/RichHeader.h"

#include <algorithm>
#include <bit>

#include "core/image/ImageReader.h"
#include "core/image/LittleEndian.h"
#include "core/signature/Digest.h"

namespace vantle {

namespace {

constexpr uint32_t kDans = 0x536E6144;  // "DanS"
constexpr uint32_t kRich = 0x68636952;  // "Rich"
constexpr uint32_t kFirstOffset = 0x40;  // after the DOS header
constexpr uint32_t kSearchLimit = 1024 * 1024;

struct ProductName {
    uint16_t id;
    const char* name;
};

// Product ids that can be named with confidence; the rest are shown by number.
constexpr ProductName kProducts[] = {
    {0x0000, "Unmarked objects"},
    {0x0001, "Import0"},
    {0x0002, "Linker510"},
    {0x0004, "Linker600"},
    {0x0006, "Cvtres500"},
    {0x000A, "Utc12_C"},
    {0x000B, "Utc12_CPP"},
    {0x000E, "Masm613"},
    {0x00FF, "Cvtres1400"},
    {0x0100, "Export1400"},
    {0x0101, "Implib1400"},
    {0x0102, "Linker1400"},
    {0x0103, "Masm1400"},
    {0x0104, "Utc1900_C"},
    {0x0105, "Utc1900_CPP"},
};


}  // namespace

const char* RichProductName(uint16_t productId) {
    for (const ProductName& p : kProducts)
        if (p.id == productId) return p.name;
    return nullptr;
}

RichHeader ReadRichHeader(const ImageFile& file) {
    RichHeader rich;
    // The bytes before the PE header, read once.
    const uint64_t end = std::min<uint64_t>({GetNtHeadersOffset(file), file.Size(), kSearchLimit});
    if (end < kFirstOffset + 8) return rich;
    const std::vector<uint8_t> bytes = file.ReadZeroFilled(0, static_cast<size_t>(end));

    // The first end mark on a 4-byte boundary, with its key after it.
    size_t richAt = 0;
    for (size_t at = kFirstOffset; at + 8 <= bytes.size(); at += 4)
        if (Le32(&bytes[at]) == kRich) {
            richAt = at;
            break;
        }
    if (richAt != 0) {
        const uint32_t key = Le32(&bytes[richAt + 4]);
        // Its start mark, searched backwards.
        size_t dansAt = 0;
        for (size_t at = richAt; at >= kFirstOffset + 4;) {
            at -= 4;
            if ((Le32(&bytes[at]) ^ key) == kDans) {
                dansAt = at;
                break;
            }
        }
        if (dansAt == 0) return rich;
        rich.state = RichHeader::State::Complete;
        rich.startOffset = static_cast<uint32_t>(dansAt);
        rich.endOffset = static_cast<uint32_t>(richAt);
        rich.key = key;
    } else {
        // A start mark alone: "DanS" ^ key followed by the key three times.
        for (size_t at = kFirstOffset; at + 16 <= bytes.size(); at += 4) {
            const uint32_t key = Le32(&bytes[at + 4]);
            if ((Le32(&bytes[at]) ^ key) == kDans && Le32(&bytes[at + 8]) == key && Le32(&bytes[at + 12]) == key) {
                rich.state = RichHeader::State::NoEndMark;
                rich.startOffset = static_cast<uint32_t>(at);
                rich.key = key;
                break;
            }
        }
        return rich;
    }

    const size_t start = rich.startOffset;
    const uint32_t key = rich.key;
    rich.paddingValid = start + 16 <= rich.endOffset && Le32(&bytes[start + 4]) == key &&
                        Le32(&bytes[start + 8]) == key && Le32(&bytes[start + 12]) == key;

    // The checksum: the start offset, each byte before the start mark (but e_lfanew) rotated by
    // its offset, each entry's id rotated by its count.
    uint32_t checksum = static_cast<uint32_t>(start);
    for (size_t i = 0; i < start; ++i) {
        if (i >= 0x3C && i < 0x40) continue;
        checksum += std::rotl(uint32_t{bytes[i]}, static_cast<int>(i % 32));
    }
    for (size_t at = start + 16; at + 8 <= rich.endOffset; at += 8) {
        const uint32_t id = Le32(&bytes[at]) ^ key;
        const uint32_t count = Le32(&bytes[at + 4]) ^ key;
        RichEntry entry;
        entry.productId = static_cast<uint16_t>(id >> 16);
        entry.build = static_cast<uint16_t>(id & 0xFFFF);
        entry.count = count;
        entry.productName = RichProductName(entry.productId);
        rich.entries.push_back(entry);
        checksum += std::rotl(id, static_cast<int>(count % 32));
    }
    rich.computedChecksum = checksum;
    rich.checksumValid = checksum == key;

    Digest md5(DigestKind::Md5);
    for (size_t at = start; at < rich.endOffset; at += 4) {
        const uint32_t value = Le32(&bytes[at]) ^ key;
        const uint8_t clear[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                  static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
        md5.Update(clear, 4);
    }
    rich.hash = md5.FinishHex();
    return rich;
}

}  // namespace vantle

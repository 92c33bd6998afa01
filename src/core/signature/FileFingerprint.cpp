#include "core/signature/FileFingerprint.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

#include "core/image/AddressTranslator.h"
#include "core/image/ImageReader.h"
#include "core/image/ValueFormat.h"
#include "core/signature/Digest.h"

namespace vantle {

namespace {

constexpr size_t kBlockSize = 4 * 1024 * 1024;
// Blocks smaller than this are hashed on one thread: starting a second costs more than it saves.
constexpr size_t kParallelFrom = 256 * 1024;
// Sections whose running digests the pass keeps at once; a section that starts while this many
// are open (data overlapping that of many others) is hashed after the pass, on its own.
constexpr size_t kMaxOpenSections = 64;

// The running digests of one section while the pass is in its data.
struct OpenSection {
    size_t index = 0;
    uint64_t begin = 0;
    uint64_t end = 0;
    Digest md5{DigestKind::Md5};
    Digest sha256{DigestKind::Sha256};
    ByteCounts counts;
};

// The part of [begin, end) that lies in the block [blockBegin, blockEnd), as a piece of `block`.
struct Piece {
    const uint8_t* data = nullptr;
    size_t size = 0;
};
Piece Overlap(const uint8_t* block, uint64_t blockBegin, uint64_t blockEnd, uint64_t begin, uint64_t end) {
    uint64_t from = std::max(begin, blockBegin);
    uint64_t to = std::min(end, blockEnd);
    if (from >= to) return {};
    return {block + (from - blockBegin), static_cast<size_t>(to - from)};
}

// The authentihash: every byte before hashEnd except the CheckSum field and the certificate
// table's directory entry, then the zero padding; with any number of digests side by side.
class Authentihash {
public:
    Authentihash(const AuthenticodeLayout& layout, std::span<const DigestKind> kinds) : layout_(layout) {
        for (DigestKind kind : kinds) digests_.emplace_back(kind);
    }

    void Update(const uint8_t* block, uint64_t blockBegin, size_t size) {
        const uint64_t blockEnd = blockBegin + size;
        // The hashed ranges of this block around the two holes (which may lie in any order).
        uint64_t holes[2][2] = {{layout_.checksumOffset, layout_.checksumOffset + 4},
                                {layout_.securityEntryOffset, layout_.securityEntryOffset + 8}};
        if (holes[0][0] > holes[1][0]) std::swap(holes[0], holes[1]);
        uint64_t from = blockBegin;
        const uint64_t limit = std::min(blockEnd, layout_.hashEnd);
        for (auto& hole : holes) {
            if (hole[0] > from) Add(block, blockBegin, from, std::min(hole[0], limit));
            from = std::max(from, hole[1]);
        }
        Add(block, blockBegin, from, limit);
    }

    std::vector<std::string> Finish() {
        static const uint8_t zeros[8] = {};
        std::vector<std::string> values;
        for (Digest& d : digests_) {
            d.Update(zeros, static_cast<size_t>(layout_.zeroPadding));
            values.push_back(d.FinishHex());
        }
        return values;
    }

private:
    void Add(const uint8_t* block, uint64_t blockBegin, uint64_t from, uint64_t to) {
        if (from >= to) return;
        for (Digest& d : digests_) d.Update(block + (from - blockBegin), static_cast<size_t>(to - from));
    }

    AuthenticodeLayout layout_;
    std::vector<Digest> digests_;
};

double Entropy(const ByteCounts& counts) { return counts.Entropy(); }

}  // namespace

SectionData SectionDataRange(const SectionEntry& section, uint32_t fileAlignment, uint64_t fileSize) {
    const uint64_t pointer = section.PointerToRawData();
    const uint64_t claimedEnd = pointer + section.SizeOfRawData();
    SectionData data;
    data.begin = fileAlignment >= 0x200 ? pointer / 0x200 * 0x200 : pointer;
    data.end = std::min(claimedEnd, fileSize);
    data.beyondFile = claimedEnd > fileSize;
    if (data.begin > data.end) data.begin = data.end;
    return data;
}

std::optional<uint64_t> OverlayOffset(const ImageFile& file, const SectionList& sections) {
    const uint64_t fileSize = file.Size();
    uint64_t largest = 0;
    auto consider = [&](uint64_t offset, uint64_t size) {
        if (offset + size <= fileSize && offset + size > largest) largest = offset + size;
    };
    consider(uint64_t{GetNtHeadersOffset(file)} + 0x18, GetSizeOfOptionalHeader(file));
    for (const SectionEntry& s : sections.Records()) consider(s.PointerToRawData(), s.SizeOfRawData());
    const uint32_t directory = GetDataDirectoryOffset(file);
    const AddressTranslator translator(sections, file);
    for (uint32_t i = 0; i < 16; ++i) {
        if (i == 4) continue;  // the certificate table is appended data itself
        const uint32_t rva = file.Read32(uint64_t{directory} + i * 8);
        const uint32_t size = file.Read32(uint64_t{directory} + i * 8 + 4);
        const uint32_t offset = translator.RvaToRawOffset(rva);
        if (offset != kOutOfImage) consider(offset, size);
    }
    if (fileSize > largest) return largest;
    return std::nullopt;
}

AuthenticodeLayout GetAuthenticodeLayout(const ImageFile& file) {
    AuthenticodeLayout layout;
    const uint64_t fileSize = file.Size();
    layout.checksumOffset = uint64_t{GetNtHeadersOffset(file)} + 0x18 + 0x40;
    layout.securityEntryOffset = uint64_t{GetDataDirectoryOffset(file)} + 4 * 8;
    layout.certificateOffset = file.Read32(layout.securityEntryOffset);
    layout.certificateSize = file.Read32(layout.securityEntryOffset + 4);
    if (layout.HasCertificateTable() && layout.certificateOffset < fileSize) {
        layout.hashEnd = layout.certificateOffset;
    } else {
        layout.hashEnd = fileSize;
        layout.zeroPadding = (8 - fileSize % 8) % 8;
    }
    return layout;
}

std::vector<std::string> ComputeAuthentihashes(const ImageFile& file, std::span<const DigestKind> kinds) {
    Authentihash authentihash(GetAuthenticodeLayout(file), kinds);
    const uint64_t size = file.Size();
    const size_t bufferSize = static_cast<size_t>(std::min<uint64_t>(kBlockSize, std::max<uint64_t>(size, 1)));
    auto buffer = std::make_unique_for_overwrite<uint8_t[]>(bufferSize);
    for (uint64_t at = 0; at < size;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(bufferSize, size - at));
        const size_t got = file.ReadContents(at, buffer.get(), n);
        authentihash.Update(buffer.get(), at, got);
        if (got != n) break;
        at += n;
    }
    return authentihash.Finish();
}

uint64_t AddWords(uint64_t sum, const uint8_t* data, size_t size) {
    // 2^16 is 1 modulo 0xFFFF, so a little-endian dword adds the same as its two words to the
    // one's-complement sum: the dwords are added, four sums side by side, and folded at the end.
    uint64_t part[4] = {};
    size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        uint32_t d[4];
        std::memcpy(d, data + i, 16);
        part[0] += d[0];
        part[1] += d[1];
        part[2] += d[2];
        part[3] += d[3];
    }
    for (; i + 2 <= size; i += 2) part[0] += uint64_t{data[i]} | uint64_t{data[i + 1]} << 8;
    if (i < size) part[0] += data[i];
    // A part cannot overflow within one call of less than 64 GiB; the running sum
    // of a file of 16 GiB and more can, and 2^64 is 1 modulo 0xFFFF as well.
    for (uint64_t p : part) {
        sum += p;
        if (sum < p) sum += 1;
    }
    return sum;
}

uint32_t FinishChecksum(uint64_t wordSum, uint32_t stored, uint64_t fileSize) {
    while (wordSum >> 16) wordSum = (wordSum & 0xFFFF) + (wordSum >> 16);
    uint32_t sum = static_cast<uint32_t>(wordSum);
    // One's-complement subtraction of each half of the stored value.
    for (uint32_t half : {stored & 0xFFFF, stored >> 16}) {
        if (sum >= half) sum -= half;
        else sum = ((sum - half) & 0xFFFF) - 1;
    }
    return static_cast<uint32_t>(sum + fileSize);
}

FileFingerprint ComputeFingerprint(const ImageFile& file, const SectionList& sections,
                                   const FingerprintOptions& options) {
    FileFingerprint result;
    const uint64_t fileSize = file.Size();
    result.size = fileSize;
    const AuthenticodeLayout layout = GetAuthenticodeLayout(file);
    result.checksumStored = file.Read32(layout.checksumOffset);

    // The sections in the order their data starts.
    const uint32_t fileAlignment = GetFileAlignment(file);
    const auto& records = sections.Records();
    result.sections.resize(records.size());
    std::vector<size_t> order(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        result.sections[i].name = FormatSectionName(records[i].Name());
        result.sections[i].data = SectionDataRange(records[i], fileAlignment, fileSize);
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return result.sections[a].data.begin < result.sections[b].data.begin;
    });

    const std::optional<uint64_t> overlayOffset = OverlayOffset(file, sections);
    result.overlay.present = overlayOffset.has_value();
    result.overlay.offset = overlayOffset.value_or(fileSize);
    result.overlay.size = fileSize - result.overlay.offset;

    Digest md5(DigestKind::Md5), sha1(DigestKind::Sha1), sha256(DigestKind::Sha256);
    Digest overlaySha256(DigestKind::Sha256);
    ByteCounts overlayCounts;
    std::vector<DigestKind> authentihashKinds = {DigestKind::Sha256};
    if (options.authentihashSha1) authentihashKinds.push_back(DigestKind::Sha1);
    Authentihash authentihash(layout, authentihashKinds);
    uint64_t wordSum = 0;

    std::vector<std::unique_ptr<OpenSection>> open;
    std::vector<size_t> later;  // sections left for after the pass
    size_t next = 0;

    auto finishSection = [&](OpenSection& s) {
        SectionFingerprint& f = result.sections[s.index];
        f.md5 = s.md5.FinishHex();
        f.sha256 = s.sha256.FinishHex();
        f.entropy = Entropy(s.counts);
        f.computed = true;
    };

    const size_t bufferSize = static_cast<size_t>(std::min<uint64_t>(kBlockSize, std::max<uint64_t>(fileSize, 1)));
    std::unique_ptr<uint8_t[]> buffers[2] = {std::make_unique_for_overwrite<uint8_t[]>(bufferSize),
                                             std::make_unique_for_overwrite<uint8_t[]>(bufferSize)};
    int current = 0;
    size_t length = static_cast<size_t>(std::min<uint64_t>(bufferSize, fileSize));
    size_t got = file.ReadContents(0, buffers[current].get(), length);
    uint64_t position = 0;
    while (position < fileSize) {
        if (got != length) {
            result.readFailed = true;
            break;
        }
        const uint8_t* const block = buffers[current].get();
        const size_t blockSize = got;
        const uint64_t blockBegin = position;
        const uint64_t blockEnd = position + got;

        // Sections whose data starts in this block.
        while (next < order.size() && result.sections[order[next]].data.begin < blockEnd) {
            const size_t index = order[next++];
            const SectionData& d = result.sections[index].data;
            if (d.begin == d.end) continue;  // finished below, with no data
            if (open.size() >= kMaxOpenSections) {
                later.push_back(index);
                continue;
            }
            auto s = std::make_unique<OpenSection>();
            s->index = index;
            s->begin = d.begin;
            s->end = d.end;
            open.push_back(std::move(s));
        }

        // One half of the work on a second thread, the other here; the two touch different
        // digests of the same block. The halves are about even for a file of one large section (MD5 costs about twice a
        // SHA-256 or SHA-1 with the processor's SHA instructions); the reading of the next block
        // falls to this thread too.
        auto firstHalf = [&] {
            md5.Update(block, blockSize);
            authentihash.Update(block, blockBegin, blockSize);
            for (auto& s : open) {
                Piece p = Overlap(block, blockBegin, blockEnd, s->begin, s->end);
                s->sha256.Update(p.data, p.size);
                s->counts.Add(p.data, p.size);
            }
        };
        auto secondHalf = [&] {
            sha1.Update(block, blockSize);
            sha256.Update(block, blockSize);
            wordSum = AddWords(wordSum, block, blockSize);
            for (auto& s : open) {
                Piece p = Overlap(block, blockBegin, blockEnd, s->begin, s->end);
                s->md5.Update(p.data, p.size);
            }
            Piece p = Overlap(block, blockBegin, blockEnd, result.overlay.offset, fileSize);
            overlaySha256.Update(p.data, p.size);
            overlayCounts.Add(p.data, p.size);
        };
        const uint64_t nextPosition = blockEnd;
        const size_t nextLength = static_cast<size_t>(std::min<uint64_t>(bufferSize, fileSize - nextPosition));
        // The halves read only the block's constants above: `got` and `position` change for the
        // next block while the helper still runs.
        if (blockSize >= kParallelFrom) {
            std::thread helper(firstHalf);
            secondHalf();
            // The next block is read while the helper finishes.
            got = nextLength == 0 ? 0 : file.ReadContents(nextPosition, buffers[1 - current].get(), nextLength);
            helper.join();
        } else {
            firstHalf();
            secondHalf();
            got = nextLength == 0 ? 0 : file.ReadContents(nextPosition, buffers[1 - current].get(), nextLength);
        }
        length = nextLength;
        current = 1 - current;
        position = nextPosition;

        // Sections whose data ended in this block.
        std::erase_if(open, [&](const std::unique_ptr<OpenSection>& s) {
            if (s->end > position) return false;
            finishSection(*s);
            return true;
        });
    }

    result.md5 = md5.FinishHex();
    result.sha1 = sha1.FinishHex();
    result.sha256 = sha256.FinishHex();
    std::vector<std::string> authentihashes = authentihash.Finish();
    result.authentihashSha256 = authentihashes[0];
    if (options.authentihashSha1) result.authentihashSha1 = authentihashes[1];
    result.checksumComputed = FinishChecksum(wordSum, result.checksumStored, fileSize);
    if (result.overlay.present) {
        result.overlay.sha256 = overlaySha256.FinishHex();
        result.overlay.entropy = Entropy(overlayCounts);
    }
    if (result.readFailed) {
        open.clear();
        return result;
    }

    // Sections without data; then those left out of the pass, each read on its own while the
    // bytes read for them stay within the size of the file again.
    for (SectionFingerprint& f : result.sections) {
        if (f.data.begin != f.data.end) continue;
        f.md5 = Digest::Hex(DigestKind::Md5, {});
        f.sha256 = Digest::Hex(DigestKind::Sha256, {});
        f.computed = true;
    }
    uint64_t budget = std::max<uint64_t>(fileSize, 64 * 1024 * 1024);
    for (size_t index : later) {
        const SectionData& d = result.sections[index].data;
        if (d.end - d.begin > budget) continue;
        budget -= d.end - d.begin;
        OpenSection s;
        s.index = index;
        bool complete = true;
        for (uint64_t at = d.begin; at < d.end;) {
            size_t n = static_cast<size_t>(std::min<uint64_t>(bufferSize, d.end - at));
            if (file.ReadContents(at, buffers[0].get(), n) != n) {
                complete = false;
                break;
            }
            s.md5.Update(buffers[0].get(), n);
            s.sha256.Update(buffers[0].get(), n);
            s.counts.Add(buffers[0].get(), n);
            at += n;
        }
        if (complete) finishSection(s);
    }
    return result;
}

}  // namespace vantle

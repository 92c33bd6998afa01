#include "core/signature/FileFingerprint.h"

#include <algorithm>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/image/AddressTranslator.h"
#include "core/image/ImageReader.h"
#include "core/image/LoaderDirectory.h"
#include "core/image/OptionalHeader.h"
#include "core/image/ValueFormat.h"
#include "core/signature/Digest.h"

namespace vantle {

namespace {

constexpr size_t kBlockSize = 1024 * 1024;
// Blocks read ahead of the slower of the two threads: each thread runs through the blocks at its
// own pace, and waits only when it is this many blocks ahead of the other.
constexpr size_t kSlots = 4;
// Files smaller than this are hashed on one thread: starting a second costs more than it saves.
constexpr size_t kParallelFrom = 256 * 1024;
// Sections whose running digests the pass keeps at once; a section that starts while this many
// are open (data overlapping that of many others) is hashed after the pass, on its own.
constexpr size_t kMaxOpenSections = 64;

// A section's running digests, in two parts: one for each thread of the pass.
struct SectionSha256 {
    Digest sha256{DigestKind::Sha256};
    ByteCounts counts;
};
struct SectionMd5 {
    Digest md5{DigestKind::Md5};
};

// A section while the pass is in its data, as the reading thread keeps it.
struct OpenSection {
    size_t index = 0;
    uint64_t begin = 0;
    uint64_t end = 0;
    std::unique_ptr<SectionSha256> sha256 = std::make_unique<SectionSha256>();
    std::unique_ptr<SectionMd5> md5 = std::make_unique<SectionMd5>();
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
        const uint64_t entrySize = layout_.securityEntryBeyondCount ? 0 : 8;
        uint64_t holes[2][2] = {{layout_.checksumOffset, layout_.checksumOffset + 4},
                                {layout_.securityEntryOffset, layout_.securityEntryOffset + entrySize}};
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
    const LoaderLayout layout = ReadLoaderLayout(file);
    const AddressTranslator translator(sections, file);
    for (unsigned i = 0; i < layout.directoryCount; ++i) {
        if (i == kSecurityDirectory) continue;  // the certificate table is appended data itself
        const LoaderDirectory directory = ReadLoaderDirectory(file, layout, i);
        const uint32_t offset = translator.RvaToRawOffset(directory.virtualAddress);
        if (offset != kOutOfImage) consider(offset, directory.size);
    }
    if (fileSize > largest) return largest;
    return std::nullopt;
}

AuthenticodeLayout GetAuthenticodeLayout(const ImageFile& file) {
    AuthenticodeLayout layout;
    const uint64_t fileSize = file.Size();
    const LoaderLayout header = ReadLoaderLayout(file);
    layout.checksumOffset = header.optionalHeader + 0x40;
    layout.securityEntryOffset = header.DirectoryEntryOffset(kSecurityDirectory);
    const LoaderDirectory entry = ReadLoaderDirectory(file, header, kSecurityDirectory);
    layout.securityEntryBeyondCount = entry.beyondCount;
    layout.certificateOffset = entry.virtualAddress;
    layout.certificateSize = entry.size;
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

namespace {

// One block of the file in the ring of blocks, and what each thread is to do with its bytes.
struct Block {
    std::unique_ptr<uint8_t[]> data;
    uint64_t begin = 0;
    size_t size = 0;
    // The piece of the block each open section covers. A section's digests are read and updated
    // by one thread each, block after block; the piece of its last block carries them, and the
    // thread that finishes a part of the digests frees that part.
    struct SectionPiece {
        size_t index = 0;
        Piece piece;
        SectionSha256* sha256 = nullptr;
        SectionMd5* md5 = nullptr;
        std::unique_ptr<SectionSha256> lastSha256;
        std::unique_ptr<SectionMd5> lastMd5;
    };
    std::vector<SectionPiece> sections;
    Piece overlay;
};

// The ring's bookkeeping between the reading thread and the helper: how many blocks are ready,
// how many the helper is done with, and whether the reading has ended.
class BlockRing {
public:
    // Waits until block `k` is ready or the reading has ended without it; false then.
    bool WaitReady(size_t k) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ready_ > k || ended_; });
        return ready_ > k;
    }
    void Ready(size_t count) { Set([&] { ready_ = count; }); }
    void End() { Set([&] { ended_ = true; }); }
    // Waits until the helper is done with `count` blocks.
    void WaitDone(size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return done_ >= count; });
    }
    void Done(size_t count) { Set([&] { done_ = count; }); }

private:
    template <class Change>
    void Set(Change change) {
        {
            std::lock_guard lock(mutex_);
            change();
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    size_t ready_ = 0;
    size_t done_ = 0;
    bool ended_ = false;
};

// The sections' names and data ranges into `result`, and their indices in the order their data
// starts.
std::vector<size_t> StartSections(const ImageFile& file, const SectionList& sections, FileFingerprint& result) {
    const uint32_t fileAlignment = GetFileAlignment(file);
    const auto& records = sections.Records();
    result.sections.resize(records.size());
    std::vector<size_t> order(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        result.sections[i].name = FormatSectionName(records[i].Name());
        result.sections[i].data = SectionDataRange(records[i], fileAlignment, result.size);
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return result.sections[a].data.begin < result.sections[b].data.begin;
    });
    return order;
}

// After the pass: the digests of the sections without data, and of those left out of it (`later`),
// read through `buffer` (`blockSize` bytes).
void HashSectionsAfterThePass(const ImageFile& file, const std::vector<size_t>& later, uint8_t* buffer,
                              size_t blockSize, FileFingerprint& result) {
    const uint64_t fileSize = result.size;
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
        Digest sectionMd5(DigestKind::Md5), sectionSha256(DigestKind::Sha256);
        ByteCounts counts;
        bool complete = true;
        for (uint64_t at = d.begin; at < d.end;) {
            size_t n = static_cast<size_t>(std::min<uint64_t>(blockSize, d.end - at));
            if (file.ReadContents(at, buffer, n) != n) {
                complete = false;
                break;
            }
            sectionMd5.Update(buffer, n);
            sectionSha256.Update(buffer, n);
            counts.Add(buffer, n);
            at += n;
        }
        if (!complete) continue;
        SectionFingerprint& f = result.sections[index];
        f.md5 = sectionMd5.FinishHex();
        f.sha256 = sectionSha256.FinishHex();
        f.entropy = Entropy(counts);
        f.computed = true;
    }
}

}  // namespace

FileFingerprint ComputeFingerprint(const ImageFile& file, const SectionList& sections,
                                   const FingerprintOptions& options) {
    FileFingerprint result;
    const uint64_t fileSize = file.Size();
    result.size = fileSize;
    const AuthenticodeLayout layout = GetAuthenticodeLayout(file);
    result.checksumStored = file.Read32(layout.checksumOffset);

    const std::vector<size_t> order = StartSections(file, sections, result);

    const std::optional<uint64_t> overlayOffset = OverlayOffset(file, sections);
    result.overlay.present = overlayOffset.has_value();
    result.overlay.offset = overlayOffset.value_or(fileSize);
    result.overlay.size = fileSize - result.overlay.offset;

    // The work is split in two about even halves (MD5 costs about twice a SHA-256 or SHA-1 with
    // the processor's SHA instructions; the reading falls to the reading thread): the helper
    // keeps the file's MD5, the authentihash and the sections' SHA-256 and byte counts; the
    // reading thread the file's SHA-1 and SHA-256, the checksum, the sections' MD5 and the
    // overlay. No digest is touched by both.
    Digest md5(DigestKind::Md5), sha1(DigestKind::Sha1), sha256(DigestKind::Sha256);
    Digest overlaySha256(DigestKind::Sha256);
    ByteCounts overlayCounts;
    std::vector<DigestKind> authentihashKinds = {DigestKind::Sha256};
    if (options.authentihashSha1) authentihashKinds.push_back(DigestKind::Sha1);
    Authentihash authentihash(layout, authentihashKinds);
    uint64_t wordSum = 0;

    auto helperPart = [&](Block& b) {
        md5.Update(b.data.get(), b.size);
        authentihash.Update(b.data.get(), b.begin, b.size);
        for (Block::SectionPiece& s : b.sections) {
            s.sha256->sha256.Update(s.piece.data, s.piece.size);
            s.sha256->counts.Add(s.piece.data, s.piece.size);
            if (!s.lastSha256) continue;
            SectionFingerprint& f = result.sections[s.index];
            f.sha256 = s.lastSha256->sha256.FinishHex();
            f.entropy = Entropy(s.lastSha256->counts);
            s.lastSha256.reset();
        }
    };
    auto readerPart = [&](Block& b) {
        sha1.Update(b.data.get(), b.size);
        sha256.Update(b.data.get(), b.size);
        wordSum = AddWords(wordSum, b.data.get(), b.size);
        for (Block::SectionPiece& s : b.sections) {
            s.md5->md5.Update(s.piece.data, s.piece.size);
            if (!s.lastMd5) continue;
            result.sections[s.index].md5 = s.lastMd5->md5.FinishHex();
            s.lastMd5.reset();
        }
        overlaySha256.Update(b.overlay.data, b.overlay.size);
        overlayCounts.Add(b.overlay.data, b.overlay.size);
    };

    const size_t blockSize = static_cast<size_t>(std::min<uint64_t>(kBlockSize, std::max<uint64_t>(fileSize, 1)));
    const bool parallel = fileSize >= kParallelFrom;
    std::vector<Block> ring(parallel ? kSlots : 1);
    for (Block& b : ring) b.data = std::make_unique_for_overwrite<uint8_t[]>(blockSize);
    // Declared before the helper starts, so that they outlive it whatever ends the pass.
    std::vector<OpenSection> open;
    std::vector<size_t> finished;  // sections whose last block the pass has handed out
    std::vector<size_t> later;     // sections left for after the pass
    BlockRing state;
    std::thread helper;
    if (parallel) {
        helper = std::thread([&] {
            for (size_t k = 0; state.WaitReady(k); ++k) {
                helperPart(ring[k % ring.size()]);
                state.Done(k + 1);
            }
        });
    }
    // The helper ends with the reading, also when the reading ends by an exception.
    struct Join {
        BlockRing& state;
        std::thread& helper;
        ~Join() {
            state.End();
            if (helper.joinable()) helper.join();
        }
    } join{state, helper};

    size_t next = 0;
    uint64_t position = 0;
    for (size_t k = 0; position < fileSize; ++k) {
        Block& b = ring[k % ring.size()];
        if (parallel && k >= ring.size()) state.WaitDone(k + 1 - ring.size());
        b.begin = position;
        b.size = static_cast<size_t>(std::min<uint64_t>(blockSize, fileSize - position));
        if (file.ReadContents(position, b.data.get(), b.size) != b.size) {
            result.readFailed = true;
            break;
        }
        const uint64_t blockEnd = position + b.size;

        // Sections whose data starts in this block.
        while (next < order.size() && result.sections[order[next]].data.begin < blockEnd) {
            const size_t index = order[next++];
            const SectionData& d = result.sections[index].data;
            if (d.begin == d.end) continue;  // finished below, with no data
            if (open.size() >= kMaxOpenSections) {
                later.push_back(index);
                continue;
            }
            open.push_back({index, d.begin, d.end});
        }
        // Each open section's piece of the block; the digests of those that end here go with it.
        b.sections.clear();
        for (OpenSection& s : open) {
            Block::SectionPiece piece{s.index, Overlap(b.data.get(), position, blockEnd, s.begin, s.end),
                                      s.sha256.get(), s.md5.get(), nullptr, nullptr};
            if (s.end <= blockEnd) {
                piece.lastSha256 = std::move(s.sha256);
                piece.lastMd5 = std::move(s.md5);
                finished.push_back(s.index);
            }
            b.sections.push_back(std::move(piece));
        }
        std::erase_if(open, [&](const OpenSection& s) { return s.end <= blockEnd; });
        b.overlay = Overlap(b.data.get(), position, blockEnd, result.overlay.offset, fileSize);
        position = blockEnd;

        if (parallel) {
            state.Ready(k + 1);
        } else {
            helperPart(b);
        }
        readerPart(b);
    }
    state.End();
    if (helper.joinable()) helper.join();
    for (size_t index : finished) result.sections[index].computed = true;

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
    if (result.readFailed) return result;

    HashSectionsAfterThePass(file, later, ring[0].data.get(), blockSize, result);
    return result;
}

}  // namespace vantle

#pragma once
// Read-only access to one inspected file for the length of one operation.
//
// An ImageFile is opened by path (never for writing), or made over bytes in memory for tests
// and fuzzing; both answer the same reads. Reads are at absolute offsets: bytes the file does
// not hold are simply not returned, and an offset of 0x80000000 or more cannot be reached at
// all (the readers treat it as "nothing there"). A small read-ahead window keeps byte-at-a-time
// scans from costing a system call per byte. The file is closed when the object dies.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantle {

class ImageFile {
public:
    // Offsets at or above this limit cannot be sought; reads there return nothing.
    static constexpr uint64_t kSeekLimit = 0x80000000u;

    // Opens a regular file read-only. On failure returns nullopt and, when `error` is given,
    // a short reason (for example "No such file or directory", "Is a directory").
    static std::optional<ImageFile> Open(const std::string& path, std::string* error = nullptr);
    // An image held in memory (a copy of `bytes`).
    static ImageFile FromBytes(std::span<const uint8_t> bytes);

    ImageFile(ImageFile&&) noexcept;
    ImageFile& operator=(ImageFile&&) noexcept;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;
    ~ImageFile();

    // Size of the file in bytes when it was opened.
    uint64_t Size() const { return size_; }

    // Copies up to `count` bytes from `offset` into `out` and returns how many were copied:
    // fewer at the end of the file, none past it or at offsets of kSeekLimit and above.
    size_t ReadAt(uint64_t offset, void* out, size_t count) const;

    // Copies up to `count` bytes of the file's contents from `offset`, past kSeekLimit too: for
    // digests of the whole file, which read it once from the first byte to the last. Returns how
    // many were copied (fewer at the end of the file, or when it cannot be read further).
    size_t ReadContents(uint64_t offset, void* out, size_t count) const;

    // The byte at `offset`, or -1 when there is none (end of file or unreachable offset).
    int ByteAt(uint64_t offset) const {
        if (offset >= windowStart_ && offset - windowStart_ < windowLength_)
            return window_[offset - windowStart_];
        return SlowByteAt(offset);
    }

    // The bytes [offset, offset + length) as one run, read into the read-ahead window when they are
    // not there already; nullptr unless the file holds all of them, below kSeekLimit, and they fit
    // the window (at most kRunLimit bytes). The run stays valid until the next read.
    static constexpr size_t kRunLimit = 4 * 1024;
    const uint8_t* Run(uint64_t offset, size_t length) const {
        if (offset >= windowStart_ && offset - windowStart_ <= windowLength_ &&
            length <= windowLength_ - (offset - windowStart_))
            return window_.get() + (offset - windowStart_);
        return SlowRun(offset, length);
    }

    // Little-endian field of 1 to 8 bytes; missing high-order bytes are 0.
    uint64_t ReadLE(uint64_t offset, unsigned width) const;
    uint16_t Read16(uint64_t offset) const { return static_cast<uint16_t>(ReadLE(offset, 2)); }
    uint32_t Read32(uint64_t offset) const { return static_cast<uint32_t>(ReadLE(offset, 4)); }

    // Reads `count` bytes from `offset` into a zero-filled buffer of that size.
    std::vector<uint8_t> ReadZeroFilled(uint64_t offset, size_t count) const;

private:
    ImageFile() = default;
    int SlowByteAt(uint64_t offset) const;
    const uint8_t* SlowRun(uint64_t offset, size_t length) const;
    size_t RawRead(uint64_t offset, uint8_t* out, size_t count, uint64_t limit = kSeekLimit) const;

    static constexpr size_t kWindowSize = 16 * 1024;

    int fd_ = -1;
    uint64_t size_ = 0;
    std::vector<uint8_t> memory_;  // the whole image when memory-backed (fd_ < 0)

    // Read-ahead window over the file.
    mutable std::unique_ptr<uint8_t[]> window_;
    mutable uint64_t windowStart_ = 0;
    mutable size_t windowLength_ = 0;
};

}  // namespace vantle

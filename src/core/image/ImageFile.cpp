/*
 * Gives bounded reads of an image, either from an open descriptor or from a copy of bytes held in
 * memory; fd_ below 0 marks the memory form. Small reads from a descriptor go through a read-ahead
 * window, which SlowByteAt refills starting at the wanted offset, and SlowRun hands out a pointer
 * into that window. Larger reads and all in-memory reads go to RawRead, which clamps them to the
 * file size. Reads past the end come back short rather than failing, and ReadLE and ReadZeroFilled
 * build values and buffers on top of that.
 */
#include "core/image/ImageFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantle {

std::optional<ImageFile> ImageFile::Open(const std::string& path, std::string* error) {
    auto fail = [&](int err) -> std::optional<ImageFile> {
        if (error) *error = std::strerror(err);
        return std::nullopt;
    };
    if (path.empty()) return fail(ENOENT);
    // O_NONBLOCK keeps a named pipe from blocking the open; such files are refused below.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return fail(err);
    }
    // Directories get their own errno text; any other non-regular file gets a fixed message.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) return fail(EISDIR);
        if (error) *error = "Not a regular file";
        return std::nullopt;
    }
    ImageFile file;
    file.fd_ = fd;
    file.size_ = static_cast<uint64_t>(st.st_size);
    return file;
}

ImageFile ImageFile::FromBytes(std::span<const uint8_t> bytes) {
    ImageFile file;
    file.memory_.assign(bytes.begin(), bytes.end());
    file.size_ = file.memory_.size();
    return file;
}

ImageFile::ImageFile(ImageFile&& other) noexcept
    : fd_(other.fd_),
      size_(other.size_),
      memory_(std::move(other.memory_)),
      window_(std::move(other.window_)),
      windowStart_(other.windowStart_),
      windowLength_(other.windowLength_) {
    // The moved-from object gives up its descriptor, so its destructor does not close it, and it
    // keeps no window bytes.
    other.fd_ = -1;
    other.windowLength_ = 0;
}

ImageFile& ImageFile::operator=(ImageFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        size_ = other.size_;
        memory_ = std::move(other.memory_);
        window_ = std::move(other.window_);
        windowStart_ = other.windowStart_;
        windowLength_ = other.windowLength_;
        other.fd_ = -1;
        other.windowLength_ = 0;
    }
    return *this;
}

ImageFile::~ImageFile() {
    if (fd_ >= 0) ::close(fd_);
}

size_t ImageFile::RawRead(uint64_t offset, uint8_t* out, size_t count, uint64_t limit) const {
    // A read that starts at or past the size or the limit returns 0; one that starts inside is cut
    // at the file size.
    if (offset >= size_ || offset >= limit || count == 0) return 0;
    if (count > size_ - offset) count = static_cast<size_t>(size_ - offset);
    if (fd_ < 0) {
        std::memcpy(out, memory_.data() + offset, count);
        return count;
    }
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the file shrank or cannot be read: the rest is missing
        done += static_cast<size_t>(n);
    }
    return done;
}

int ImageFile::SlowByteAt(uint64_t offset) const {
    if (offset >= size_ || offset >= kSeekLimit) return -1;
    if (fd_ < 0) return memory_[offset];
    // Not zeroed: only the bytes a read puts in it are ever looked at, and a short file then
    // touches only the pages it fills.
    if (!window_) window_ = std::make_unique_for_overwrite<uint8_t[]>(kWindowSize);
    windowStart_ = offset;
    // The window now starts at offset, so window_[0] is that byte. windowLength_ can be below
    // kWindowSize near the end of the file.
    windowLength_ = RawRead(offset, window_.get(), kWindowSize);
    if (windowLength_ == 0) return -1;
    return window_[0];
}

const uint8_t* ImageFile::SlowRun(uint64_t offset, size_t length) const {
    if (length == 0 || length > kRunLimit || offset >= size_ || offset >= kSeekLimit) return nullptr;
    if (size_ - offset < length || kSeekLimit - offset < length) return nullptr;
    if (fd_ < 0) return memory_.data() + offset;
    if (SlowByteAt(offset) < 0 || windowLength_ < length) return nullptr;
    // The pointer stays good only until the next window refill, which reuses the same buffer.
    return window_.get();
}

size_t ImageFile::ReadAt(uint64_t offset, void* out, size_t count) const {
    auto* dst = static_cast<uint8_t*>(out);
    if (fd_ >= 0 && count < kWindowSize / 4) {
        // Small reads go through the read-ahead window.
        size_t done = 0;
        while (done < count) {
            int b = ByteAt(offset + done);
            if (b < 0) break;
            uint64_t pos = offset + done;
            // This copies as much of the current window as lies from pos onward, relying on ByteAt
            // having left pos inside the window.
            size_t avail = windowLength_ - static_cast<size_t>(pos - windowStart_);
            size_t take = count - done < avail ? count - done : avail;
            std::memcpy(dst + done, window_.get() + (pos - windowStart_), take);
            done += take;
        }
        return done;
    }
    return RawRead(offset, dst, count);
}

size_t ImageFile::ReadContents(uint64_t offset, void* out, size_t count) const {
    // With UINT64_MAX as the limit, only the file size bounds the read.
    return RawRead(offset, static_cast<uint8_t*>(out), count, UINT64_MAX);
}

uint64_t ImageFile::ReadLE(uint64_t offset, unsigned width) const {
    uint8_t bytes[8] = {};
    if (width > 8) width = 8;
    size_t got = ReadAt(offset, bytes, width);
    uint64_t value = 0;
    // Bytes are taken from the last one read down to the first, so the first byte ends up lowest:
    // bytes 34 12 give 0x1234. A short read builds the value from only the bytes it got.
    for (size_t i = got; i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}

std::vector<uint8_t> ImageFile::ReadZeroFilled(uint64_t offset, size_t count) const {
    std::vector<uint8_t> buffer(count, 0);
    // A short read leaves the rest of the buffer zero.
    ReadAt(offset, buffer.data(), count);
    return buffer;
}

}  // namespace vantle

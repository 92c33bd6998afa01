#include "core/viewers/FileSnapshot.h"

#include <cstring>

namespace vantle {

void FileSnapshot::Capture(const ImageFile& file, uint64_t offset, size_t length) {
    if (length == 0) return;
    // Only bytes the file holds and a reader can reach are worth copying.
    uint64_t limit = size_ < ImageFile::kSeekLimit ? size_ : ImageFile::kSeekLimit;
    if (offset >= limit) return;
    uint64_t last = offset + length - 1;
    if (last >= limit) last = limit - 1;
    for (uint64_t page = offset >> kPageBits; page <= last >> kPageBits; ++page) {
        if (slots_.count(page) != 0) continue;
        auto bytes = std::make_unique<uint8_t[]>(kPageSize);
        size_t got = file.ReadAt(page << kPageBits, bytes.get(), kPageSize);
        std::memset(bytes.get() + got, 0, kPageSize - got);
        slots_.emplace(page, static_cast<uint32_t>(pages_.size()));
        pages_.push_back(std::move(bytes));
    }
}

const uint8_t* FileSnapshot::Page(uint64_t page) const {
    if (page == lastPage_) return lastBytes_;
    auto it = slots_.find(page);
    if (it == slots_.end()) return nullptr;
    lastPage_ = page;
    lastBytes_ = pages_[it->second].get();
    return lastBytes_;
}

int FileSnapshot::ByteAt(uint64_t offset) const {
    if (offset >= size_ || offset >= ImageFile::kSeekLimit) return -1;
    const uint8_t* page = Page(offset >> kPageBits);
    if (page == nullptr) return -1;
    return page[offset & (kPageSize - 1)];
}

}  // namespace vantle

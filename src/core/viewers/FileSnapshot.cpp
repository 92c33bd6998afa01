/*
 * Keeps 64 KiB pieces of a file, read while it is open, indexed by piece number, and answers later
 * byte and run lookups from them. A snapshot made by ReadingFrom instead passes every lookup to
 * the file. Capture must cover the bytes before they are looked up, or ByteAt answers -1 and Run
 * nullptr.
 */
#include "core/viewers/FileSnapshot.h"

#include <cstring>

namespace vantle {

FileSnapshot FileSnapshot::ReadingFrom(const ImageFile& file) {
    FileSnapshot snapshot(file);
    // Setting file_ turns Capture into a no-op and sends Run and ByteAt to the file.
    snapshot.file_ = &file;
    return snapshot;
}

void FileSnapshot::Capture(const ImageFile& file, uint64_t offset, size_t length) {
    if (length == 0 || file_ != nullptr) return;
    // Only bytes the file holds and a reader can reach are worth copying.
    const uint64_t limit = size_ < ImageFile::kSeekLimit ? size_ : ImageFile::kSeekLimit;
    if (offset >= limit) return;
    // The range is clamped to the last reachable byte. Offset 0x1FFF0 with length 0x20 spans
    // pieces 1 and 2.
    uint64_t last = offset + length - 1;
    if (last >= limit) last = limit - 1;
    for (uint64_t piece = offset >> kPieceBits; piece <= last >> kPieceBits; ++piece) {
        if (piece == lastPiece_ || slots_.count(piece) != 0) continue;
        // Not zeroed first: the read fills it, and only a piece cut by the end of the file needs
        // its tail cleared.
        auto bytes = std::make_unique_for_overwrite<uint8_t[]>(kPieceSize);
        size_t got = file.ReadAt(piece << kPieceBits, bytes.get(), kPieceSize);
        // A read cut short by the end of the file leaves its tail zeroed.
        std::memset(bytes.get() + got, 0, kPieceSize - got);
        slots_.emplace(piece, static_cast<uint32_t>(pieces_.size()));
        // The new piece becomes the cached one, so the next capture or lookup in it skips the map.
        lastPiece_ = piece;
        lastBytes_ = bytes.get();
        pieces_.push_back(std::move(bytes));
    }
}

const uint8_t* FileSnapshot::Piece(uint64_t piece) const {
    if (piece == lastPiece_) return lastBytes_;
    auto it = slots_.find(piece);
    if (it == slots_.end()) return nullptr;
    lastPiece_ = piece;
    lastBytes_ = pieces_[it->second].get();
    return lastBytes_;
}

const uint8_t* FileSnapshot::Run(uint64_t offset, size_t length) const {
    if (file_ != nullptr) return file_->Run(offset, length);
    const uint64_t limit = size_ < ImageFile::kSeekLimit ? size_ : ImageFile::kSeekLimit;
    // Checking limit - offset < length tests the run's end without computing offset + length.
    if (length == 0 || offset >= limit || limit - offset < length) return nullptr;
    // A run that crosses a piece boundary is refused even when both pieces are held; the caller
    // reads it with ByteAt.
    if ((offset >> kPieceBits) != ((offset + length - 1) >> kPieceBits)) return nullptr;
    const uint8_t* piece = Piece(offset >> kPieceBits);
    return piece == nullptr ? nullptr : piece + (offset & (kPieceSize - 1));
}

int FileSnapshot::ByteAt(uint64_t offset) const {
    if (file_ != nullptr) return file_->ByteAt(offset);
    if (offset >= size_ || offset >= ImageFile::kSeekLimit) return -1;
    const uint8_t* piece = Piece(offset >> kPieceBits);
    if (piece == nullptr) return -1;
    return piece[offset & (kPieceSize - 1)];
}

}  // namespace vantle

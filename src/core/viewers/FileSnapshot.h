#pragma once
// Copies of the parts of a file that a list needs after the file was closed.
//
// A list of imports shows names that lie elsewhere in the file. Rather than one string per row
// (which a hostile file can make hundreds of times larger than itself, by pointing every entry
// at a long name), the list keeps the file's pages that hold the names, read while the file was
// open, and makes a name's text when the row is shown. The copy never exceeds the file: each
// piece of 64 KiB is read with one call and held once, however many rows point into it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/image/ImageFile.h"

namespace vantle {

class FileSnapshot {
public:
    FileSnapshot() = default;
    // Remembers the file's size, so bytes past its end answer as missing.
    explicit FileSnapshot(const ImageFile& file) : size_(file.Size()) {}
    // No copy: every byte is read from `file` when asked for, through its read-ahead window. For
    // rows whose texts are all made while the file is still open (the command-line tool); the
    // file must outlive the snapshot and everything holding it.
    static FileSnapshot ReadingFrom(const ImageFile& file);

    // Copies the pieces holding [offset, offset + length) from `file` unless already held.
    void Capture(const ImageFile& file, uint64_t offset, size_t length);

    // The byte at `offset` as ImageFile::ByteAt answers it (-1 past the end of the file and at
    // offsets that cannot be reached), provided it was captured; -1 for any other.
    int ByteAt(uint64_t offset) const;

    // The bytes [offset, offset + length) as one run when they lie in one captured piece (or,
    // reading from the file, fit its read-ahead window) and inside the file; nullptr otherwise
    // (read them with ByteAt). A run read from the file lasts until the next read.
    const uint8_t* Run(uint64_t offset, size_t length) const;

    // Number of pieces held and their bytes.
    size_t PieceCount() const { return pieces_.size(); }
    size_t HeldBytes() const { return pieces_.size() * kPieceSize; }

private:
    static constexpr unsigned kPieceBits = 16;
    static constexpr size_t kPieceSize = size_t{1} << kPieceBits;

    const uint8_t* Piece(uint64_t piece) const;

    uint64_t size_ = 0;
    const ImageFile* file_ = nullptr;  // read through instead of copying (ReadingFrom)
    std::vector<std::unique_ptr<uint8_t[]>> pieces_;
    std::unordered_map<uint64_t, uint32_t> slots_;  // piece number -> index in pieces_
    // The piece looked up last: names are mostly read one after another.
    mutable uint64_t lastPiece_ = UINT64_MAX;
    mutable const uint8_t* lastBytes_ = nullptr;
};

}  // namespace vantle

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "core/image/ImageFile.h"
#include "support/PeBuilder.h"

namespace vantle {
namespace {

using test::TempFile;

std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return v;
}

TEST(ImageFileTest, DiskAndMemoryAnswerAlike) {
    auto bytes = Pattern(100000);
    TempFile tmp(bytes);
    auto disk = ImageFile::Open(tmp.Path());
    ASSERT_TRUE(disk);
    ImageFile memory = ImageFile::FromBytes(bytes);
    for (const ImageFile* f : {&*disk, &memory}) {
        EXPECT_EQ(f->Size(), bytes.size());
        // Byte-at-a-time across read-ahead windows, and backwards.
        for (size_t i = 0; i < bytes.size(); i += 997) EXPECT_EQ(f->ByteAt(i), bytes[i]);
        for (size_t i = bytes.size(); i-- > 90000;) ASSERT_EQ(f->ByteAt(i), bytes[i]);
        EXPECT_EQ(f->ByteAt(bytes.size()), -1);
        EXPECT_EQ(f->ByteAt(ImageFile::kSeekLimit), -1);
        // Reads that run past the end are short; a large read bypasses the window.
        std::vector<uint8_t> buf(50000, 0xEE);
        EXPECT_EQ(f->ReadAt(bytes.size() - 10, buf.data(), 100), 10u);
        EXPECT_EQ(f->ReadAt(12345, buf.data(), buf.size()), buf.size());
        EXPECT_TRUE(std::equal(buf.begin(), buf.end(), bytes.begin() + 12345));
        EXPECT_EQ(f->ReadAt(bytes.size(), buf.data(), 1), 0u);
        // Little-endian fields keep the bytes that are there; the rest is 0.
        EXPECT_EQ(f->Read32(0), uint32_t{bytes[0]} | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24);
        EXPECT_EQ(f->Read32(bytes.size() - 1), bytes.back());
        auto zero = f->ReadZeroFilled(bytes.size() - 2, 4);
        EXPECT_EQ(zero, (std::vector<uint8_t>{bytes[bytes.size() - 2], bytes.back(), 0, 0}));
    }
}

TEST(ImageFileTest, OpenFailures) {
    std::string error;
    EXPECT_FALSE(ImageFile::Open("/nonexistent/vantle/file.exe", &error));
    EXPECT_EQ(error, "No such file or directory");
    TempFile tmp(std::string_view("x"));
    EXPECT_FALSE(ImageFile::Open(tmp.Dir(), &error));  // a folder cannot be opened as a file
    EXPECT_EQ(error, "Is a directory");
    EXPECT_FALSE(ImageFile::Open("", &error));
    // A named pipe would block a reader forever: it is refused, not waited on.
    std::string fifo = tmp.Dir() + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ImageFile::Open(fifo, &error));
    EXPECT_EQ(error, "Not a regular file");
}

TEST(ImageFileTest, NeverWritesToTheFile) {
    auto bytes = Pattern(4096);
    TempFile tmp(bytes);
    ASSERT_EQ(chmod(tmp.Path().c_str(), 0400), 0);  // read-only is enough
    auto f = ImageFile::Open(tmp.Path());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->ByteAt(4095), bytes[4095]);
}

}  // namespace
}  // namespace vantle

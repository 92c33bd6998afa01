#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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

// The open-file flags of every descriptor of this process that refers to `path`, as the kernel
// reports them in /proc/self/fdinfo.
std::vector<unsigned long> OpenFlagsOf(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path target = fs::canonical(path);
    std::vector<unsigned long> flags;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const fs::path link = fs::read_symlink(entry.path(), error);
        if (error || link != target) continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string key, value;
        while (info >> key >> value) {
            if (key == "flags:") flags.push_back(std::stoul(value, nullptr, 8));
        }
    }
    return flags;
}

// The promise never to write is checked on the descriptor itself: run as root, a read-only
// file mode would stop no write. (The kernel keeps no O_CREAT or O_TRUNC on an open file;
// that nothing was created or cut shows on the file.)
TEST(ImageFileTest, OpensTheFileForReadingOnly) {
    auto bytes = Pattern(4096);
    TempFile tmp(bytes);
    ASSERT_EQ(chmod(tmp.Path().c_str(), 0666), 0);  // writable by anyone: the mode stops nothing
    struct stat before {};
    ASSERT_EQ(stat(tmp.Path().c_str(), &before), 0);
    ASSERT_TRUE(OpenFlagsOf(tmp.Path()).empty());
    {
        auto file = ImageFile::Open(tmp.Path());
        ASSERT_TRUE(file);
        ImageFile moved = std::move(*file);  // one descriptor, whichever object holds it
        EXPECT_EQ(moved.ByteAt(4095), bytes[4095]);
        auto flags = OpenFlagsOf(tmp.Path());
        ASSERT_EQ(flags.size(), 1u);
        EXPECT_EQ(flags[0] & O_ACCMODE, static_cast<unsigned long>(O_RDONLY));
        EXPECT_EQ(flags[0] & (O_WRONLY | O_RDWR | O_APPEND | O_CREAT | O_TRUNC), 0u);
    }
    EXPECT_TRUE(OpenFlagsOf(tmp.Path()).empty()) << "the file stays open after the object died";
    struct stat after {};
    ASSERT_EQ(stat(tmp.Path().c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // A file refused after it was opened (not a regular file) is closed again at once.
    std::string fifo = tmp.Dir() + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    EXPECT_FALSE(ImageFile::Open(fifo));
    EXPECT_TRUE(OpenFlagsOf(fifo).empty());
}

}  // namespace
}  // namespace vantle

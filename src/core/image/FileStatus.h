#pragma once
// Size and times of a file by its path, as the file information summary shows them.

#include <cstdint>
#include <optional>
#include <string>

namespace vantle {

// Times are seconds since 1970-01-01 00:00:00 UTC.
struct FileStatus {
    uint64_t size = 0;
    int64_t creationTime = 0;   // birth time where the file system records it, else status change
    int64_t lastWriteTime = 0;
    int64_t lastAccessTime = 0;
};

// The status of the file at `path` (links followed); nullopt when it cannot be read.
std::optional<FileStatus> GetFileStatus(const std::string& path);

// A time as the signed 32-bit stamp the formatters take: times outside 0 .. 0x7FFFFFFF (before
// 1970 or after January 2038) become -1, which reads as meaningless.
int32_t ToTimeStamp32(int64_t seconds);

}  // namespace vantle

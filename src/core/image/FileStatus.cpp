/*
 * Reads a file's size and its creation, last-write and last-access times. It tries statx first,
 * because statx can report a birth time, and falls back to plain stat when statx is missing or not
 * allowed. It also clamps a time into the signed 32-bit stamp.
 */
#include "core/image/FileStatus.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>

namespace vantle {

std::optional<FileStatus> GetFileStatus(const std::string& path) {
    if (path.empty()) return std::nullopt;
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
        FileStatus status;
        status.size = sx.stx_size;
        // statx sets STATX_BTIME in stx_mask only when the file system gave a birth time;
        // otherwise the status change time stands in for creation.
        status.creationTime = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
        status.lastWriteTime = sx.stx_mtime.tv_sec;
        status.lastAccessTime = sx.stx_atime.tv_sec;
        return status;
    }
    // Kernels or sandboxes without statx: the plain status, which has no birth time.
    if (errno != ENOSYS && errno != EPERM) return std::nullopt;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    FileStatus status;
    status.size = static_cast<uint64_t>(st.st_size);
    status.creationTime = st.st_ctim.tv_sec;
    status.lastWriteTime = st.st_mtim.tv_sec;
    status.lastAccessTime = st.st_atim.tv_sec;
    return status;
}

int32_t ToTimeStamp32(int64_t seconds) {
    // Example: 0x80000000 seconds is above INT32_MAX and gives -1, as does any negative time.
    if (seconds < 0 || seconds > std::numeric_limits<int32_t>::max()) return -1;
    return static_cast<int32_t>(seconds);
}

}  // namespace vantle

/*
 * Walks the paths it is given into a flat list of file records in a fixed depth-first order. One
 * Walker owns the output vector and a set of (device, inode) pairs for the folders it has already
 * listed. That set is kept across every root. Root starts each path, Folder lists and sorts a
 * folder's names and recurses, and Entry records a file or follows a link once. A path that cannot
 * be read becomes an error record at its place in the walk, so failures keep their position.
 * ShardOf maps a relative path to one of `count` shares.
 */
#include "cli/ScanWalk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

namespace vantle::cli {

namespace {

// Whole seconds are scaled to nanoseconds before the fraction is added: 2 s and 5 ns give
// 2000000005.
int64_t MtimeNs(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + static_cast<int64_t>(st.st_mtim.tv_nsec);
}

class Walker {
public:
    explicit Walker(std::vector<ScanFile>& out) : out_(out) {}

    // A folder root starts with an empty relative path, so its children get their bare names; a
    // root that is a file keeps the path as given as its relative path.
    void Root(const std::string& root) {
        struct stat st {};
        if (::lstat(root.c_str(), &st) != 0) {
            Error(root, root, std::strerror(errno));
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            Folder(root, "", st);
            return;
        }
        Entry(root, root, st);
    }

private:
    // A path that is no folder (lstat's answer in `st`): a file, or a link followed once.
    void Entry(const std::string& path, const std::string& relative, struct stat st) {
        // `st` is taken by value so that stat's answer for the link's target can replace lstat's
        // answer for the link.
        if (S_ISLNK(st.st_mode)) {
            if (::stat(path.c_str(), &st) != 0) {
                Error(path, relative, std::strerror(errno));
                return;
            }
            if (S_ISDIR(st.st_mode)) return;  // links to folders are not followed
        }
        // Devices, pipes and sockets, whether reached directly or through a link, get no record at
        // all, not even an error.
        if (!S_ISREG(st.st_mode)) return;
        ScanFile file;
        file.path = path;
        file.relative = relative;
        file.size = static_cast<uint64_t>(st.st_size);
        file.mtimeNs = MtimeNs(st);
        out_.push_back(std::move(file));
    }

    void Folder(const std::string& path, const std::string& relative, const struct stat& st) {
        // A folder whose (device, inode) pair was already seen returns without a record; this also
        // holds when the same folder is named by two roots.
        if (!seen_.insert({st.st_dev, st.st_ino}).second) return;
        DIR* dir = ::opendir(path.c_str());
        if (dir == nullptr) {
            // A root folder has an empty relative path, so its error record shows the path as
            // given.
            Error(path, relative.empty() ? path : relative, std::strerror(errno));
            return;
        }
        std::vector<std::string> names;
        // All names are read and the handle is closed before recursing, so only one directory
        // handle is open at any time, whatever the depth.
        while (const dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            names.emplace_back(e->d_name);
        }
        ::closedir(dir);
        // std::string's operator< compares bytes, which fixes the order of siblings.
        std::sort(names.begin(), names.end());
        // A path that already ends in a slash gets none added, so a root of "/data/" yields
        // "/data/x", not "/data//x".
        const std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
        for (const std::string& name : names) {
            const std::string child = prefix + name;
            const std::string childRelative = relative.empty() ? name : relative + "/" + name;
            struct stat cst {};
            // A child that cannot be lstat'ed gets an error record, and its siblings are still
            // walked.
            if (::lstat(child.c_str(), &cst) != 0) {
                Error(child, childRelative, std::strerror(errno));
                continue;
            }
            if (S_ISDIR(cst.st_mode)) Folder(child, childRelative, cst);
            else Entry(child, childRelative, cst);
        }
    }

    // An error record leaves size and mtimeNs at 0.
    void Error(const std::string& path, const std::string& relative, const char* message) {
        ScanFile file;
        file.path = path;
        file.relative = relative;
        file.error = message;
        out_.push_back(std::move(file));
    }

    std::vector<ScanFile>& out_;
    std::set<std::pair<dev_t, ino_t>> seen_;
};

}  // namespace

// A single Walker serves every root, so its seen set spans all of them.
std::vector<ScanFile> WalkScanRoots(const std::vector<std::string>& roots) {
    std::vector<ScanFile> files;
    Walker walker(files);
    for (const std::string& root : roots) walker.Root(root);
    return files;
}

// Each byte is XORed into the hash and then multiplied in. A count of 0 returns 0 instead of
// dividing by zero, and a count of 1 always gives 0.
uint64_t ShardOf(const std::string& relative, uint64_t count) {
    uint64_t hash = 0xCBF29CE484222325u;
    for (char c : relative) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3u;
    }
    return count == 0 ? 0 : hash % count;
}

}  // namespace vantle::cli

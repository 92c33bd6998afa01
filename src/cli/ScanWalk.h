#pragma once
// The files a scan records: what the paths it is given name, walked in a fixed order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantle::cli {

struct ScanFile {
    std::string path;      // as walked: the root as given, then the names below it
    std::string relative;  // the path below the root named (the path as given for a file named)
    uint64_t size = 0;
    int64_t mtimeNs = 0;
    // A path that names nothing that can be read (a dangling link, a folder that cannot be
    // listed): its record is an error without views.
    std::optional<std::string> error;
};

// Walks `roots` in their order: a regular file (or a link to one) is one entry; a folder is
// walked recursively, its entries in byte order of their names, each folder once (a folder
// reached again through a bind mount is not walked twice); links to folders are not followed,
// and what is neither a file nor a folder (devices, pipes, sockets) is left out.
std::vector<ScanFile> WalkScanRoots(const std::vector<std::string>& roots);

// The share of a file: a hash (64-bit FNV-1a) of its relative path, modulo `count`.
uint64_t ShardOf(const std::string& relative, uint64_t count);

}  // namespace vantle::cli

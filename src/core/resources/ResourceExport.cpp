/*
 * Finds a leaf from user-written type, name and language strings, and writes exported bytes to a
 * path. FindLeaf walks the three tree levels in order and tests each node with Matches, which
 * compares named entries by their text and numbered ones by number or label. SaveToNewFile refuses
 * the inspected file itself, writes to a temporary file beside the target, syncs it and renames it
 * over the target, unlinking the temporary when a step fails. Fd closes the descriptor on every
 * early return.
 */
#include "core/resources/ResourceExport.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/resources/ResourceNames.h"

namespace vantle {

namespace {

// A leading '#' is dropped and the whole rest must parse: "#14" and "14" give 14, while "", "#",
// "14x" or a value beyond 32 bits give nothing.
std::optional<uint32_t> Number(std::string_view text, int base) {
    if (!text.empty() && text[0] == '#') text.remove_prefix(1);
    uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool Matches(const ResourceTree& tree, const ImageFile& file, uint32_t node, const std::string& wanted) {
    const ResourceNode& n = tree.nodes[node];
    if (n.Has(ResourceNode::kNamed)) return NodeName(tree, file, node) == wanted;
    // Languages compare as hex or by their full label, so "0409" matches 0x409; they never reach
    // the decimal test below.
    if (n.level == 2) return Number(wanted, 16) == n.id || LanguageLabel(n.id) == wanted;
    if (auto number = Number(wanted, 10); number && *number == n.id) return true;
    if (n.level == 0) {
        const char* standard = StandardTypeName(n.id);
        return (standard != nullptr && wanted == standard) || TypeLabel(n.id) == wanted;
    }
    return false;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    // Release hands the descriptor out so close can be called and its result checked without the
    // destructor closing it again.
    int Release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

}  // namespace

uint32_t FindLeaf(const ResourceTree& tree, const ImageFile& file, const std::string& type, const std::string& name,
                  const std::string& language) {
    for (uint32_t t = 0; t < tree.topCount; ++t) {
        const uint32_t ti = tree.topFirst + t;
        if (tree.nodes[ti].IsLeaf() || !Matches(tree, file, ti, type)) continue;
        for (uint32_t n = 0; n < tree.nodes[ti].childCount; ++n) {
            const uint32_t ni = tree.nodes[ti].firstChild + n;
            if (tree.nodes[ni].IsLeaf() || !Matches(tree, file, ni, name)) continue;
            for (uint32_t l = 0; l < tree.nodes[ni].childCount; ++l) {
                const uint32_t li = tree.nodes[ni].firstChild + l;
                if (!tree.nodes[li].IsLeaf()) continue;
                // An empty language takes the first leaf under the name; otherwise the first match
                // in tree order wins, and a type or name without one lets the search go on.
                if (language.empty() || Matches(tree, file, li, language)) return li;
            }
        }
    }
    return ResourceTree::kNoNode;
}

SaveResult SaveToNewFile(const std::string& path, std::span<const uint8_t> bytes, const std::string& inspectedPath) {
    SaveResult result;
    auto fail = [&](int error) {
        result.status = SaveResult::Failed;
        result.reason = std::strerror(error);
        return result;
    };
    // Comparing device and inode catches the inspected file under any name or link.
    struct stat target {}, inspected {};
    if (::stat(path.c_str(), &target) == 0 && ::stat(inspectedPath.c_str(), &inspected) == 0 &&
        target.st_dev == inspected.st_dev && target.st_ino == inspected.st_ino) {
        result.status = SaveResult::InspectedFile;
        return result;
    }
    if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) return fail(EISDIR);
    // mkstemp fills in the six X's; the temporary lies in the target's directory, so the rename
    // stays within one file system.
    std::string temporary = path + ".XXXXXX";
    Fd fd(::mkstemp(temporary.data()));
    if (fd.Get() < 0) return fail(errno);
    // mkstemp makes the file private; a saved file gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd.Get(), 0666 & ~mask);
    // A short write continues where it stopped, an interrupted one is retried, and a write of zero
    // bytes is reported as EIO.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::unlink(temporary.c_str());
            return fail(error);
        }
        done += static_cast<size_t>(n);
    }
    // EINVAL from fsync, which it gives for files that cannot be synced, is not treated as a
    // failure.
    if (::fsync(fd.Get()) != 0 && errno != EINVAL) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return fail(error);
    }
    if (::close(fd.Release()) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return fail(error);
    }
    return result;
}

}  // namespace vantle

/*
 * Changes files below a root by walking to the parent folder one descriptor at a time and then
 * acting on the last name relative to that descriptor. Both operations first split the path with
 * pieces(), then call openParent(), and only then touch the leaf. Because each step is relative to
 * a folder already held open, swapping a folder for a link midway cannot redirect the operation.
 */
#include "core/changes/work_tree_files.h"

#include <cerrno>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/identifiers.h"

namespace vesk::work_tree_files {
namespace {

// Sole owner of a file descriptor, with -1 for none. Moving leaves the source at -1, so a
// descriptor is closed once.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    ~Fd() { reset(); }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// The pieces of a relative path; nothing when it is absolute, empty or climbs with "..".
std::optional<std::vector<std::string>> pieces(std::string_view relative) {
    if (relative.empty() || relative.front() == '/') return std::nullopt;
    std::vector<std::string> result;
    std::size_t start = 0;
    // The bound includes size() so the last piece is handled, and empty pieces and "." are
    // dropped: "a//./b" gives "a" and "b", and "a/" gives just "a".
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        std::string_view piece = relative.substr(start, end - start);
        if (piece == "..") return std::nullopt;
        if (!piece.empty() && piece != ".") result.emplace_back(piece);
        start = end + 1;
    }
    // Paths such as "." leave no piece, and callers rely on at least one name for the leaf.
    if (result.empty()) return std::nullopt;
    return result;
}

struct Parent {
    Fd folder;
    std::string leaf;
    int error = 0;  // errno of the step that failed
};

// Opens every name but the last and returns the last as `leaf`; for "a/b/c.txt" the descriptor is
// that of a/b. On failure the folder is empty and `error` says why.
Parent openParent(const fs::path& root, const std::vector<std::string>& names, bool create) {
    Parent parent;
    // The root itself may be reached through a link; O_NOFOLLOW applies to the folders below it.
    parent.folder = Fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.folder) {
        parent.error = errno;
        return parent;
    }
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        const char* name = names[i].c_str();
        int next = ::openat(parent.folder.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create) {
            // EEXIST is no failure, as another process may have made the folder in between. The
            // second open applies O_NOFOLLOW again to whatever is there now.
            if (::mkdirat(parent.folder.get(), name, 0777) != 0 && errno != EEXIST) {
                parent.error = errno;
                parent.folder.reset();
                return parent;
            }
            next = ::openat(parent.folder.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            // Saved before reset(), whose close may overwrite errno.
            parent.error = errno;
            parent.folder.reset();
            return parent;
        }
        // The assignment closes the previous folder, which had to stay open until openat had used
        // it.
        parent.folder = Fd(next);
    }
    parent.leaf = names.back();
    return parent;
}

// A single write may take fewer bytes than asked, so the rest is offered again until none is left;
// an interrupted call is repeated.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

Removal remove(const fs::path& root, std::string_view relative) {
    auto names = pieces(relative);
    if (!names) return Removal::refused;
    Parent parent = openParent(root, *names, false);
    // A missing folder on the way means the file is gone too, hence `absent`; a link or a plain
    // file in its place is refused.
    if (!parent.folder) return parent.error == ENOENT ? Removal::absent : Removal::refused;
    struct stat info {};
    if (::fstatat(parent.folder.get(), parent.leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Removal::absent : Removal::refused;
    if (S_ISDIR(info.st_mode)) return Removal::refused;
    if (::unlinkat(parent.folder.get(), parent.leaf.c_str(), 0) != 0) return Removal::refused;
    return Removal::removed;
}

bool write(const fs::path& root, std::string_view relative, Entry entry, std::string_view bytes) {
    auto names = pieces(relative);
    if (!names) return false;
    Parent parent = openParent(root, *names, true);
    if (!parent.folder) return false;
    struct stat info {};
    // An empty folder in the way gives place to the file; one with anything in it is kept.
    if (::fstatat(parent.folder.get(), parent.leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode) &&
        ::unlinkat(parent.folder.get(), parent.leaf.c_str(), AT_REMOVEDIR) != 0)
        return false;
    // A fresh name beside the target, renamed over it: the target is never opened, so a link
    // there is replaced rather than written through.
    std::string scratch = ".vesk-write-" + newUUID();
    // The link text is stored as given and never resolved here.
    if (entry == Entry::link) {
        std::string target(bytes);
        if (::symlinkat(target.c_str(), parent.folder.get(), scratch.c_str()) != 0) return false;
    } else {
        mode_t mode = entry == Entry::executable ? 0777 : 0666;
        // O_EXCL makes the open fail if the scratch name already exists, instead of reusing that
        // file.
        Fd file(::openat(parent.folder.get(), scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!file) return false;
        if (!writeAll(file.get(), bytes)) {
            file.reset();
            ::unlinkat(parent.folder.get(), scratch.c_str(), 0);
            return false;
        }
    }
    // Both names are in the same folder, so the rename stays on one file system and replaces the
    // target in one step.
    if (::renameat(parent.folder.get(), scratch.c_str(), parent.folder.get(), parent.leaf.c_str()) != 0) {
        ::unlinkat(parent.folder.get(), scratch.c_str(), 0);
        return false;
    }
    return true;
}

}  // namespace vesk::work_tree_files

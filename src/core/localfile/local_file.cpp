/*
 * Opens regular files on local volumes and reads them by offset, in blocks of at most 64 KiB.
 * open() is the gate: it checks the path and then the descriptor, and the resulting object owns
 * that descriptor until it is moved from or destroyed. read() and forEachLine() both go through
 * readAt(), which leaves the descriptor's own file position alone. attributes() and folderAccess()
 * only ask about a path and open nothing.
 */
#include "core/localfile/local_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace vesk {
namespace {

double modificationTime(const struct stat& info) {
    return static_cast<double>(info.st_mtim.tv_nsec) / 1e9 + static_cast<double>(info.st_mtim.tv_sec);
}

// File systems whose contents live on another machine.
bool isRemote(const struct statfs& info) {
    // The cast keeps values with the top bit set, such as 0xFF534D42, comparable where f_type is a
    // signed 32-bit type.
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFE534D42:  // SMB2
    case 0xFF534D42:  // CIFS
    case 0x73757245:  // Coda
    case 0x5346414F:  // AFS
    case 0x6B414653:  // kAFS
    case 0x564C:      // NCP
    case 0x00C36400:  // Ceph
    case 0x47504653:  // GPFS
    case 0x013111A8:  // IBRIX
        return true;
    default:
        return false;
    }
}

ssize_t readAt(int fd, char* buffer, std::size_t count, std::int64_t offset) {
    for (;;) {
        ssize_t got = ::pread(fd, buffer, count, static_cast<off_t>(offset));
        // A signal that arrives before data is read fails with EINTR; that call is repeated
        // instead of reported as an error.
        if (got >= 0 || errno != EINTR) return got;
    }
}

}  // namespace

std::optional<LocalFile> LocalFile::open(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    // The path can change after lstat: O_NOFOLLOW then refuses a link, and O_NONBLOCK keeps the
    // open from waiting on a FIFO.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct statfs volume {};
    // Checks again on the descriptor, so the type, size, time and inode describe the file that was
    // really opened.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::fstatfs(fd, &volume) != 0 || isRemote(volume)) {
        ::close(fd);
        return std::nullopt;
    }
    return LocalFile(fd, static_cast<std::int64_t>(info.st_size), modificationTime(info),
                     static_cast<std::uint64_t>(info.st_ino));
}

// Leaves -1 in the source, so that only one object closes the descriptor.
LocalFile::LocalFile(LocalFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      size_(other.size_),
      modified_(other.modified_),
      inode_(other.inode_) {}

LocalFile& LocalFile::operator=(LocalFile&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        size_ = other.size_;
        modified_ = other.modified_;
        inode_ = other.inode_;
    }
    return *this;
}

LocalFile::~LocalFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::optional<std::string> LocalFile::read(std::int64_t offset, std::int64_t count) const {
    std::string collected;
    if (count <= 0) return collected;
    std::vector<char> scratch(static_cast<std::size_t>(std::clamp<std::int64_t>(count, 1, kBlockSize)));
    while (static_cast<std::int64_t>(collected.size()) < count) {
        // pread may return fewer bytes than asked, so the rest is computed anew each round: 100000
        // bytes take 65536 and then 34464 when both reads are full.
        auto wanted = std::min<std::int64_t>(count - static_cast<std::int64_t>(collected.size()),
                                             static_cast<std::int64_t>(scratch.size()));
        ssize_t got = readAt(descriptor_, scratch.data(), static_cast<std::size_t>(wanted), offset);
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        collected.append(scratch.data(), static_cast<std::size_t>(got));
        offset += got;
    }
    return collected;
}

std::optional<LocalFile::Attributes> LocalFile::attributes(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return Attributes{static_cast<std::int64_t>(info.st_size), modificationTime(info),
                      static_cast<std::uint64_t>(info.st_ino), S_ISREG(info.st_mode)};
}

LocalFile::FolderAccess LocalFile::folderAccess(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return (errno == EPERM || errno == EACCES) ? FolderAccess::denied : FolderAccess::missing;
    }
    return S_ISDIR(info.st_mode) ? FolderAccess::folder : FolderAccess::missing;
}

bool LocalFile::forEachLine(const std::string& path, std::int64_t offset, std::int64_t limit, bool skipsFirstLine,
                            std::size_t maxLine, const LineBody& body) {
    auto file = open(path);
    if (!file) return false;
    int fd = file->descriptor();

    bool dropping = false;  // the partial first line
    if (skipsFirstLine && offset > 0) {
        char before = 0;
        // An offset just after a line feed starts a whole line, which is kept. In a file of ab,
        // line feed, cd, offset 3 keeps cd and offset 4 drops d. A failed look back counts as a
        // cut line.
        dropping = readAt(fd, &before, 1, offset - 1) != 1 || before != '\n';
    }
    if (limit < 1) return true;

    bool skipping = false;  // a line longer than maxLine
    std::string pending;
    std::vector<char> block(static_cast<std::size_t>(kBlockSize));
    std::int64_t remaining = limit;
    while (remaining > 0) {
        auto wanted = static_cast<std::size_t>(std::min(remaining, kBlockSize));
        ssize_t got = readAt(fd, block.data(), wanted, offset);
        if (got < 0) return false;
        if (got == 0) {
            // The last line may lack a line feed; it is handed over only when the file ends, not
            // when the limit cuts it.
            if (!dropping && !skipping && !pending.empty()) body(pending);
            return true;
        }
        offset += got;
        remaining -= got;
        const char* start = block.data();
        const char* end = start + got;
        while (start < end) {
            const char* newline = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
            if (!newline) break;
            if (!dropping && !skipping) {
                pending.append(start, newline);
                if (pending.size() <= maxLine && !body(pending)) return true;
            }
            pending.clear();
            dropping = skipping = false;
            start = newline + 1;
        }
        if (!dropping && !skipping) {
            pending.append(start, end);
            // Gives up the line as soon as it is too long, so pending holds at most maxLine bytes
            // between blocks.
            if (pending.size() > maxLine) {
                pending.clear();
                skipping = true;
            }
        }
    }
    return true;
}

}  // namespace vesk

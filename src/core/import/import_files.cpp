/*
 * Opens and reads files that another program may be changing, and words each refusal as a
 * sentence. `read` goes through `open`, which checks the file behind the descriptor it returns, so
 * the path can't be swapped between check and use. Failures leave as ImportFileError, whose
 * message is put together from kind, errno and the last path component.
 */
#include "core/import/import_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {
namespace {

std::string lastComponent(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// `error` counts only for `system`, which leaves the switch for fileErrorSentence; the other kinds
// ignore it, so callers may pass 0.
std::string fileErrorMessage(ImportFileError::Kind kind, int error, const std::string& path) {
    std::string file = lastComponent(path);
    switch (kind) {
    case ImportFileError::Kind::link: return file + " is a link, not the browser's file.";
    case ImportFileError::Kind::notRegular: return file + " is not a regular file.";
    case ImportFileError::Kind::tooLarge: return file + " is too large to read.";
    case ImportFileError::Kind::system: break;
    }
    return fileErrorSentence(error, file);
}

}  // namespace

ImportError::ImportError(Kind kind, std::string detail, const std::string& message)
    : std::runtime_error(message), kind_(kind), detail_(std::move(detail)) {}

ImportError ImportError::unreadableBookmarks(const std::string& detail) {
    return ImportError(Kind::unreadableBookmarks, detail, "The bookmarks file could not be read. " + detail);
}

ImportError ImportError::unreadableHistory(const std::string& detail) {
    return ImportError(Kind::unreadableHistory, detail, "The history database could not be read. " + detail);
}

// The base class is initialised first, so the message is made from `path` before the move into
// `path_` empties it.
ImportFileError::ImportFileError(Kind kind, int error, std::string path)
    : std::runtime_error(fileErrorMessage(kind, error, path)), kind_(kind), error_(error), path_(std::move(path)) {}

std::string fileErrorSentence(int error, const std::string& file) {
    // Without a privacy layer of its own, a refusal by the system reads as a permission problem.
    if (error == EACCES || error == EPERM) return "Your account does not have permission to read " + file + ".";
    return file + " could not be opened. " + std::strerror(error) + ".";
}

namespace ImportFiles {

// The source is left with -1, which its destructor skips, so the descriptor is closed once.
OpenFile::OpenFile(OpenFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), size_(other.size_) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        size_ = other.size_;
    }
    return *this;
}

OpenFile::~OpenFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

OpenFile open(const std::string& path) {
    // O_NOFOLLOW guards the last component alone; links among the folders are still followed.
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang before fstat could reject
    // it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        if (error == ELOOP) throw ImportFileError(ImportFileError::Kind::link, error, path);
        throw ImportFileError(ImportFileError::Kind::system, error, path);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Saved first, since close may overwrite errno.
        int error = errno;
        ::close(fd);
        throw ImportFileError(ImportFileError::Kind::system, error, path);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw ImportFileError(ImportFileError::Kind::notRegular, 0, path);
    }
    return OpenFile(fd, static_cast<std::int64_t>(info.st_size));
}

std::string read(const std::string& path, std::int64_t limit) {
    OpenFile file = open(path);
    if (file.size() > limit) throw ImportFileError(ImportFileError::Kind::tooLarge, 0, path);
    std::string data;
    // The spare byte leaves room for the read that returns 0. A steady file of 10 bytes gets a
    // buffer of 11: one read brings 10, the next finds the end, and the buffer never grows.
    data.resize(static_cast<std::size_t>(file.size()) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == data.size()) {
            // A full buffer larger than `limit` already proves the file too large, so a file that
            // keeps growing can't keep the loop running.
            if (static_cast<std::int64_t>(data.size()) > limit) break;
            data.resize(data.size() + 65536);
        }
        ssize_t got = ::read(file.descriptor(), data.data() + filled, data.size() - filled);
        // A signal interrupted the read before any data came; nothing is lost by trying again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw ImportFileError(ImportFileError::Kind::system, errno, path);
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    // The file may have grown since fstat.
    if (static_cast<std::int64_t>(filled) > limit) throw ImportFileError(ImportFileError::Kind::tooLarge, 0, path);
    data.resize(filled);
    return data;
}

bool isLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace ImportFiles
}  // namespace vesk

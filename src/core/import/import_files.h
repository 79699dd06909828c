#pragma once
// Errors of the import readers, and the guarded read of another browser's small files.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vesk {

// What a reader could not make of a file; `what()` is the sentence shown to the user.
class ImportError : public std::runtime_error {
public:
    enum class Kind { unreadableBookmarks, unreadableHistory };

    static ImportError unreadableBookmarks(const std::string& detail);
    static ImportError unreadableHistory(const std::string& detail);

    Kind kind() const { return kind_; }
    const std::string& detail() const { return detail_; }
    bool operator==(const ImportError& other) const { return kind_ == other.kind_ && detail_ == other.detail_; }

private:
    ImportError(Kind kind, std::string detail, const std::string& message);
    Kind kind_;
    std::string detail_;
};

// A refused or failed open or read of another browser's file.
class ImportFileError : public std::runtime_error {
public:
    enum class Kind {
        link,        // the path is a symbolic link
        notRegular,  // a folder, FIFO, socket or device
        tooLarge,    // over the caller's limit
        system,      // the open or read failed with `error()`
    };

    ImportFileError(Kind kind, int error, std::string path);

    Kind kind() const { return kind_; }
    int error() const { return error_; }
    const std::string& path() const { return path_; }

private:
    Kind kind_;
    int error_;
    std::string path_;
};

// The sentence for a failed open of `file` (a last path component) with `error`.
std::string fileErrorSentence(int error, const std::string& file);

namespace ImportFiles {

// A read-only descriptor of a regular file, opened without following a link and without blocking
// on a FIFO, checked with fstat of that same descriptor; closed with the object.
class OpenFile {
public:
    explicit OpenFile(int descriptor, std::int64_t size) : descriptor_(descriptor), size_(size) {}
    OpenFile(OpenFile&& other) noexcept;
    OpenFile& operator=(OpenFile&& other) noexcept;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile();

    int descriptor() const { return descriptor_; }
    std::int64_t size() const { return size_; }

private:
    int descriptor_;
    std::int64_t size_;
};

// Throws ImportFileError.
OpenFile open(const std::string& path);

// The whole file, at most `limit` bytes; throws ImportFileError.
std::string read(const std::string& path, std::int64_t limit);

// Whether the path itself is a symbolic link; false when it cannot be examined.
bool isLink(const std::string& path);

}  // namespace ImportFiles
}  // namespace vesk

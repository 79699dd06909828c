#pragma once
// Reading files that may be large or that we do not own: positional reads in blocks through a
// descriptor opened without following a link, regular files on local volumes only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

class LocalFile {
public:
    enum class FolderAccess { folder, missing, denied };

    struct Attributes {
        std::int64_t size = 0;
        double modified = 0;  // seconds since 1970, with nanoseconds as the fraction
        std::uint64_t inode = 0;
        bool isRegular = false;
    };

    // Called with each line, without its line feed; returns false to stop.
    using LineBody = std::function<bool(std::string_view line)>;

    static constexpr std::int64_t kBlockSize = 65536;

    // Opens a regular file on a local volume; nothing for a link, folder, special file or remote file.
    static std::optional<LocalFile> open(const std::string& path);

    LocalFile(LocalFile&& other) noexcept;
    LocalFile& operator=(LocalFile&& other) noexcept;
    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;
    ~LocalFile();

    // Up to `count` bytes from `offset`; shorter only at the end of the file; nothing on a read error.
    std::optional<std::string> read(std::int64_t offset, std::int64_t count) const;

    int descriptor() const { return descriptor_; }
    std::int64_t size() const { return size_; }
    double modified() const { return modified_; }
    std::uint64_t inode() const { return inode_; }

    // The path itself, a link described rather than followed.
    static std::optional<Attributes> attributes(const std::string& path);
    // Follows links: `folder` for a directory, `denied` when refused (EPERM, EACCES), else `missing`.
    static FolderAccess folderAccess(const std::string& path);

    // Reads at most `limit` bytes from `offset` and hands over each whole line of at most `maxLine`
    // bytes (longer lines are skipped whole). With `skipsFirstLine` a line cut by the offset is dropped.
    // True when read to the limit, the end or until the body stopped; false when it cannot be read.
    static bool forEachLine(const std::string& path, std::int64_t offset, std::int64_t limit, bool skipsFirstLine,
                            std::size_t maxLine, const LineBody& body);

private:
    LocalFile(int descriptor, std::int64_t size, double modified, std::uint64_t inode)
        : descriptor_(descriptor), size_(size), modified_(modified), inode_(inode) {}

    int descriptor_ = -1;
    std::int64_t size_ = 0;
    double modified_ = 0;
    std::uint64_t inode_ = 0;
};

}  // namespace vesk

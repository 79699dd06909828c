#include "core/files/private_files.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <glib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/identifiers.h"
#include "core/base/main_loop.h"

namespace vesk {

FileError::FileError(int code, fs::path path)
    : FileError(code, path, path.filename().string() + ": " + std::strerror(code)) {}

FileError::FileError(int code, fs::path path, const std::string& message)
    : std::runtime_error(message), code_(code), path_(std::move(path)) {}

namespace private_files {
namespace {

bool writeAll(int fd, std::string_view bytes, int& error) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

enum class Entry { skipped, file, folder };

// Opens the entry itself (never a link's target) and tightens that very inode.
Entry tightenEntry(const std::string& path, uid_t owner, bool& changed) {
    changed = false;
    int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Entry::skipped;
    struct stat info {};
    Entry kind = Entry::skipped;
    if (::fstat(fd, &info) == 0 && info.st_uid == owner) {
        if (S_ISDIR(info.st_mode)) kind = Entry::folder;
        if (S_ISREG(info.st_mode)) kind = Entry::file;
    }
    if (kind != Entry::skipped && (info.st_mode & 0077) != 0) {
        std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
        changed = ::chmod(byDescriptor.c_str(), info.st_mode & 0700) == 0;
    }
    ::close(fd);
    return kind;
}

void visit(const std::string& path, uid_t owner, int& count) {
    bool changed = false;
    Entry kind = tightenEntry(path, owner, changed);
    if (changed) ++count;
    if (kind != Entry::folder) return;
    DIR* folder = ::opendir(path.c_str());
    if (!folder) return;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(folder)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(folder);
    for (const auto& name : names) visit(path + "/" + name, owner, count);
}

constexpr time_t kStaleAfterSeconds = 60;

// The name of the file a temporary ".<name>.<UUID>.tmp" was written for; nothing for other names.
std::optional<std::string> temporaryTarget(std::string_view name) {
    constexpr std::size_t kSuffix = 1 + 36 + 4;  // ".<UUID>.tmp"
    if (name.size() < 2 + kSuffix || name.front() != '.' || !name.ends_with(".tmp")) return std::nullopt;
    std::string_view middle = name.substr(name.size() - kSuffix, kSuffix);
    if (middle.front() != '.' || !normalizedUUID(middle.substr(1, 36))) return std::nullopt;
    return std::string(name.substr(1, name.size() - 1 - kSuffix));
}

void removeTemporaries(const fs::path& folder, const std::function<bool(const std::string&)>& owns) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        auto target = temporaryTarget(it->path().filename().string());
        if (!target || !owns(*target)) continue;
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        // A younger file may belong to a write still under way.
        if (info.st_mtime > ::time(nullptr) - kStaleAfterSeconds) continue;
        ::unlink(it->path().c_str());
    }
}

// Makes a finished rename survive a crash of the machine; a failure here loses nothing already written.
void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

struct LinkReporter {
    std::mutex lock;
    std::function<void(const std::string&)> report;
    std::set<fs::path> told;
};

LinkReporter& linkReporter() {
    static auto* reporter = new LinkReporter;
    return *reporter;
}

bool isLink(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

FileError linkRefused(const fs::path& file) {
    FileError refused(ELOOP, file,
                      "Vesk didn’t write " + file.string() +
                          " because it is a link to another file. Delete the link, "
                          "and Vesk will make the file again.");
    auto& reporter = linkReporter();
    std::lock_guard held(reporter.lock);
    if (reporter.report && reporter.told.insert(file).second) {
        main_loop::post([report = reporter.report, sentence = std::string(refused.what())] { report(sentence); });
    }
    return refused;
}

void reportRefusedLinks(std::function<void(const std::string& sentence)> report) {
    auto& reporter = linkReporter();
    std::lock_guard held(reporter.lock);
    reporter.report = std::move(report);
    reporter.told.clear();
}

void refuseLink(const fs::path& file) {
    if (isLink(file)) throw linkRefused(file);
}

namespace {

// A link is never moved aside either: a store that cannot move its file writes none this run.
std::optional<fs::path> refusedAside(const fs::path& link) {
    linkRefused(link);  // told to the reporter
    return std::nullopt;
}

}  // namespace

int openForWriting(const fs::path& file, int flags) {
    int fd = ::open(file.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    int code = errno;
    // O_EXCL answers EEXIST for a link, O_NOFOLLOW ELOOP.
    if ((code == ELOOP || code == EEXIST) && isLink(file)) throw linkRefused(file);
    throw FileError(code, file);
}

void createFolder(const fs::path& folder) {
    if (folder.empty()) return;
    std::error_code error;
    if (fs::is_directory(folder, error)) return;
    createFolder(folder.parent_path());
    if (::mkdir(folder.c_str(), 0700) != 0) {
        if (errno == EEXIST && fs::is_directory(folder, error)) return;
        throw FileError(errno, folder);
    }
    // The creation mask may have removed owner bits.
    ::chmod(folder.c_str(), 0700);
}

void write(std::string_view bytes, const fs::path& target) {
    fs::path folder = target.parent_path();
    createFolder(folder);
    refuseLink(target);
    fs::path temporary = folder / ("." + target.filename().string() + "." + newUUID() + ".tmp");
    int fd = openForWriting(temporary, O_WRONLY | O_CREAT | O_EXCL);
    int error = 0;
    writeAll(fd, bytes, error);
    if (error == 0 && ::fchmod(fd, 0600) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        throw FileError(error, target);
    }
    syncFolder(folder);
}

void removeStaleTemporaries(const std::vector<fs::path>& targets) {
    std::map<fs::path, std::set<std::string>> byFolder;
    for (const auto& target : targets) byFolder[target.parent_path()].insert(target.filename().string());
    for (const auto& [folder, names] : byFolder) {
        removeTemporaries(folder, [&](const std::string& name) { return names.contains(name); });
    }
}

void removeStaleTemporariesIn(const fs::path& folder) {
    removeTemporaries(folder, [](const std::string&) { return true; });
}

std::optional<std::string> read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Read in one go at the size the file has, then whatever it grew by meanwhile.
    std::string content;
    std::error_code error;
    std::uintmax_t size = fs::file_size(path, error);
    if (!error && size > 0) {
        content.resize(static_cast<std::size_t>(size));
        in.read(content.data(), static_cast<std::streamsize>(size));
        content.resize(static_cast<std::size_t>(in.gcount()));
    }
    char more[65536];
    while (in.read(more, sizeof more), in.gcount() > 0) content.append(more, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return std::nullopt;
    return content;
}

bool writeIfChanged(std::string_view bytes, const fs::path& target) {
    refuseLink(target);
    auto current = read(target);
    if (current && !current->empty() && *current == bytes) {
        tighten(target);
        return false;
    }
    write(bytes, target);
    return true;
}

void tighten(const fs::path& path) {
    bool changed = false;
    tightenEntry(path.string(), ::geteuid(), changed);
}

int secure(const fs::path& root) {
    struct stat info {};
    if (::lstat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return 0;
    int count = 0;
    visit(root.string(), ::geteuid(), count);
    return count;
}

std::optional<fs::path> setAside(const fs::path& file) {
    if (isLink(file)) return refusedAside(file);
    for (int attempt = 1; attempt < 1000; ++attempt) {
        fs::path aside = file;
        aside += attempt == 1 ? ".damaged" : ".damaged-" + std::to_string(attempt);
        std::error_code error;
        auto status = fs::symlink_status(aside, error);
        if (fs::exists(status)) continue;
        // A free name reads as "not found", which the library also reports as an error.
        if (error && status.type() != fs::file_type::not_found) return std::nullopt;
        fs::rename(file, aside, error);
        if (error) return std::nullopt;
        return aside;
    }
    return std::nullopt;
}

std::optional<fs::path> datedAsideName(const fs::path& damaged, std::chrono::system_clock::time_point when) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    GDateTime* time = g_date_time_new_from_unix_utc(seconds);
    if (!time) return std::nullopt;
    gchar* stamp = g_date_time_format(time, "%Y%m%d-%H%M%S");
    std::string base = damaged.stem().string() + "-unreadable-" + stamp;
    g_free(stamp);
    g_date_time_unref(time);
    for (int attempt = 1; attempt < 100; ++attempt) {
        fs::path aside = damaged.parent_path() / (base + (attempt > 1 ? "-" + std::to_string(attempt) : "") + damaged.extension().string());
        std::error_code error;
        if (!fs::exists(aside, error) && !error) return aside;
    }
    return std::nullopt;
}

std::optional<fs::path> setAsideDated(const fs::path& damaged, std::chrono::system_clock::time_point when) {
    if (isLink(damaged)) return refusedAside(damaged);
    auto aside = datedAsideName(damaged, when);
    std::error_code error;
    if (aside) fs::rename(damaged, *aside, error);
    if (!aside || error) return std::nullopt;
    return aside;
}

}  // namespace private_files
bool isOutOfSpace(int code) { return code == ENOSPC || code == EDQUOT; }

bool isOutOfSpace(const std::exception& error) {
    if (auto* file = dynamic_cast<const FileError*>(&error); file && isOutOfSpace(file->code())) return true;
    if (auto* system = dynamic_cast<const std::system_error*>(&error);
        system && system->code().category() == std::generic_category() && isOutOfSpace(system->code().value()))
        return true;
    if (auto* system = dynamic_cast<const std::system_error*>(&error);
        system && system->code().category() == std::system_category() && isOutOfSpace(system->code().value()))
        return true;
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& inner) {
        return isOutOfSpace(inner);
    } catch (...) {
    }
    return false;
}

}  // namespace vesk

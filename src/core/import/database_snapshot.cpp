/*
 * Copies a database and its side files into a new folder of its own, readable by the user alone.
 * The folder is made first, then the database is copied, then "-wal" and "-journal" under matching
 * names, since SQLite looks for them beside the database. If any step after the folder's creation
 * fails or is stopped, the folder is removed and the error goes on to the caller. After a success
 * the folder stays until remove() is called or a later sweep finds it old enough.
 */
#include "core/import/database_snapshot.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include "core/base/identifiers.h"
#include "core/import/import_files.h"
#include "core/import/sqlite_database.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFolderPrefix = "Vesk-Import-";

void writeAll(int fd, const char* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        // An interrupted call wrote nothing and is repeated; a short write moves on by what was
        // taken.
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) throw fs::filesystem_error("write", path, std::error_code(errno, std::generic_category()));
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void copyFrom(const ImportFiles::OpenFile& source, const std::string& sourcePath, const std::string& destination,
              const DatabaseSnapshot::Stopped& stopped) {
    // O_EXCL and O_NOFOLLOW make this fail rather than write into an existing file or through a
    // link.
    int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) throw fs::filesystem_error("open", destination, std::error_code(errno, std::generic_category()));
    std::vector<char> buffer(1 << 20);
    try {
        for (;;) {
            // Asked before each read of up to 1 MiB, so a stop takes effect within one block.
            // ECANCELED is not among the errors copySideFile swallows, so it ends the whole copy.
            if (stopped && stopped()) throw ImportFileError(ImportFileError::Kind::system, ECANCELED, sourcePath);
            ssize_t got = ::read(source.descriptor(), buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw ImportFileError(ImportFileError::Kind::system, errno, sourcePath);
            if (got == 0) break;
            writeAll(out, buffer.data(), static_cast<std::size_t>(got), destination);
        }
    } catch (...) {
        ::close(out);
        throw;
    }
    // A delayed write error may only show up on closing, so a failure here counts as a failed
    // copy.
    if (::close(out) != 0) throw fs::filesystem_error("close", destination, std::error_code(errno, std::generic_category()));
}

void createPrivateFolder(const fs::path& folder) {
    fs::path parent = folder.parent_path();
    // Only a parent created here has its permissions narrowed; an existing one keeps its own.
    if (!parent.empty() && !fs::exists(parent)) {
        fs::create_directories(parent);
        fs::permissions(parent, fs::perms::owner_all);
    }
    // mkdir fails if the folder exists, so a copy never shares one, and the mode applies from the
    // start.
    if (::mkdir(folder.c_str(), 0700) != 0) {
        throw fs::filesystem_error("mkdir", folder, std::error_code(errno, std::generic_category()));
    }
}

void copySideFile(const std::string& source, const std::string& destination, const DatabaseSnapshot::Stopped& stopped) {
    try {
        copyFrom(ImportFiles::open(source), source, destination, stopped);
    } catch (const ImportFileError& error) {
        // A missing side file is normal; a linked one is left out.
        if (error.kind() == ImportFileError::Kind::link) return;
        if (error.kind() == ImportFileError::Kind::system && error.error() == ENOENT) return;
        throw;
    }
}

}  // namespace

DatabaseSnapshot DatabaseSnapshot::copy(const std::string& source, const std::string& parent, const Stopped& stopped) {
    fs::path folder = fs::path(parent) / (std::string(kFolderPrefix) + newUUID());
    createPrivateFolder(folder);
    // Filled in before the copying starts, so that the handler below can remove a half-made copy.
    DatabaseSnapshot snapshot{folder.string(), (folder / fs::path(source).filename()).string()};
    try {
        std::optional<ImportFiles::OpenFile> file;
        try {
            file.emplace(ImportFiles::open(source));
        } catch (const ImportFileError& error) {
            // Only a link is reworded as an SQLite error; a missing or unreadable database keeps
            // its ImportFileError.
            if (error.kind() != ImportFileError::Kind::link) throw;
            throw SQLiteError(SQLITE_CANTOPEN,
                              fs::path(source).filename().string() + " is a link, not the browser's database.");
        }
        copyFrom(*file, source, snapshot.database, stopped);
        for (const char* suffix : {"-wal", "-journal"})
            copySideFile(source + suffix, snapshot.database + suffix, stopped);
    } catch (...) {
        snapshot.remove();
        throw;
    }
    return snapshot;
}

DatabaseSnapshot DatabaseSnapshot::sweepAndCopy(const std::string& source, const std::string& parent,
                                                const Stopped& stopped) {
    removeStale(parent, staleAge, now());
    return copy(source, parent, stopped);
}

void DatabaseSnapshot::remove() const {
    // File system errors are dropped, so that a failed cleanup in copy does not replace the error
    // being rethrown.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

int DatabaseSnapshot::removeStale(const std::string& parent, double ageSeconds, Date now) {
    int removed = 0;
    std::error_code error;
    // A parent that is missing or cannot be listed sets the error at once, and the result is 0.
    for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        if (!it->path().filename().string().starts_with(kFolderPrefix)) continue;
        struct stat info {};
        // lstat looks at the entry itself, so a link is judged by its own age and not its
        // target's.
        if (::lstat(it->path().c_str(), &info) != 0) continue;
        double modified = static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
        // With an age of 3600, a folder changed 3599 seconds ago stays and one of 3600 goes; a
        // time in the future stays too.
        if (unixSeconds(now) - modified < ageSeconds) continue;
        std::error_code ignored;
        // Counts only folders that went completely; one that fails is left and the sweep
        // continues.
        if (fs::remove_all(it->path(), ignored) > 0 && !ignored) ++removed;
    }
    return removed;
}

}  // namespace vesk

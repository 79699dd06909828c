#pragma once
// A private copy of another browser's database and its side files, in a folder of its own.

#include <functional>
#include <string>
#include <type_traits>

#include "core/base/dates.h"
#include "core/import/import_files.h"
#include "core/import/sqlite_database.h"

namespace vesk {

struct DatabaseSnapshot {
    std::string folder;    // "Vesk-Import-<UUID>", mode 0700
    std::string database;  // the copy, under the source's own name

    // Answers true once the copy is no longer wanted.
    using Stopped = std::function<bool()>;

    // Copies `source` with its "-wal" and "-journal" files into a new folder in `parent`. Every file
    // is opened once, refused unless regular, and copied from that descriptor. Throws SQLiteError for
    // a linked source, ImportFileError (of error ECANCELED once `stopped` answers true) or
    // std::filesystem::filesystem_error otherwise; leaves nothing behind.
    static DatabaseSnapshot copy(const std::string& source, const std::string& parent, const Stopped& stopped = {});

    // Deletes the folder with everything in it; failures are ignored.
    void remove() const;

    // What `read` gives. Should it throw, the copy is removed first, and an SQLiteError becomes the
    // ImportError that `unreadable` makes of its message.
    template <class Read>
    std::invoke_result_t<Read> readOrRemove(Read read, ImportError (*unreadable)(const std::string&)) const {
        try {
            return read();
        } catch (const SQLiteError& error) {
            remove();
            throw unreadable(error.what());
        } catch (...) {
            remove();
            throw;
        }
    }

    // Removes the copies in `parent` older than `staleAge`, then copies as above.
    static DatabaseSnapshot sweepAndCopy(const std::string& source, const std::string& parent,
                                         const Stopped& stopped = {});

    // Copies left by a run that ended badly are removed once this old, in seconds.
    static constexpr double staleAge = 86400;
    // At launch no import of this process runs: a copy this old is no other process's running import's either.
    static constexpr double abandonedAge = 600;

    // Removes the copy folders in `parent` last modified at least `ageSeconds` before `now`; the count removed.
    static int removeStale(const std::string& parent, double ageSeconds, Date now);
};

}  // namespace vesk

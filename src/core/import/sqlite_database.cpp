/*
 * Opens SQLite connections, prepares statements on them and turns failures into SQLiteError. A
 * statement shares ownership of its database, and its destructor finalises the handle before that
 * share is released, so the connection object outlasts its statements. An explicit `close` may
 * come earlier: sqlite3_close_v2 puts off the real closing until the remaining statements are
 * finalised.
 */
#include "core/import/sqlite_database.h"

#include <climits>
#include <cstdlib>
#include <filesystem>

#include <sqlite3.h>

namespace vesk {
namespace {

constexpr int kBusyTimeoutMs = 2000;
constexpr int kMaxLength = 64 << 20;

// Links in the folder part are resolved, the file name itself is kept as given.
std::string resolvedFolderPath(const std::string& path) {
    // SQLITE_OPEN_NOFOLLOW refuses a link anywhere in the path, so a linked folder would make the
    // open fail. If /a/link points to /a/data, "/a/link/History" becomes "/a/data/History". An
    // unresolvable folder leaves the path unchanged, and the open reports the error.
    std::filesystem::path given(path);
    char resolved[PATH_MAX];
    // A bare file name has an empty parent, which realpath would reject.
    std::string folder = given.parent_path().empty() ? "." : given.parent_path().string();
    if (!::realpath(folder.c_str(), resolved)) return path;
    return (std::filesystem::path(resolved) / given.filename()).string();
}

}  // namespace

SQLiteStatement::~SQLiteStatement() {
    sqlite3_finalize(handle_);
}

std::shared_ptr<SQLiteDatabase> SQLiteDatabase::open(const std::string& path, bool readOnly, bool create) {
    int flags = SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX | (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    if (create) flags |= SQLITE_OPEN_CREATE;
    sqlite3* handle = nullptr;
    int result = sqlite3_open_v2(resolvedFolderPath(path).c_str(), &handle, flags, nullptr);
    if (result != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed.
        // The text is copied first because closing frees it.
        std::string message = handle ? sqlite3_errmsg(handle)
                                     : "SQLite could not open " + std::filesystem::path(path).filename().string() + ".";
        sqlite3_close_v2(handle);
        throw SQLiteError(result, message);
    }
    sqlite3_busy_timeout(handle, kBusyTimeoutMs);
    sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, kMaxLength);
    // Keeps views, triggers and other schema expressions in the opened file from calling
    // application-defined functions not marked innocuous.
    if (sqlite3_exec(handle, "PRAGMA trusted_schema = OFF", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::string message = sqlite3_errmsg(handle);
        sqlite3_close_v2(handle);
        throw SQLiteError(SQLITE_ERROR, message);
    }
    return std::shared_ptr<SQLiteDatabase>(new SQLiteDatabase(handle));
}

SQLiteDatabase::~SQLiteDatabase() {
    close();
}

void SQLiteDatabase::close() {
    if (handle_) sqlite3_close_v2(handle_);
    handle_ = nullptr;
}

std::unique_ptr<SQLiteStatement> SQLiteDatabase::prepare(const std::string& sql) {
    if (!handle_) throw SQLiteError(SQLITE_MISUSE, "The database is closed.");
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(handle_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
    // Text with only spaces or comments gives SQLITE_OK and a null statement, which is thrown as
    // an error too.
    if (result != SQLITE_OK || !statement) {
        sqlite3_finalize(statement);
        throw error(result);
    }
    return std::make_unique<SQLiteStatement>(shared_from_this(), statement);
}

SQLiteError SQLiteDatabase::error(int code) const {
    if (!handle_) return SQLiteError(code, "SQLite error " + std::to_string(code) + ".");
    // The extended code is more specific, such as 261 (busy in recovery) where `code` is 5 (busy).
    int extended = sqlite3_extended_errcode(handle_);
    return SQLiteError(extended != 0 ? extended : code, sqlite3_errmsg(handle_));
}

}  // namespace vesk

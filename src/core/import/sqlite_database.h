#pragma once
// A small wrapper over one SQLite connection to a private copy of another browser's database.

#include <memory>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace vesk {

class SQLiteError : public std::runtime_error {
public:
    SQLiteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }
    bool operator==(const SQLiteError& other) const {
        return code_ == other.code_ && std::string(what()) == other.what();
    }

private:
    int code_;
};

class SQLiteDatabase;

// One prepared statement; keeps its connection alive and is finalised with the object.
class SQLiteStatement {
public:
    SQLiteStatement(std::shared_ptr<SQLiteDatabase> database, sqlite3_stmt* handle)
        : database_(std::move(database)), handle_(handle) {}
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;
    ~SQLiteStatement();

    sqlite3_stmt* handle() const { return handle_; }
    bool finished = false;  // set once a step reported done or an error

private:
    std::shared_ptr<SQLiteDatabase> database_;
    sqlite3_stmt* handle_;
};

// Opened without following a link in the file name and without SQLite's own mutex: one thread at a time.
class SQLiteDatabase : public std::enable_shared_from_this<SQLiteDatabase> {
public:
    // Throws SQLiteError.
    static std::shared_ptr<SQLiteDatabase> open(const std::string& path, bool readOnly, bool create);

    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;
    ~SQLiteDatabase();

    // Throws SQLiteError.
    std::unique_ptr<SQLiteStatement> prepare(const std::string& sql);
    // The connection's last failure, or `code` alone without a connection.
    SQLiteError error(int code) const;
    void close();
    sqlite3* handle() const { return handle_; }

private:
    explicit SQLiteDatabase(sqlite3* handle) : handle_(handle) {}
    sqlite3* handle_;
};

}  // namespace vesk

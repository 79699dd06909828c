#include "core/import/firefox_bookmarks.h"

#include <array>
#include <optional>
#include <utility>

#include <sqlite3.h>

#include "core/import/database_snapshot.h"
#include "core/import/import_files.h"
#include "core/import/sqlite_database.h"
#include "core/text/unicode.h"

namespace vesk::FirefoxBookmarks {
namespace {

constexpr int kBookmarkType = 1;
constexpr int kFolderType = 2;

constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kRoots{{
    {"toolbar_____", "Bookmarks Toolbar"},
    {"menu________", "Bookmarks Menu"},
    {"unfiled_____", "Other Bookmarks"},
    {"mobile______", "Mobile Bookmarks"},
}};

struct Node {
    std::int64_t id = 0;
    int type = 0;
    std::string title;
    std::optional<std::string> url;
    std::int64_t dateAdded = 0;
};

std::string text(sqlite3_stmt* statement, int column) {
    auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return value ? std::string(value, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : "";
}

class Reader {
public:
    explicit Reader(SQLiteDatabase& database) : database_(database) {
        std::int64_t tables = 0;
        auto check = database.prepare(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('moz_bookmarks', 'moz_places')");
        if (sqlite3_step(check->handle()) == SQLITE_ROW) tables = sqlite3_column_int64(check->handle(), 0);
        if (tables != 2) throw ImportError::unreadableBookmarks("It is not a Firefox bookmarks file.");
        children_ = database.prepare(
            "SELECT b.id, b.type, b.title, p.url, b.dateAdded FROM moz_bookmarks b"
            " LEFT JOIN moz_places p ON p.id = b.fk WHERE b.parent = ?1 ORDER BY b.position, b.id");
        root_ = database.prepare("SELECT id FROM moz_bookmarks WHERE guid = ?1");
    }

    std::vector<ImportedBookmark> read() {
        for (const auto& [guid, name] : kRoots) {
            auto id = rootId(guid);
            if (!id) continue;
            std::vector<std::string> folders{std::string(name)};
            walk(*id, folders);
        }
        return std::move(result_);
    }

private:
    std::optional<std::int64_t> rootId(std::string_view guid) {
        sqlite3_stmt* statement = root_->handle();
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, guid.data(), static_cast<int>(guid.size()), SQLITE_TRANSIENT);
        int result = sqlite3_step(statement);
        if (result == SQLITE_ROW) return sqlite3_column_int64(statement, 0);
        if (result != SQLITE_DONE) throw ImportError::unreadableBookmarks(database_.error(result).what());
        return std::nullopt;
    }

    std::vector<Node> childrenOf(std::int64_t parent) {
        sqlite3_stmt* statement = children_->handle();
        sqlite3_reset(statement);
        sqlite3_bind_int64(statement, 1, parent);
        std::vector<Node> nodes;
        for (;;) {
            int result = sqlite3_step(statement);
            if (result == SQLITE_DONE) return nodes;
            if (result != SQLITE_ROW) throw ImportError::unreadableBookmarks(database_.error(result).what());
            Node node{sqlite3_column_int64(statement, 0), sqlite3_column_int(statement, 1), text(statement, 2),
                      std::nullopt, sqlite3_column_int64(statement, 4)};
            if (sqlite3_column_type(statement, 3) != SQLITE_NULL) node.url = text(statement, 3);
            nodes.push_back(std::move(node));
            if (budget_ + nodes.size() > ChromiumBookmarks::maxNodes) break;  // the walk below reports it
        }
        return nodes;
    }

    void walk(std::int64_t folder, std::vector<std::string>& folders) {
        if (folders.size() > ChromiumBookmarks::maxFolderDepth) {
            throw ImportError::unreadableBookmarks("Its folders are nested more than 64 deep.");
        }
        for (auto& node : childrenOf(folder)) {
            if (++budget_ > ChromiumBookmarks::maxNodes) {
                throw ImportError::unreadableBookmarks("It lists more than 500,000 bookmarks and folders.");
            }
            if (node.type == kBookmarkType && node.url) {
                std::optional<Date> date;
                if (node.dateAdded >= 1) date = dateFromUnixSeconds(static_cast<double>(node.dateAdded) / 1e6);
                result_.push_back({std::move(node.title), std::move(*node.url), folders, date});
            } else if (node.type == kFolderType) {
                std::string_view name = unicode::trimmed(node.title);
                folders.emplace_back(name.empty() ? "Folder" : name);
                walk(node.id, folders);
                folders.pop_back();
            }
        }
    }

    SQLiteDatabase& database_;
    std::unique_ptr<SQLiteStatement> children_;
    std::unique_ptr<SQLiteStatement> root_;
    std::vector<ImportedBookmark> result_;
    std::size_t budget_ = 0;
};

}  // namespace

std::vector<ImportedBookmark> read(const std::string& file, const std::string& copiesFolder) {
    DatabaseSnapshot snapshot = DatabaseSnapshot::sweepAndCopy(file, copiesFolder);
    try {
        std::vector<ImportedBookmark> bookmarks;
        {
            auto database = SQLiteDatabase::open(snapshot.database, false, false);
            bookmarks = Reader(*database).read();
        }
        snapshot.remove();
        return bookmarks;
    } catch (const SQLiteError& error) {
        snapshot.remove();
        throw ImportError::unreadableBookmarks(error.what());
    } catch (...) {
        snapshot.remove();
        throw;
    }
}

}  // namespace vesk::FirefoxBookmarks

/*
 * Flattens the bookmark tree of a copied database into a list whose entries carry the names of the
 * folders around them. The Reader checks the tables when it is built, loads the rows into roots_
 * and children_, and then walks from the four fixed roots, so the walk depends on the load being
 * complete. read runs all this on a private copy and removes the copy whether the reading
 * succeeds, stops or throws. A stop gives an empty list, not the part gathered so far.
 */
#include "core/import/firefox_bookmarks.h"

#include <array>
#include <optional>
#include <unordered_map>
#include <unordered_set>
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

// The toolbar's bookmarks go on the bar, the top level; the other roots become folders.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kRoots{{
    {"toolbar_____", ""},
    {"menu________", "Bookmarks Menu"},
    {"unfiled_____", "Other Bookmarks"},
    {"mobile______", "Mobile Bookmarks"},
}};

// One row of the tree; its parent is not kept here because it is the key the node is filed under
// in children_. A url that is absent, unlike an empty one, makes walk pass the bookmark over.
struct Node {
    std::int64_t id = 0;
    int type = 0;
    std::string title;
    std::optional<std::string> url;
    std::int64_t dateAdded = 0;
};

// NULL becomes an empty string. The length is asked after the text, so that it measures the UTF-8
// form just fetched.
std::string text(sqlite3_stmt* statement, int column) {
    auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return value ? std::string(value, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : "";
}

// The table is read once into a tree: a file without the parent index would otherwise make a full
// scan for each folder.
class Reader {
public:
    // Both arguments are kept by reference and have to outlive the reader.
    Reader(SQLiteDatabase& database, const Stopped& stopped) : database_(database), stopped_(stopped) {
        std::int64_t tables = 0;
        auto check = database.prepare(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('moz_bookmarks', 'moz_places')");
        // A step that gives no row leaves the count at 0 and so ends in the same error as a
        // missing table.
        if (sqlite3_step(check->handle()) == SQLITE_ROW) tables = sqlite3_column_int64(check->handle(), 0);
        if (tables != 2) throw ImportError::unreadableBookmarks("It is not a Firefox bookmarks file.");
    }

    // Meant for one call per reader, as walk moves titles and addresses out of the tree.
    std::vector<ImportedBookmark> read() {
        if (!readRows()) return {};
        for (const auto& [guid, name] : kRoots) {
            auto root = roots_.find(std::string(guid));
            if (root == roots_.end()) continue;
            std::vector<std::string> folders;
            // With an empty name the path starts empty, which puts the toolbar's entries at the
            // top level.
            if (!name.empty()) folders.emplace_back(name);
            if (!walk(root->second, folders)) return {};
        }
        return std::move(result_);
    }

private:
    bool stopped() const { return stopped_ && stopped_(); }

    // False when stopped.
    bool readRows() {
        // The LEFT JOIN keeps folders, which have no page to join. Siblings arrive in position
        // order, with the id settling ties, so appending to children_ needs no later sort.
        auto rows = database_.prepare(
            "SELECT b.id, b.parent, b.type, b.title, p.url, b.dateAdded, b.guid FROM moz_bookmarks b"
            " LEFT JOIN moz_places p ON p.id = b.fk ORDER BY b.parent, b.position, b.id");
        sqlite3_stmt* statement = rows->handle();
        for (std::size_t count = 0;; ++count) {
            // Asked before the first row and then once per 4096 rows, to keep the question cheap.
            if (count % 4096 == 0 && stopped()) return false;
            int result = sqlite3_step(statement);
            if (result == SQLITE_DONE) return true;
            if (result != SQLITE_ROW) throw ImportError::unreadableBookmarks(database_.error(result).what());
            Node node{sqlite3_column_int64(statement, 0), sqlite3_column_int(statement, 2), text(statement, 3),
                      std::nullopt, sqlite3_column_int64(statement, 5)};
            if (sqlite3_column_type(statement, 4) != SQLITE_NULL) node.url = text(statement, 4);
            roots_.try_emplace(text(statement, 6), node.id);  // the first row of a guid, as a lookup finds it
            children_[sqlite3_column_int64(statement, 1)].push_back(std::move(node));
        }
    }

    // False when stopped. A folder id met again (a repeated id, a loop) is not walked twice.
    bool walk(std::int64_t folder, std::vector<std::string>& folders) {
        // The path's length is the depth, so this also bounds the recursion. The toolbar starts at
        // 0 and the other roots at 1, their own name being part of the path.
        if (folders.size() > ChromiumBookmarks::maxFolderDepth) {
            throw ImportError::unreadableBookmarks("Its folders are nested more than 64 deep.");
        }
        auto children = children_.find(folder);
        if (!walked_.insert(folder).second || children == children_.end()) return true;
        for (auto& node : children->second) {
            if (stopped()) return false;
            // One budget serves all roots, and it counts children of types that are skipped below
            // too.
            if (++budget_ > ChromiumBookmarks::maxNodes) {
                throw ImportError::unreadableBookmarks("It lists more than 500,000 bookmarks and folders.");
            }
            if (node.type == kBookmarkType && node.url) {
                std::optional<Date> date;
                // Microseconds since 1970 become seconds: 1700000000500000 gives 1700000000.5.
                // Zero and negative values mean no date.
                if (node.dateAdded >= 1) date = dateFromUnixSeconds(static_cast<double>(node.dateAdded) / 1e6);
                // The path is copied, not moved, because the siblings still need it.
                result_.push_back({std::move(node.title), std::move(*node.url), folders, date});
            } else if (node.type == kFolderType) {
                std::string_view name = unicode::trimmed(node.title);
                folders.emplace_back(name.empty() ? "Folder" : name);
                bool going = walk(node.id, folders);
                // The name comes off before the stop is looked at, so the path is back to the
                // caller's own on both returns.
                folders.pop_back();
                if (!going) return false;
            }
        }
        return true;
    }

    SQLiteDatabase& database_;
    const Stopped& stopped_;
    std::unordered_map<std::string, std::int64_t> roots_;
    std::unordered_map<std::int64_t, std::vector<Node>> children_;
    std::unordered_set<std::int64_t> walked_;
    std::vector<ImportedBookmark> result_;
    std::size_t budget_ = 0;
};

}  // namespace

std::vector<ImportedBookmark> read(const std::string& file, const std::string& copiesFolder, const Stopped& stopped) {
    DatabaseSnapshot snapshot = DatabaseSnapshot::sweepAndCopy(file, copiesFolder);
    auto bookmarks = snapshot.readOrRemove(
        [&] {
            // The connection and the reader live inside this lambda, so they are gone before the
            // copy's folder is deleted.
            auto database = SQLiteDatabase::open(snapshot.database, false, false);
            return Reader(*database, stopped).read();
        },
        ImportError::unreadableBookmarks);
    snapshot.remove();
    return bookmarks;
}

}  // namespace vesk::FirefoxBookmarks

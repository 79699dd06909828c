// The bookmark collection: paths in normal form, the folder list, search, and the edits of
// bookmarks and folders.

#include <set>

#include <gtest/gtest.h>

#include "core/bookmarks/bookmark_collection.h"

namespace vesk {
namespace {

const std::string kReports = "Work \u203A Reports";

Bookmark bookmark(const std::string& id, std::optional<std::string> folder) {
    return {id, id + " title", "https://" + id + ".example/path", std::move(folder), std::nullopt};
}

std::vector<std::string> ids(const BookmarkCollection& collection) {
    std::vector<std::string> out;
    for (const auto& each : collection.bookmarks) out.push_back(each.id);
    return out;
}

TEST(BookmarkCollection, FolderPathsListAncestorsFirstInOrderOfAppearance) {
    struct Case {
        const char* name;
        std::vector<std::optional<std::string>> bookmarkFolders;
        std::vector<std::string> declared;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"none", {std::nullopt}, {}, {}},
        {"bookmark folders before declared ones",
         {kReports},
         {"Reading", "Work \u203A Drafts"},
         {"Work", kReports, "Reading", "Work \u203A Drafts"}},
        {"normal form, each once",
         {"  Work  \u203A  Reports ", "Work"},
         {"Work \u203A Reports", " \u203A ", "Work\u203AX"},
         {"Work", kReports, "Work\u203AX"}},
    };
    for (const Case& c : cases) {
        BookmarkCollection collection;
        int n = 0;
        for (const auto& folder : c.bookmarkFolders) collection.bookmarks.push_back(bookmark(std::to_string(n++), folder));
        collection.folders = c.declared;
        EXPECT_EQ(collection.folderPaths(), c.expected) << c.name;
    }
}

TEST(BookmarkCollection, UpdateRenamesAndMovesOneBookmark) {
    BookmarkCollection collection;
    collection.bookmarks = {bookmark("a", std::nullopt), bookmark("b", "Work"), bookmark("c", std::nullopt)};

    EXPECT_FALSE(collection.update("missing", std::string("X")));

    ASSERT_TRUE(collection.update("a", std::string("  Renamed  ")));
    EXPECT_EQ(collection.bookmarks[0].title, "Renamed");
    ASSERT_TRUE(collection.update("a", std::string("   ")));
    EXPECT_EQ(collection.bookmarks[0].title, "a.example") << "a blank name becomes the host";
    ASSERT_TRUE(collection.update("a", std::string(1200, 'n')));
    EXPECT_EQ(collection.bookmarks[0].title.size(), 1000u);

    // The same folder in another spelling keeps the place and the stored text.
    ASSERT_TRUE(collection.update("b", std::nullopt, std::nullopt, std::optional<std::string>(" Work ")));
    EXPECT_EQ(ids(collection), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(collection.bookmarks[1].folder, "Work");

    // Another folder makes it that folder's last bookmark.
    ASSERT_TRUE(collection.update("a", std::nullopt, std::nullopt, std::optional<std::string>(kReports)));
    EXPECT_EQ(ids(collection), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(collection.bookmarks[2].folder, kReports);

    // A set none moves to the top level; no folder argument leaves it.
    ASSERT_TRUE(collection.update("b", std::nullopt, std::nullopt, std::optional<std::string>()));
    EXPECT_EQ(collection.bookmarks.back().id, "b");
    EXPECT_EQ(collection.bookmarks.back().folder, std::nullopt);
    ASSERT_TRUE(collection.update("a", std::string("Kept")));
    EXPECT_EQ(collection.bookmarks[1].folder, kReports);
}

TEST(BookmarkCollection, PathHelpers) {
    struct Case {
        std::optional<std::string> path;
        std::optional<std::string> normal;
    };
    const Case cases[] = {
        {"Work \u203A  Reports", kReports},
        {" Work \u203A Reports ", kReports},
        {"Work\u203AReports", "Work\u203AReports"},
        {" \u203A  \u203A ", std::nullopt},
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(BookmarkCollection::normalForm(c.path), c.normal) << c.path.value_or("(none)");

    EXPECT_EQ(BookmarkCollection::parent("A \u203A B \u203A C"), "A \u203A B");
    EXPECT_EQ(BookmarkCollection::parent("A"), std::nullopt);
    EXPECT_TRUE(BookmarkCollection::isInside(" A \u203A B", "A"));
    EXPECT_TRUE(BookmarkCollection::isInside("A", "A"));
    EXPECT_FALSE(BookmarkCollection::isInside("AB", "A"));
    EXPECT_FALSE(BookmarkCollection::isInside(std::nullopt, "A"));
}

TEST(BookmarkCollection, TitlesAndWebAddresses) {
    EXPECT_EQ(BookmarkCollection::cleanTitle("  ", "https://host.example/a"), "host.example");
    EXPECT_EQ(BookmarkCollection::cleanTitle("", "not an address"), "not an address");
    EXPECT_EQ(BookmarkCollection::cleanTitle(std::string(1500, 'x'), "https://a.example/").size(), 1000u);

    struct Case {
        const char* text;
        std::optional<std::string> address;
    };
    const Case cases[] = {
        {"example.com", "https://example.com"},
        {"  example.com/a  ", "https://example.com/a"},
        {"HTTP://Example.com/", "HTTP://Example.com/"},
        {"exa mple.com", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"ftp://example.com/", std::nullopt},
        {"see://there", std::nullopt},
        {"a b://c", std::nullopt},
        {"x/?next=https://y", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(BookmarkCollection::webAddress(c.text), c.address) << c.text;
}

TEST(BookmarkCollection, ReadingFoldersItemsAndCounts) {
    BookmarkCollection collection;
    collection.bookmarks = {bookmark("a", "A"), bookmark("b", "A \u203A B"), bookmark("c", "A \u203A B \u203A C"),
                            bookmark("d", "AB"), bookmark("e", std::nullopt), bookmark("f", " \u203A ")};
    collection.folders = {"A \u203A B", ""};
    EXPECT_EQ(collection.folderPaths(), (std::vector<std::string>{"A", "A \u203A B", "A \u203A B \u203A C", "AB"}));
    EXPECT_EQ(collection.subfolders("A"), (std::vector<std::string>{"A \u203A B"}));
    EXPECT_EQ(collection.subfolders(std::nullopt), (std::vector<std::string>{"A", "AB"}));
    EXPECT_EQ(ids(BookmarkCollection{collection.items("A"), {}}), (std::vector<std::string>{"a"}));
    EXPECT_EQ(ids(BookmarkCollection{collection.items(std::nullopt), {}}), (std::vector<std::string>{"e", "f"}));
    EXPECT_EQ(collection.count("A"), 3u);
    EXPECT_EQ(collection.count("AB"), 1u);

    collection.remove({"d"});
    EXPECT_EQ(collection.folderPaths(), (std::vector<std::string>{"A", "A \u203A B", "A \u203A B \u203A C"}))
        << "an undeclared folder goes with its last bookmark";
}

TEST(BookmarkCollection, SearchFoldsCaseDiacriticsAndWidth) {
    BookmarkCollection collection;
    collection.bookmarks = {{"1", "Caf\u00E9 weekly", "https://cafe.example/", kReports, std::nullopt},
                            {"2", "Groceries", "https://shop.example/", std::nullopt, std::nullopt},
                            {"3", "\uFF2E\uFF25\uFF37\uFF33", "https://news.example/", "Reading", std::nullopt}};
    struct Case {
        const char* query;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {"   ", {"1", "2", "3"}},
        {"cafe report", {"1"}},
        {"REPORT  caf\u00C9", {"1"}},
        {"news reading", {"3"}},
        {"example", {"1", "2", "3"}},
        {"cafe groceries", {}},
        {"shop.example", {"2"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ids(BookmarkCollection{collection.search(c.query), {}}), c.found) << c.query;
}

TEST(BookmarkCollection, UpdateRefusesABadAddressWhole) {
    BookmarkCollection collection;
    collection.bookmarks = {bookmark("a", std::nullopt)};
    EXPECT_FALSE(collection.update("a", std::string("New"), std::string("bad address"), std::optional<std::string>("Work")));
    EXPECT_EQ(collection.bookmarks[0], bookmark("a", std::nullopt));
    ASSERT_TRUE(collection.update("a", std::string(" "), std::string(" other.example ")));
    EXPECT_EQ(collection.bookmarks[0].url, "https://other.example");
    EXPECT_EQ(collection.bookmarks[0].title, "other.example") << "a blank title follows the new address";
}

TEST(BookmarkCollection, MoveAndReorderPositions) {
    auto start = [] {
        BookmarkCollection c;
        c.bookmarks = {bookmark("a", "W"), bookmark("x", std::nullopt), bookmark("b", "W"), bookmark("c", " W "),
                       bookmark("y", std::nullopt), bookmark("d", "W")};
        return c;
    };
    struct MoveCase {
        const char* name;
        std::vector<std::string> ids;
        std::optional<std::string> to;
        std::vector<std::string> order;
    };
    const MoveCase moves[] = {
        {"reverse ids keep relative order", {"y", "x"}, "W", {"a", "b", "c", "d", "x", "y"}},
        {"already there, written differently", {"c"}, "W ", {"a", "x", "b", "c", "y", "d"}},
        {"to the top level", {"d", "a"}, std::nullopt, {"x", "b", "c", "y", "a", "d"}},
        {"unknown ids", {"zz"}, "W", {"a", "x", "b", "c", "y", "d"}},
    };
    for (const auto& m : moves) {
        auto c = start();
        c.move(m.ids, m.to);
        EXPECT_EQ(ids(c), m.order) << m.name;
    }
    struct ReorderCase {
        const char* name;
        std::optional<std::string> folder;
        std::set<std::size_t> from;
        std::size_t to;
        std::vector<std::string> order;
    };
    const ReorderCase reorders[] = {
        {"third to the front", "W", {2}, 0, {"c", "x", "a", "b", "y", "d"}},
        {"first to the end", " W", {0}, 4, {"b", "x", "c", "d", "y", "a"}},
        {"two down, before the last", "W", {0, 1}, 3, {"c", "x", "a", "b", "y", "d"}},
        {"top level", std::nullopt, {1}, 0, {"a", "y", "b", "c", "x", "d"}},
        {"onto itself", "W", {1}, 1, {"a", "x", "b", "c", "y", "d"}},
    };
    for (const auto& r : reorders) {
        auto c = start();
        c.reorder(r.folder, r.from, r.to);
        EXPECT_EQ(ids(c), r.order) << r.name;
    }
}

TEST(BookmarkCollection, FolderRenamesDeclarationsAndDeletion) {
    BookmarkCollection c;
    c.bookmarks = {bookmark("a", "Work"), bookmark("b", kReports), bookmark("c", "Workshop"), bookmark("d", "Job")};
    c.folders = {"Work \u203A Drafts", " Reading "};

    struct Case {
        const char* path;
        const char* name;
        std::optional<std::string> result;
    };
    const Case cases[] = {
        {"Work", "Job", "Job 2"},
        {"Workshop", "A \u203A B", "A - B"},
        {"Reading", " Reading ", "Reading"},
        {"Reading", "   ", std::nullopt},
        {" \u203A ", "X", std::nullopt},
    };
    for (const auto& each : cases) {
        auto copy = c;
        auto renamed = copy.renameFolder(each.path, each.name);
        EXPECT_EQ(renamed, each.result) << each.path << " to " << each.name;
        if (!renamed || *renamed == BookmarkCollection::normalForm(each.path)) {
            EXPECT_EQ(copy.bookmarks, c.bookmarks);
        }
    }

    auto renamed = c;
    ASSERT_EQ(renamed.renameFolder("Work", "Office"), "Office");
    EXPECT_EQ(renamed.bookmarks[1].folder, "Office \u203A Reports");
    EXPECT_EQ(renamed.bookmarks[2].folder, "Workshop");
    EXPECT_EQ(renamed.folders, (std::vector<std::string>{"Office \u203A Drafts", " Reading "}));
    EXPECT_EQ(ids(renamed), ids(c)) << "positions stay";

    auto declared = c;
    EXPECT_EQ(declared.declareFolder("New Folder", "Work"), "Work \u203A New Folder");
    EXPECT_EQ(declared.declareFolder("New Folder", "Work"), "Work \u203A New Folder 2");
    EXPECT_EQ(declared.declareFolder("", " Work "), "Work \u203A New Folder 3");

    auto deleted = c;
    deleted.deleteFolder(" Work");
    EXPECT_EQ(ids(deleted), (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(deleted.folders, (std::vector<std::string>{" Reading "}));
}

}  // namespace
}  // namespace vesk

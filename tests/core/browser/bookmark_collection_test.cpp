// The bookmark collection's folder rules: paths in normal form, the folder list, and edits that
// rename and move one bookmark.

#include <gtest/gtest.h>

#include "core/browser/bookmarks.h"

namespace vesk {
namespace {

// A path in normal form has one space on each side of the separator and none around the names.
const std::string kReports = "Work \u203A Reports";

// Title and address are built from the id: "a" has the title "a title" and the host a.example,
// which is what a blank name falls back to.
Bookmark bookmark(const std::string& id, std::optional<std::string> folder) {
    return {id, id + " title", "https://" + id + ".example/path", std::move(folder), std::nullopt};
}

// Edits may move a bookmark within the list, and the row of ids makes its place easy to compare.
std::vector<std::string> ids(const BookmarkCollection& collection) {
    std::vector<std::string> out;
    for (const auto& each : collection.bookmarks) out.push_back(each.id);
    return out;
}

// Each folder is listed after its ancestors, so Work › Reports alone gives Work and then Work ›
// Reports. Spellings with the same normal form count once, and a path without any name gives
// nothing. The separator needs its spaces: "Work›X" is one folder name, not two levels.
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

    // An unknown id is reported with false.
    EXPECT_FALSE(collection.update("missing", std::string("X")));

    ASSERT_TRUE(collection.update("a", std::string("  Renamed  ")));
    EXPECT_EQ(collection.bookmarks[0].title, "Renamed");
    ASSERT_TRUE(collection.update("a", std::string("   ")));
    EXPECT_EQ(collection.bookmarks[0].title, "a.example") << "a blank name becomes the host";
    // Titles are cut at 1000 characters, here from 1200.
    ASSERT_TRUE(collection.update("a", std::string(1200, 'n')));
    EXPECT_EQ(collection.bookmarks[0].title.size(), 1000u);

    // The same folder in another spelling keeps the place and the stored text.
    ASSERT_TRUE(collection.update("b", std::nullopt, std::optional<std::string>(" Work ")));
    EXPECT_EQ(ids(collection), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(collection.bookmarks[1].folder, "Work");

    // Another folder makes it that folder's last bookmark.
    ASSERT_TRUE(collection.update("a", std::nullopt, std::optional<std::string>(kReports)));
    EXPECT_EQ(ids(collection), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(collection.bookmarks[2].folder, kReports);

    // A set none moves to the top level; no folder argument leaves it.
    ASSERT_TRUE(collection.update("b", std::nullopt, std::optional<std::string>()));
    EXPECT_EQ(collection.bookmarks.back().id, "b");
    EXPECT_EQ(collection.bookmarks.back().folder, std::nullopt);
    ASSERT_TRUE(collection.update("a", std::string("Kept")));
    // After the two moves the order is c, a, b, so a is now at index 1. Renaming it left its
    // folder alone.
    EXPECT_EQ(collection.bookmarks[1].folder, kReports);
}

}  // namespace
}  // namespace vesk

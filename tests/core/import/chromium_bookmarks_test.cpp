// Reading a Chromium-family "Bookmarks" file: roots, folders, dates and the limits on hostile files.

#include <gtest/gtest.h>

#include "core/base/json.h"
#include "core/import/chromium_bookmarks.h"
#include "core/import/import_files.h"
#include "support/testing.h"

namespace vesk::testing {
namespace {

using Strings = std::vector<std::string>;

std::string bookmarksFile(const Json& roots) {
    return Json{{"checksum", "0"}, {"roots", roots}, {"version", 1}}.dump();
}

Json url(const std::string& name, const std::string& address, const std::string& added = "13300000000000000") {
    return {{"type", "url"}, {"name", name}, {"url", address}, {"date_added", added}};
}

Json folder(const std::string& name, Json children) {
    return {{"type", "folder"}, {"name", name}, {"children", std::move(children)}};
}

std::string detailOf(const std::string& data) {
    try {
        ChromiumBookmarks::read(data);
    } catch (const ImportError& error) {
        EXPECT_EQ(error.kind(), ImportError::Kind::unreadableBookmarks);
        return error.detail();
    }
    return "read";
}

TEST(ChromiumBookmarks, FlattensTheRootsAndNestedFoldersInFileOrder) {
    Json roots{
        {"synced", folder("", Json::array({url("Phone", "https://phone.example/")}))},
        {"bookmark_bar", folder("Bookmarks Bar", Json::array({
             url("News", "https://news.example/"),
             folder("Work", Json::array({folder("  ", Json::array({url(" Deep ", "https://deep.example/")})),
                                         url("Tracker", "https://tracker.example/")})),
             url("Shorten", "javascript:alert(1)"),
             url("News", "https://news.example/"),
         }))},
        {"other", {{"children", Json::array({url("Later", "https://later.example/")})}}},
        {"workspace", folder("", Json::array({url("Desk", "https://desk.example/")}))},
        {"pinned", {{"type", "url"}, {"name", "Pinned"}, {"children", Json::array({url("X", "https://x.example/")})}}},
    };
    auto bookmarks = ChromiumBookmarks::read(bookmarksFile(roots));
    std::vector<std::pair<std::string, Strings>> seen;
    for (const auto& bookmark : bookmarks) seen.emplace_back(bookmark.title, bookmark.folders);
    std::vector<std::pair<std::string, Strings>> expected{
        {"News", {}}, {" Deep ", {"Work", "Folder"}}, {"Tracker", {"Work"}},           {"Shorten", {}},
        {"News", {}}, {"Later", {"Other bookmarks"}}, {"Phone", {"Mobile bookmarks"}}, {"Desk", {"workspace"}},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(bookmarks[3].url, "javascript:alert(1)");
}

TEST(ChromiumBookmarks, SkipsMalformedNodes) {
    Json children = Json::array({
        {{"type", "url"}, {"name", "No address"}},
        {{"type", "url"}, {"url", "https://untitled.example/"}},
        {{"type", "separator"}, {"url", "https://other-kind.example/"}},
        {{"name", "No type"}, {"url", "https://no-type.example/"}},
    });
    auto bookmarks = ChromiumBookmarks::read(bookmarksFile({{"bookmark_bar", folder("", children)}}));
    ASSERT_EQ(bookmarks.size(), 1u);
    EXPECT_EQ(bookmarks[0], (ImportedBookmark{"", "https://untitled.example/", {}, std::nullopt}));

    // Children that are not all objects count as none.
    Json mixed = Json::array({url("A", "https://a.example/"), 7});
    EXPECT_TRUE(ChromiumBookmarks::read(bookmarksFile({{"other", folder("", mixed)}})).empty());
}

TEST(ChromiumBookmarks, ReadsDatesAsMicrosecondsSince1601) {
    struct Case {
        std::string text;
        std::optional<double> unixSeconds;
    };
    const std::vector<Case> cases{
        {"13300000000000000", 1655526400.0},
        {"13300000000500000", 1655526400.5},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"abc", std::nullopt},
        {"133000000000000x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto date = ChromiumBookmarks::dateFromWebKitMicroseconds(c.text);
        ASSERT_EQ(date.has_value(), c.unixSeconds.has_value()) << c.text;
        if (date) {
            EXPECT_DOUBLE_EQ(unixSeconds(*date), *c.unixSeconds) << c.text;
        }
    }
    Json noDate{{"type", "url"}, {"name", "N"}, {"url", "https://n.example/"}, {"date_added", 13300000000000000}};
    auto bookmarks = ChromiumBookmarks::read(
        bookmarksFile({{"other", folder("", Json::array({url("D", "https://d.example/"), noDate}))}}));
    ASSERT_EQ(bookmarks.size(), 2u);
    EXPECT_EQ(iso8601(*bookmarks[0].dateAdded), "2022-06-18T04:26:40Z");
    EXPECT_FALSE(bookmarks[1].dateAdded);
}

TEST(ChromiumBookmarks, RefusesFilesThatAreNotBookmarks) {
    for (const std::string data : {"[]", "not json", "{}", R"({"roots": []})", R"({"roots": "x"})", ""}) {
        EXPECT_EQ(detailOf(data), "It is not a Chromium bookmarks file.") << data;
    }
}

// Folders nested `depth` deep below the bookmark bar, the innermost empty.
// `depth` folders nested in the root `root`: the bar adds no name to their paths, the others one.
std::string nested(std::size_t depth, const std::string& root = "other") {
    Json node = folder("Inner", Json::array());
    for (std::size_t i = 1; i < depth; ++i) node = folder("F", Json::array({node}));
    return bookmarksFile({{root, folder("", Json::array({node}))}});
}

// `count` nodes in all, split between two roots.
std::string withNodes(std::size_t count) {
    std::string data = R"({"roots":{"bookmark_bar":{"children":[)";
    for (std::size_t i = 0; i < count; ++i) {
        if (i == count / 2) {
            data += R"(]},"other":{"children":[)";
        } else if (i) {
            data += ',';
        }
        data += R"({"type":"url","url":"u"})";
    }
    return data + "]}}}";
}

TEST(ChromiumBookmarks, LimitsDepthAndNodeCount) {
    EXPECT_EQ(detailOf(nested(63)), "read");
    EXPECT_EQ(detailOf(nested(64)), "Its folders are nested more than 64 deep.");
    EXPECT_EQ(detailOf(nested(64, "bookmark_bar")), "read");
    EXPECT_EQ(detailOf(nested(65, "bookmark_bar")), "Its folders are nested more than 64 deep.");
    EXPECT_EQ(ChromiumBookmarks::read(withNodes(ChromiumBookmarks::maxNodes)).size(), ChromiumBookmarks::maxNodes);
    EXPECT_EQ(detailOf(withNodes(ChromiumBookmarks::maxNodes + 1)), "It lists more than 500,000 bookmarks and folders.");
}

}  // namespace
}  // namespace vesk::testing

#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "core/bookmarkhtml/netscape_bookmarks.h"
#include "core/browser/browser_session.h"
#include "core/import/import_files.h"
#include "support/folders.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) {
    std::ifstream in(testing::fixturesFolder() / "bookmarks" / name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::shared_ptr<BrowserSession> emptySession() {
    return BrowserSession::make(BrowserSession::Contents{.file = {"/nonexistent/session.json"}, .saves = false});
}

// What a reader keeps of a bookmark: folder names, title, address, and the dates as written.
struct Seen {
    std::vector<std::string> folders;
    std::string title;
    std::string url;
    long long added = 0;
    long long modified = 0;
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* out) {
    for (const auto& name : seen.folders) *out << name << " / ";
    *out << seen.title << " <" << seen.url << "> " << seen.added << " " << seen.modified;
}

long long seconds(const std::optional<Date>& date) { return date ? static_cast<long long>(unixSeconds(*date)) : 0; }

std::vector<Seen> seen(const NetscapeBookmarks::Contents& contents) {
    std::vector<Seen> out;
    for (const auto& each : contents.bookmarks)
        out.push_back({each.folders, each.title, each.url, seconds(each.dateAdded), seconds(each.lastModified)});
    return out;
}

// Grouped by folder, each folder's bookmarks in their order.
std::vector<Seen> byFolder(std::vector<Seen> bookmarks) {
    std::ranges::stable_sort(bookmarks, {}, &Seen::folders);
    return bookmarks;
}

std::vector<std::vector<std::string>> sortedFolders(NetscapeBookmarks::Contents contents) {
    std::ranges::sort(contents.folders);
    return contents.folders;
}

// Each folder's bookmarks in order (the top level under ""), without ids and sources.
std::map<std::string, std::vector<Bookmark>> kept(const BrowserSession& session) {
    BookmarkCollection collection{session.bookmarks.get(), session.bookmarkFolders.get()};
    std::vector<std::optional<std::string>> folders = {std::nullopt};
    for (const std::string& path : collection.folderPaths()) folders.emplace_back(path);
    std::map<std::string, std::vector<Bookmark>> out;
    for (const auto& folder : folders) {
        auto& items = out[folder.value_or("")];
        for (Bookmark each : collection.items(folder)) {
            each.id.clear();
            each.source.reset();
            items.push_back(std::move(each));
        }
    }
    return out;
}

struct Export {
    const char* file;
    std::vector<Seen> bookmarks;
    std::vector<std::vector<std::string>> folders;
};

// Exports made by the browsers themselves from the same bookmarks: the bar's folder is the top level.
const std::vector<Export>& exports() {
    static const std::vector<Export> all = {
        {"firefox-esr-export.html",
         {{{}, "Menu page", "https://menu.example/page", 1600000000, 1600000100},
          {{}, "Debian — The Universal OS", "https://www.debian.org/", 1650000000, 1650000500},
          {{"Reading"}, "Rust & C++ \"notes\" <draft>", "https://example.org/a?b=1&c=2", 1700000000, 1700000001},
          {{"Reading", "Deep"}, "Café ☕", "https://example.com/caf%C3%A9", 1710000000, 1710000000},
          {{"Other Bookmarks"}, "Plain http", "http://plain.example:8080/x", 1730000000, 1730000900}},
         {{"Empty"}, {"Other Bookmarks"}, {"Reading"}, {"Reading", "Deep"}}},
        {"chromium-export.html",
         {{{}, "Debian — The Universal OS", "https://www.debian.org/", 1650000000, 0},
          {{"Reading"}, "Rust & C++ \"notes\" <draft>", "https://example.org/a?b=1&c=2", 1700000000, 0},
          {{"Reading", "Deep"}, "Café ☕", "https://example.com/caf%C3%A9", 1710000000, 0},
          {{}, "Plain http", "http://plain.example:8080/x", 1730000000, 0}},
         {{"Empty"}, {"Reading"}, {"Reading", "Deep"}}},
    };
    return all;
}

TEST(NetscapeBookmarks, ReadsTheBrowsersOwnExports) {
    for (const Export& each : exports()) {
        auto contents = NetscapeBookmarks::read(fixture(each.file));
        EXPECT_EQ(seen(contents), each.bookmarks) << each.file;
        EXPECT_EQ(sortedFolders(contents), each.folders) << each.file;
    }
}

TEST(NetscapeBookmarks, AnImportedExportWritesBackTheSameFoldersTitlesAddressesAndDates) {
    for (const Export& each : exports()) {
        auto first = emptySession();
        auto count = NetscapeBookmarks::import(*first, NetscapeBookmarks::read(fixture(each.file)), "file/x.html");
        EXPECT_EQ(count.added, static_cast<std::int64_t>(each.bookmarks.size())) << each.file;
        EXPECT_EQ(first->bookmarks.get().front().source, "file/x.html");

        std::string written = NetscapeBookmarks::write({first->bookmarks.get(), first->bookmarkFolders.get()});
        auto again = NetscapeBookmarks::read(written);
        EXPECT_EQ(byFolder(seen(again)), byFolder(each.bookmarks)) << each.file << "\n" << written;
        EXPECT_EQ(sortedFolders(again), each.folders) << each.file << "\n" << written;

        auto second = emptySession();
        NetscapeBookmarks::import(*second, again, "file/y.html");
        EXPECT_EQ(kept(*second), kept(*first)) << each.file;
    }
}

TEST(NetscapeBookmarks, TheWrittenFileIsTheFormatBrowsersRead) {
    BookmarkCollection collection;
    collection.bookmarks = {
        {"A", "Top <1> & \"2\"", "https://a.example/?x=1&y=2", std::nullopt, std::nullopt,
         dateFromUnixSeconds(1700000000.75), std::nullopt},
        {"B", "Inner", "https://b.example/", "Work \u203A Tools", std::nullopt, std::nullopt, std::nullopt}};
    collection.folders = {"Empty"};
    EXPECT_EQ(
        NetscapeBookmarks::write(collection),
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
        "<!-- This is an automatically generated file.\n     It will be read and overwritten.\n     DO NOT EDIT! -->\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
        "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n"
        "    <DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks bar</H3>\n"
        "    <DL><p>\n"
        "        <DT><A HREF=\"https://a.example/?x=1&amp;y=2\" ADD_DATE=\"1700000000\">Top &lt;1&gt; &amp; "
        "&quot;2&quot;</A>\n"
        "        <DT><H3>Work</H3>\n"
        "        <DL><p>\n"
        "            <DT><H3>Tools</H3>\n"
        "            <DL><p>\n"
        "                <DT><A HREF=\"https://b.example/\">Inner</A>\n"
        "            </DL><p>\n"
        "        </DL><p>\n"
        "        <DT><H3>Empty</H3>\n"
        "        <DL><p>\n"
        "        </DL><p>\n"
        "    </DL><p>\n"
        "</DL><p>\n");
}

TEST(NetscapeBookmarks, ADamagedFileImportsNothingAndSaysWhy) {
    const std::string firefox = fixture("firefox-esr-export.html");
    std::string deep = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n";
    for (int i = 0; i < 70; ++i) deep += "<DT><H3>F</H3><DL><p>\n";
    for (int i = 0; i < 70; ++i) deep += "</DL><p>\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::string problem;
    };
    const Case cases[] = {
        {"cut short", firefox.substr(0, firefox.size() * 2 / 3),
         "The bookmarks file could not be read. Its folders do not all close, so the file may have been cut short."},
        {"a web page", "<!DOCTYPE html><html><body><a href=\"https://a.example/\">A</a></body></html>",
         "The bookmarks file could not be read. It is not a bookmarks file in the HTML format that browsers export."},
        {"empty", "",
         "The bookmarks file could not be read. It is not a bookmarks file in the HTML format that browsers export."},
        {"Latin-1", "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><p><DT><A HREF=\"https://a.example/\">Caf\xE9</A></DL>",
         "The bookmarks file could not be read. It is not UTF-8 text."},
        {"too deep", deep, "The bookmarks file could not be read. Its folders are nested more than 64 deep."},
    };
    testing::TempFolder folder;
    for (const Case& each : cases) {
        auto session = emptySession();
        fs::path file = folder / (std::string(each.name) + ".html");
        std::ofstream(file, std::ios::binary) << each.bytes;
        auto result = NetscapeBookmarks::importFile(*session, file);
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << each.name;
        EXPECT_EQ(std::get<std::string>(result), each.problem + " Nothing was imported.") << each.name;
        EXPECT_TRUE(session->bookmarks.get().empty()) << each.name;
        EXPECT_TRUE(session->bookmarkFolders.get().empty()) << each.name;
    }
    auto session = emptySession();
    auto missing = NetscapeBookmarks::importFile(*session, folder / "gone.html");
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    EXPECT_TRUE(std::get<std::string>(missing).starts_with("gone.html could not be opened."))
        << std::get<std::string>(missing);
}

TEST(NetscapeBookmarks, ExportAndImportThroughFiles) {
    testing::TempFolder folder;
    auto source = emptySession();
    ASSERT_TRUE(std::holds_alternative<BookmarkImportCount>(
        NetscapeBookmarks::importFile(*source, testing::fixturesFolder() / "bookmarks" / "chromium-export.html")));
    EXPECT_EQ(source->bookmarks.get().front().source, "file/chromium-export.html");
    EXPECT_EQ(NetscapeBookmarks::exportFile(*source, folder / "out.html"), std::nullopt);
    auto copy = emptySession();
    auto count = NetscapeBookmarks::importFile(*copy, folder / "out.html");
    ASSERT_TRUE(std::holds_alternative<BookmarkImportCount>(count));
    EXPECT_EQ(std::get<BookmarkImportCount>(count).added, 4);
    EXPECT_EQ(kept(*copy), kept(*source));
    // Importing the same file again adds nothing.
    EXPECT_EQ(std::get<BookmarkImportCount>(NetscapeBookmarks::importFile(*copy, folder / "out.html")).alreadySaved, 4);

    auto refused = NetscapeBookmarks::exportFile(*source, folder / "out.html" / "inside.html");
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->starts_with("The bookmarks could not be saved to inside.html. ")) << *refused;
    EXPECT_TRUE(refused->ends_with(". Choose another folder.")) << *refused;
}

}  // namespace
}  // namespace vesk

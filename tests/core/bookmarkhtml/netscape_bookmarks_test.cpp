#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "core/bookmarkhtml/netscape_bookmarks.h"
#include "core/browser/browser_session.h"
#include "core/import/import_files.h"
#include "core/text/join.h"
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

// Exports made by the browsers themselves from the same bookmarks: the bar's folder is the top level,
// Firefox's menu and Chromium's other bookmarks (outside the bar) become folders of their names.
const std::vector<Export>& exports() {
    static const std::vector<Export> all = {
        {"firefox-esr-export.html",
         {{{"Bookmarks Menu"}, "Menu page", "https://menu.example/page", 1600000000, 1600000100},
          {{}, "Debian — The Universal OS", "https://www.debian.org/", 1650000000, 1650000500},
          {{"Reading"}, "Rust & C++ \"notes\" <draft>", "https://example.org/a?b=1&c=2", 1700000000, 1700000001},
          {{"Reading", "Deep"}, "Café ☕", "https://example.com/caf%C3%A9", 1710000000, 1710000000},
          {{"Other Bookmarks"}, "Plain http", "http://plain.example:8080/x", 1730000000, 1730000900}},
         {{"Bookmarks Menu"}, {"Empty"}, {"Other Bookmarks"}, {"Reading"}, {"Reading", "Deep"}}},
        {"chromium-export.html",
         {{{}, "Debian — The Universal OS", "https://www.debian.org/", 1650000000, 0},
          {{"Reading"}, "Rust & C++ \"notes\" <draft>", "https://example.org/a?b=1&c=2", 1700000000, 0},
          {{"Reading", "Deep"}, "Café ☕", "https://example.com/caf%C3%A9", 1710000000, 0},
          {{"Other bookmarks"}, "Plain http", "http://plain.example:8080/x", 1730000000, 0}},
         {{"Empty"}, {"Other bookmarks"}, {"Reading"}, {"Reading", "Deep"}}},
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

// The session's bookmarks as a browser lists them: each folder's bookmarks, subfolders and
// separators in order, indented under it, with the seconds each was added and last changed.
std::string outline(const BookmarkCollection& collection, const std::optional<std::string>& folder = std::nullopt,
                    const std::string& indent = "") {
    auto dates = [](const std::optional<Date>& added, const std::optional<Date>& modified) {
        return " " + std::to_string(seconds(added)) + " " + std::to_string(seconds(modified));
    };
    std::string out;
    for (const BookmarkEntry& entry : collection.entries(folder)) {
        if (entry.isSeparator()) {
            out += indent + "----\n";
        } else if (const auto* bookmark = std::get_if<Bookmark>(&entry.value)) {
            out += indent + bookmark->title + dates(bookmark->added, bookmark->modified) + "\n";
        } else {
            const std::string& path = std::get<std::string>(entry.value);
            const BookmarkPlace* place = collection.place(path);
            out += indent + "[" + BookmarkCollection::components(path).back() + "]" +
                   (place ? dates(place->added, place->modified) : "") + "\n";
            out += outline(collection, path, indent + "  ");
        }
    }
    return out;
}

TEST(NetscapeBookmarks, ChromiumsOwnFileKeepsItsOrderAndFolderDatesAndItsBarIsTheBar) {
    // Chromium's export: its bar's folder is Vesk's bar, what it lists after the bar its other bookmarks.
    const std::string expected =
        "[Reading] 1645526400 1655526400\n"
        "  Rust & C++ 1695526400 0\n"
        "Debian 1635526400 0\n"
        "[Empty] 1650526400 1651526400\n"
        "Café ☕ 1705526400 0\n"
        "[Other bookmarks]\n"
        "  Other first 1715526400 0\n"
        "  [Other folder] 1716026400 1716526400\n"
        "    Filed 1716526400 0\n";
    auto session = emptySession();
    NetscapeBookmarks::import(*session, NetscapeBookmarks::read(fixture("chromium-156-export.html")), "file/x.html");
    EXPECT_EQ(outline(session->bookmarkCollection()), expected);
    for (const std::string& path : session->bookmarkCollection().folderPaths())
        EXPECT_NE(BookmarkCollection::components(path).front(), "Bookmarks bar") << path;

    std::string written = NetscapeBookmarks::write(session->bookmarkCollection());
    auto again = emptySession();
    NetscapeBookmarks::import(*again, NetscapeBookmarks::read(written), "file/written.html");
    EXPECT_EQ(outline(again->bookmarkCollection()), expected) << written;
}

TEST(NetscapeBookmarks, FirefoxsOwnFilesKeepTheirOrderSeparatorsAndFolderDatesBothWays) {
    // Firefox ESR's export, and its export again after it imported the file Vesk wrote of it.
    const std::string expected =
        "[Reading] 1650001000 1700000000\n"
        "  Rust & C++ 1700000000 1700000000\n"
        "Debian 1650000000 1650000000\n"
        "----\n"
        "Café ☕ 1710000000 1710000000\n"
        "[Bookmarks Menu]\n"
        "  Menu first 1600000000 1600000100\n"
        "  [Menu folder] 1600000200 1600000400\n"
        "    Inside 1600000400 1600000400\n"
        "  ----\n"
        "  Menu after 1600000500 1600000500\n"
        "[Other Bookmarks]\n"
        "  Plain http 1730000000 1730000000\n";
    for (const char* file : {"firefox-esr-153-export.html", "firefox-esr-153-from-vesk.html"}) {
        SCOPED_TRACE(file);
        auto session = emptySession();
        NetscapeBookmarks::import(*session, NetscapeBookmarks::read(fixture(file)), "file/bookmarks.html");
        EXPECT_EQ(outline(session->bookmarkCollection()), expected);

        std::string written = NetscapeBookmarks::write(session->bookmarkCollection());
        auto again = emptySession();
        NetscapeBookmarks::import(*again, NetscapeBookmarks::read(written), "file/written.html");
        EXPECT_EQ(outline(again->bookmarkCollection()), expected) << written;
    }
    // Each separator stands where Firefox writes it, and the menu is the file's top level again.
    auto session = emptySession();
    NetscapeBookmarks::import(*session, NetscapeBookmarks::read(fixture("firefox-esr-153-export.html")), "file/x.html");
    std::string written = NetscapeBookmarks::write(session->bookmarkCollection());
    EXPECT_NE(written.find("<H1>Bookmarks Menu</H1>\n<DL><p>\n    <DT><A HREF=\"https://menu.example/first\" "
                           "ADD_DATE=\"1600000000\" LAST_MODIFIED=\"1600000100\">Menu first</A>\n"
                           "    <DT><H3 ADD_DATE=\"1600000200\" LAST_MODIFIED=\"1600000400\">Menu folder</H3>\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("Debian</A>\n        <HR>\n        <DT><A HREF=\"https://example.com/caf%C3%A9\""),
              std::string::npos)
        << written;
}

TEST(NetscapeBookmarks, PlacesFollowTheEditsOfTheirFolderAndBookmarks) {
    auto session = emptySession();
    NetscapeBookmarks::import(*session, NetscapeBookmarks::read(fixture("firefox-esr-153-export.html")), "file/x.html");
    auto idOf = [&](const std::string& title) {
        for (const Bookmark& bookmark : session->bookmarks.get())
            if (bookmark.title == title) return bookmark.id;
        return std::string();
    };
    // The bookmark a separator follows goes: the separator follows the one before it.
    session->removeBookmark(idOf("Debian"));
    // A folder renamed keeps its place and dates.
    session->editBookmarks(
        [](BookmarkCollection& collection) { collection.renameFolder("Bookmarks Menu \u203A Menu folder", "Kept"); });
    // The bookmark a folder follows moves away: the folder goes to the front.
    session->editBookmarks(
        [&](BookmarkCollection& collection) { collection.move({idOf("Menu first")}, std::nullopt); });
    EXPECT_EQ(outline(session->bookmarkCollection()),
              "[Reading] 1650001000 1700000000\n"
              "  Rust & C++ 1700000000 1700000000\n"
              "----\n"
              "Café ☕ 1710000000 1710000000\n"
              "Menu first 1600000000 1600000100\n"
              "[Bookmarks Menu]\n"
              "  [Kept] 1600000200 1600000400\n"
              "    Inside 1600000400 1600000400\n"
              "  ----\n"
              "  Menu after 1600000500 1600000500\n"
              "[Other Bookmarks]\n"
              "  Plain http 1730000000 1730000000\n");
    // A folder deleted takes its places along.
    session->editBookmarks([](BookmarkCollection& collection) { collection.deleteFolder("Bookmarks Menu"); });
    for (const BookmarkPlace& place : session->bookmarkPlaces.get())
        EXPECT_FALSE(BookmarkCollection::isInside(place.path, "Bookmarks Menu"));
}

TEST(NetscapeBookmarks, TheWrittenFileIsTheFormatBrowsersRead) {
    BookmarkCollection collection;
    collection.bookmarks = {
        {"A", "Top <1> & \"2\"", "https://a.example/?x=1&y=2", std::nullopt, std::nullopt,
         dateFromUnixSeconds(1700000000.75), std::nullopt},
        {"B", "Inner", "https://b.example/", "Work \u203A Tools", std::nullopt, std::nullopt, std::nullopt},
        {"C", "Later", "https://c.example/", "Other bookmarks", std::nullopt, std::nullopt, std::nullopt},
        {"D", "In the menu", "https://d.example/", "Bookmarks Menu", std::nullopt, std::nullopt, std::nullopt},
        {"E", "Menu inner", "https://e.example/", "Bookmarks Menu \u203A Sub", std::nullopt, std::nullopt,
         std::nullopt}};
    collection.folders = {"Empty"};
    EXPECT_EQ(
        NetscapeBookmarks::write(collection),
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
        "<!-- This is an automatically generated file.\n     It will be read and overwritten.\n     DO NOT EDIT! -->\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
        "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks Menu</H1>\n<DL><p>\n"
        "    <DT><A HREF=\"https://d.example/\">In the menu</A>\n"
        "    <DT><H3>Sub</H3>\n"
        "    <DL><p>\n"
        "        <DT><A HREF=\"https://e.example/\">Menu inner</A>\n"
        "    </DL><p>\n"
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
        "    <DT><H3 UNFILED_BOOKMARKS_FOLDER=\"true\">Other bookmarks</H3>\n"
        "    <DL><p>\n"
        "        <DT><A HREF=\"https://c.example/\">Later</A>\n"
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

// A file laid out line by line as the browser writes it: `perFolder` bookmarks in each of `depth`
// nested folders inside the bar (one folder with depth 1), each line's <DT> left open. Firefox's
// bookmarks carry icons of `iconBytes`, and now and then a description and a separator.
enum class Browser { firefox, chromium };
std::string browserExport(Browser browser, int depth, int perFolder, std::size_t iconBytes = 0) {
    bool firefox = browser == Browser::firefox;
    std::string out =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<!-- This is an automatically generated file.\n     It will be read and "
        "overwritten.\n     DO NOT EDIT! -->\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
        "charset=UTF-8\">\n";
    if (firefox) {
        out +=
            "<meta http-equiv=\"Content-Security-Policy\"\n      content=\"default-src 'self'; script-src 'none'; "
            "img-src data: *; object-src 'none'\"></meta>\n";
    }
    out += std::string("<TITLE>Bookmarks</TITLE>\n<H1>") + (firefox ? "Bookmarks Menu" : "Bookmarks") + "</H1>\n";
    out += firefox ? "\n<DL><p>\n" : "<DL><p>\n";
    std::string bar = firefox ? "Bookmarks Toolbar" : "Bookmarks bar";
    std::string indent = "    ";
    out += indent + "<DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000000\" PERSONAL_TOOLBAR_FOLDER=\"true\">" +
           bar + "</H3>\n" + indent + "<DL><p>\n";
    int made = 0;
    for (int level = 0; level < depth; ++level) {
        indent += "    ";
        out += indent + "<DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000000\">Level " + std::to_string(level) +
               "</H3>\n" + indent + "<DL><p>\n";
        for (int i = 0; i < perFolder; ++i, ++made) {
            std::string n = std::to_string(made);
            out += indent + "    <DT><A HREF=\"https://site" + n + ".example/page?id=" + n + "&amp;x=1\" ADD_DATE=\"" +
                   std::to_string(1600000000 + made) + "\"" +
                   (firefox ? " LAST_MODIFIED=\"" + std::to_string(1600000000 + made) + "\"" : "") +
                   (firefox && iconBytes
                        ? " ICON_URI=\"https://site" + n + ".example/favicon.ico\" ICON=\"data:image/png;base64," +
                              std::string(iconBytes, 'A') + "\""
                        : "") +
                   ">Page " + n + "</A>\n";
            if (firefox && made % 100 == 7) out += indent + "    <DD>About page " + n + "\n" + indent + "    <HR>\n";
        }
    }
    for (int level = depth; level >= 0; --level) {
        out += indent + "</DL><p>\n";
        indent.resize(indent.size() - 4);
    }
    out += firefox ? "</DL>\n" : "</DL><p>\n";
    return out;
}

TEST(NetscapeBookmarks, LargeExportsOfBothBrowsersImportEveryBookmark) {
    struct Case {
        int depth;
        int perFolder;
        std::size_t iconBytes = 0;
    };
    testing::TempFolder folder;
    for (Browser browser : {Browser::firefox, Browser::chromium}) {
        for (Case each : {Case{1, 600}, Case{1, 20000}, Case{40, 15}, Case{1, 600, 100000}}) {
            std::string label = std::string(browser == Browser::firefox ? "firefox " : "chromium ") +
                                std::to_string(each.depth) + "x" + std::to_string(each.perFolder) + " icons " +
                                std::to_string(each.iconBytes);
            fs::path file = folder / "export.html";
            std::ofstream(file, std::ios::binary) << browserExport(browser, each.depth, each.perFolder, each.iconBytes);
            auto session = emptySession();
            auto result = NetscapeBookmarks::importFile(*session, file);
            ASSERT_TRUE(std::holds_alternative<BookmarkImportCount>(result)) << label << ": " << std::get<1>(result);
            std::int64_t total = each.depth * each.perFolder;
            EXPECT_EQ(std::get<BookmarkImportCount>(result).added, total) << label;
            const auto& bookmarks = session->bookmarks.get();
            ASSERT_EQ(bookmarks.size(), static_cast<std::size_t>(total)) << label;
            EXPECT_EQ(bookmarks.back().title, "Page " + std::to_string(total - 1)) << label;
            EXPECT_EQ(BookmarkCollection::components(bookmarks.back().folder).size(),
                      static_cast<std::size_t>(each.depth))
                << label;
            EXPECT_EQ(bookmarks.back().url, "https://site" + std::to_string(total - 1) +
                                                ".example/page?id=" + std::to_string(total - 1) + "&x=1")
                << label;
        }
    }
}

// Files other browsers read in full, each with what they read of it.
TEST(NetscapeBookmarks, ReadsDamagedMarkupAsTheBrowsersDo) {
    struct Case {
        const char* file;
        std::vector<Seen> bookmarks;
        std::vector<std::vector<std::string>> folders;
    };
    const Case cases[] = {
        {"unclosed-link.html",
         {{{}, "One\n    ", "https://one.example/", 1700000000, 0}, {{}, "Two", "https://two.example/", 1700000001, 0}},
         {}},
        {"unclosed-heading.html",
         {{{"Work"}, "One", "https://one.example/", 0, 0}, {{}, "Two", "https://two.example/", 0, 0}},
         {{"Work"}}},
        {"heading-ended-by-its-list.html",
         {{{"Outer"}, "One", "https://one.example/", 0, 0}, {{}, "Two", "https://two.example/", 0, 0}},
         {{"Outer"}, {"Outer", "Inner"}}},
        {"list-inside-link.html",
         {{{}, "One", "https://one.example/", 0, 0}, {{}, "Two", "https://two.example/", 0, 0}},
         {}},
        {"controls-in-titles.html",
         {{{"\x01\x02"},
           "Bell\x07"
           "and\x1funit",
           "https://one.example/",
           0,
           0}},
         {{"\x01\x02"}}},
        {"firefox-in-german.html",
         {{{"Lesezeichen-Menü"}, "Menü", "https://menu.example/", 0, 0},
          {{}, "Leiste", "https://bar.example/", 0, 0},
          {{"Weitere Lesezeichen"}, "Weitere", "https://other.example/", 0, 0}},
         {{"Lesezeichen-Menü"}, {"Weitere Lesezeichen"}}},
        {"dates-past-9999.html",
         {{{}, "Last second", "https://last.example/", 253402300799, 0},
          {{}, "Year 33658", "https://past.example/", 0, 0}},
         {}},
    };
    for (const Case& each : cases) {
        auto contents = NetscapeBookmarks::read(fixture(each.file));
        EXPECT_EQ(seen(contents), each.bookmarks) << each.file;
        EXPECT_EQ(sortedFolders(contents), each.folders) << each.file;
    }
}

TEST(NetscapeBookmarks, WritesOnlyWhatItReadsBack) {
    BookmarkCollection collection;
    struct Dated {
        double seconds;
        long long readBack;
    };
    const Dated dates[] = {{0.5, 0}, {-86400, 0}, {1e13, 0}, {253402300800, 0}, {1, 1}, {253402300799.5, 253402300799}};
    for (const Dated& each : dates) {
        collection.bookmarks.push_back({"", "At " + std::to_string(each.seconds),
                                        "https://d" + std::to_string(collection.bookmarks.size()) + ".example/",
                                        std::nullopt, std::nullopt, dateFromUnixSeconds(each.seconds),
                                        dateFromUnixSeconds(each.seconds)});
    }
    auto contents = NetscapeBookmarks::read(NetscapeBookmarks::write(collection));
    ASSERT_EQ(contents.bookmarks.size(), std::size(dates));
    for (std::size_t i = 0; i < std::size(dates); ++i) {
        EXPECT_EQ(seconds(contents.bookmarks[i].dateAdded), dates[i].readBack) << dates[i].seconds;
        EXPECT_EQ(seconds(contents.bookmarks[i].lastModified), dates[i].readBack) << dates[i].seconds;
    }

    // Folders as deep as the reader takes are written so that it takes them; deeper ones are refused.
    testing::TempFolder folder;
    for (std::size_t depth : {63, 64, 65}) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < depth; ++i) names.push_back("F" + std::to_string(i));
        auto session = emptySession();
        session->editBookmarks([&](BookmarkCollection& edited) {
            edited.add("https://deep.example/", "Deep", text::join(names, kFolderSeparator));
        });
        auto refused = NetscapeBookmarks::exportFile(*session, folder / "deep.html");
        if (depth > ChromiumBookmarks::maxFolderDepth) {
            ASSERT_TRUE(refused) << depth;
            EXPECT_EQ(*refused,
                      "The bookmarks could not be saved to deep.html. A folder is nested more than 64 deep, deeper "
                      "than bookmark files are read. Move it up first.");
            continue;
        }
        ASSERT_EQ(refused, std::nullopt) << depth;
        auto copy = emptySession();
        auto result = NetscapeBookmarks::importFile(*copy, folder / "deep.html");
        ASSERT_TRUE(std::holds_alternative<BookmarkImportCount>(result)) << depth << ": " << std::get<1>(result);
        ASSERT_EQ(copy->bookmarks.get().size(), 1u) << depth;
        EXPECT_EQ(copy->bookmarks.get().front().folder, session->bookmarks.get().front().folder) << depth;
    }
}

TEST(NetscapeBookmarks, ABookmarkMadeHereIsWrittenWithTheSecondItWasMade) {
    BookmarkCollection collection;
    double before = std::floor(unixSeconds(now()));
    collection.add("https://made.example/", "Made here");
    auto contents = NetscapeBookmarks::read(NetscapeBookmarks::write(collection));
    ASSERT_EQ(contents.bookmarks.size(), 1u);
    ASSERT_TRUE(contents.bookmarks.front().dateAdded);
    EXPECT_GE(unixSeconds(*contents.bookmarks.front().dateAdded), before);
    EXPECT_LE(unixSeconds(*contents.bookmarks.front().dateAdded), unixSeconds(now()));
}

// A random tree of folders and bookmarks, in normal form: what an import would make of it.
BookmarkCollection randomTree(std::mt19937& random) {
    static const std::vector<std::string> pieces = {"a",    "Z",    " ",    "&", "&amp;", "<",      ">",  "<DT>",
                                                    "</A>", "\"",   "'",    "é", "☕",     "\u00A0", "\t", "\x01",
                                                    "\x07", "\x1f", "\r\n", "›", "#",     "&#65;",  "=",  "/"};
    auto text = [&](std::size_t most) {
        std::string out;
        for (auto n = std::uniform_int_distribution<std::size_t>(1, most)(random); n > 0; --n)
            out += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
        return out;
    };
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
    BookmarkCollection tree;
    std::vector<std::optional<std::string>> folders = {std::nullopt};
    for (int i = 0; i < 40; ++i) {
        const auto& parent = folders[std::uniform_int_distribution<std::size_t>(0, folders.size() - 1)(random)];
        if (chance(25)) {
            std::string name = text(4);
            if (name.find(kFolderSeparator) != std::string::npos) continue;
            std::string path = tree.declareFolder(name, parent);
            if (!path.empty()) folders.emplace_back(path);
            continue;
        }
        std::string url = "https://h" + std::to_string(i) + ".example/?q=" + std::to_string(i) + "&x=<y>";
        std::optional<Date> added, modified;
        if (chance(70)) added = dateFromUnixSeconds(std::uniform_int_distribution<long long>(1, 253402300799)(random));
        if (chance(50)) modified = dateFromUnixSeconds(std::uniform_int_distribution<long long>(1, 2000000000)(random));
        tree.bookmarks.push_back(
            {"", BookmarkCollection::cleanTitle(text(6), url), url, parent, std::nullopt, added, modified});
    }
    return tree;
}

TEST(NetscapeBookmarks, ARandomTreeWrittenAndReadBackIsTheSameTree) {
    std::mt19937 random(119);
    for (int round = 0; round < 200; ++round) {
        BookmarkCollection tree = randomTree(random);
        auto written = emptySession();
        written->editBookmarks([&](BookmarkCollection& collection) { collection = tree; });
        std::string file = NetscapeBookmarks::write(tree);
        auto again = emptySession();
        NetscapeBookmarks::import(*again, NetscapeBookmarks::read(file), "file/x.html");
        BookmarkCollection read{again->bookmarks.get(), again->bookmarkFolders.get()};
        ASSERT_EQ(kept(*again), kept(*written)) << file;
        if (!tree.bookmarks.empty()) {
            auto sorted = [](std::vector<std::string> paths) {
                std::ranges::sort(paths);
                return paths;
            };
            EXPECT_EQ(sorted(read.folderPaths()), sorted(tree.folderPaths())) << file;
        }
    }
}

TEST(NetscapeBookmarks, AFileWhoseBookmarksAreAllSavedChangesNothing) {
    auto session = emptySession();
    NetscapeBookmarks::import(*session, NetscapeBookmarks::read(fixture("chromium-export.html")), "file/a.html");
    session->editBookmarks([](BookmarkCollection& collection) { collection.deleteFolder("Empty"); });
    auto before = session->bookmarkFolders.get();
    auto places = session->bookmarkPlaces.get();
    auto count =
        NetscapeBookmarks::import(*session, NetscapeBookmarks::read(fixture("chromium-export.html")), "file/b.html");
    EXPECT_EQ(count.added, 0);
    EXPECT_EQ(NetscapeBookmarks::importSummary(count, "b.html"), "Every bookmark in b.html is already saved.");
    EXPECT_EQ(session->bookmarkFolders.get(), before);
    EXPECT_EQ(session->bookmarkPlaces.get(), places);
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

// Finding other browsers' profiles: Chromium-family folders and Local State, Firefox's profiles.ini.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/base/json.h"
#include "core/import/import_discovery.h"
#include "support/import_fixtures.h"
#include "support/testing.h"

namespace vesk::testing {
namespace {

using Strings = std::vector<std::string>;

struct Row {
    std::string id;
    std::string title;
    Strings bookmarks;  // file names
    bool history;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.id << " \"" << row.title << "\" " << ::testing::PrintToString(row.bookmarks)
         << (row.history ? " with history" : "");
}

std::vector<Row> rows(const std::vector<ImportSource>& sources) {
    std::vector<Row> result;
    for (const auto& source : sources) {
        Row row{source.id, source.title, {}, source.historyFile.has_value()};
        for (const auto& file : source.bookmarkFiles) row.bookmarks.push_back(fs::path(file).filename().string());
        result.push_back(row);
    }
    return result;
}

void touch(const fs::path& path) {
    writeFile(path, "x");
}

TEST(ImportDiscovery, OrdersChromeProfilesByLocalStateThenByProfileOrder) {
    TempFolder config;
    fs::path chrome = config / "google-chrome";
    Json infoCache{
        {"Default", {{"name", "Personal"}}},
        {"Profile 3", {{"name", " Work\n"}}},
        {"Profile 5", {{"name", "No folder"}}},
        {"Profile 7", {{"name", "   "}}},
        {"Guest Profile", {{"name", "Guest"}}},
        {"System Profile", {{"name", "System"}}},
        {"..", {{"name", "Up"}}},
        {"a/b", {{"name", "Nested"}}},
    };
    Json order = Json::array({"Profile 3", "Guest Profile", "..", "Default", "Profile 3"});
    writeFile(chrome / "Local State", Json{{"profile", {{"info_cache", infoCache}, {"profiles_order", order}}}}.dump());
    touch(chrome / "Default" / "Bookmarks");
    touch(chrome / "Default" / "History");
    touch(chrome / "Profile 3" / "AccountBookmarks");
    fs::create_directories(chrome / "Profile 3" / "History");
    touch(chrome / "Profile 7" / "Bookmarks");
    writeFile(chrome / "Profile 7" / "Preferences", R"({"profile": {"name": "Seven"}})");
    touch(chrome / "Profile 10" / "History");
    touch(chrome / "Profile 9" / "Cookies");
    touch(chrome / "Guest Profile" / "Bookmarks");
    touch(chrome / "System Profile" / "Bookmarks");
    touch(chrome / "Work" / "Bookmarks");

    EXPECT_EQ(rows(ImportDiscovery::chromiumProfiles(ImportBrowser::chrome, config.path().string())), (std::vector<Row>{
                    {"chrome/Profile 3", "Google Chrome (Work)", {"AccountBookmarks"}, false},
                    {"chrome/Default", "Google Chrome (Personal)", {"Bookmarks"}, true},
                    {"chrome/Profile 7", "Google Chrome (Seven)", {"Bookmarks"}, false},
                    {"chrome/Profile 10", "Google Chrome (Profile 10)", {}, true},
                }));
    auto sources = ImportDiscovery::chromiumProfiles(ImportBrowser::chrome, config.path().string());
    EXPECT_EQ(sources[0].profileName, "Work");
    EXPECT_EQ(sources[1].bookmarkFiles, Strings{(chrome / "Default" / "Bookmarks").string()});
    EXPECT_EQ(sources[1].historyFile, (chrome / "Default" / "History").string());
    EXPECT_EQ(sources[1].access, ImportAccess::ready());
}

TEST(ImportDiscovery, TreatsAMissingLinkedOrFifoLocalStateAsAbsent) {
    TempFolder config;
    fs::path brave = config / "BraveSoftware" / "Brave-Browser";
    touch(brave / "Profile 2" / "Bookmarks");
    writeFile(brave / "Profile 2" / "Preferences", R"({"profile": {"name": " Home "}})");
    touch(brave / "Default" / "History");
    ASSERT_EQ(::mkfifo((brave / "Default" / "Preferences").c_str(), 0600), 0);
    const std::vector<Row> expected{
        {"brave/Default", "Brave (Default)", {}, true},
        {"brave/Profile 2", "Brave (Home)", {"Bookmarks"}, false},
    };
    EXPECT_EQ(rows(ImportDiscovery::chromiumProfiles(ImportBrowser::brave, config.path().string())), (expected));

    writeFile(config / "state.json", R"({"profile": {"info_cache": {"Default": {"name": "Linked"}}}})");
    fs::create_symlink(config / "state.json", brave / "Local State");
    EXPECT_EQ(rows(ImportDiscovery::chromiumProfiles(ImportBrowser::brave, config.path().string())), (expected));

    fs::remove(brave / "Local State");
    ASSERT_EQ(::mkfifo((brave / "Local State").c_str(), 0600), 0);
    EXPECT_EQ(rows(ImportDiscovery::chromiumProfiles(ImportBrowser::brave, config.path().string())), (expected));
}

TEST(ImportDiscovery, OrdersProfileFolderNames) {
    const std::vector<Strings> cases{
        {"Default", "Profile -1", "Profile 9", "Profile 10", "Profile x"},
        {"Default", "Profile 2", "Profile 10", "Profile 10a", "Work"},
        {"Profile +3", "Profile 4", "Profile ", "Profile +-4", "Profile 99999999999999999999"},
    };
    for (const auto& sorted : cases) {
        Strings shuffled(sorted.rbegin(), sorted.rend());
        std::stable_sort(shuffled.begin(), shuffled.end(), ImportDiscovery::profileNameLess);
        EXPECT_EQ(shuffled, sorted);
    }
}

TEST(ImportDiscovery, ListsFirefoxProfilesFromProfilesIni) {
    TempFolder home;
    fs::path firefox = home / "firefox";
    fs::path elsewhere = home / "elsewhere" / "custom.profile";
    writeFile(firefox / "profiles.ini",
              "[Install4F96D1932A9F858E]\nDefault=abc.default-release\n\n"
              "[Profile1]\nName=default-release\nIsRelative=1\nPath=abc.default-release\nDefault=1\n\n"
              "[Profile0]\nName=Work\nIsRelative=0\nPath=" + elsewhere.string() + "\n\n"
              "[Profile2]\nName=Escape\nIsRelative=1\nPath=../escape\n\n"
              "[Profile3]\nName=Empty\nIsRelative=1\nPath=empty.profile\n\n"
              "[Profile4]\nName=Piped\nIsRelative=1\nPath=piped.profile\n\n"
              "[General]\nStartWithLastProfile=1\nVersion=2\n");
    touch(firefox / "abc.default-release" / "places.sqlite");
    touch(elsewhere / "places.sqlite");
    touch(home / "escape" / "places.sqlite");
    fs::create_directories(firefox / "empty.profile");
    fs::create_directories(firefox / "piped.profile");
    ASSERT_EQ(::mkfifo((firefox / "piped.profile" / "places.sqlite").c_str(), 0600), 0);

    auto sources = ImportDiscovery::firefoxProfiles(firefox.string());
    EXPECT_EQ(rows(sources), (std::vector<Row>{
                             {"firefox/abc.default-release", "Firefox (default-release)", {"places.sqlite"}, true},
                             {"firefox/custom.profile", "Firefox (Work)", {"places.sqlite"}, true},
                             {"firefox/piped.profile", "Firefox (Piped)", {"places.sqlite"}, true},
                         }));
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0].access, ImportAccess::ready());
    EXPECT_EQ(sources[2].access, ImportAccess::unreadable("places.sqlite is not a regular file."));

    writeFile(firefox / "profiles.ini", "[Profile0]\nName=default\nPath=abc.default-release\n");
    EXPECT_EQ(rows(ImportDiscovery::firefoxProfiles(firefox.string())), (std::vector<Row>{{"firefox/abc.default-release", "Firefox", {"places.sqlite"}, true}}));
    writeFile(firefox / "profiles.ini", "not [ a key file");
    EXPECT_TRUE(ImportDiscovery::firefoxProfiles(firefox.string()).empty());
}

TEST(ImportDiscovery, FindsEveryBrowserInBrowserOrderWithFirefoxLast) {
    TempFolder home;
    touch(home / "config" / "vivaldi" / "Default" / "Bookmarks");
    touch(home / "config" / "chromium" / "Default" / "History");
    touch(home / "config" / "microsoft-edge" / "Profile 1" / "Bookmarks");
    touch(home / "config" / "google-chrome-unstable" / "Default" / "Bookmarks");
    writeFile(home / "mozilla" / "profiles.ini", "[Profile0]\nName=default\nPath=x.default\n");
    touch(home / "mozilla" / "x.default" / "places.sqlite");
    ImportLocations locations{(home / "config").string(), (home / "mozilla").string()};
    std::vector<std::string> titles;
    for (const auto& source : ImportDiscovery::sources(locations)) titles.push_back(source.title);
    EXPECT_EQ(titles, (Strings{"Google Chrome Dev", "Chromium", "Microsoft Edge", "Vivaldi", "Firefox"}));
}

TEST(ImportDiscovery, FindsProfilesWhereEachInstallOfABrowserWritesThemEachOnce) {
    using import_fixtures::writeChromiumProfile;
    using import_fixtures::writeFirefoxProfile;
    const Strings places{"places.sqlite"};
    struct Case {
        const char* name;
        std::function<void(const fs::path& home)> lay;
        std::vector<Row> expected;
    };
    const std::vector<Case> cases{
        {"Firefox on a fresh home", [](const fs::path& home) { writeFirefoxProfile(home / ".config/mozilla/firefox"); },
         {{"firefox/abcd.default-release", "Firefox", places, true}}},
        {"Firefox's older folder", [](const fs::path& home) { writeFirefoxProfile(home / ".mozilla/firefox"); },
         {{"firefox/abcd.default-release", "Firefox", places, true}}},
        {"Firefox's older folder a link to the newer",
         [](const fs::path& home) {
             writeFirefoxProfile(home / ".config/mozilla/firefox");
             fs::create_symlink(home / ".config/mozilla", home / ".mozilla");
         },
         {{"firefox/abcd.default-release", "Firefox", places, true}}},
        {"Firefox's Flatpak",
         [](const fs::path& home) { writeFirefoxProfile(home / ".var/app/org.mozilla.firefox/.mozilla/firefox"); },
         {{"firefox/flatpak/abcd.default-release", "Firefox", places, true}}},
        {"Firefox's Flatpak, newer folder",
         [](const fs::path& home) { writeFirefoxProfile(home / ".var/app/org.mozilla.firefox/config/mozilla/firefox"); },
         {{"firefox/flatpak/abcd.default-release", "Firefox", places, true}}},
        {"Firefox's own install and its snap",
         [](const fs::path& home) {
             writeFirefoxProfile(home / ".config/mozilla/firefox");
             writeFirefoxProfile(home / "snap/firefox/common/.mozilla/firefox", "efgh");
         },
         {{"firefox/abcd.default-release", "Firefox (default-release)", places, true},
          {"firefox/snap/efgh.default-release", "Firefox (default-release, Snap)", places, true}}},
        {"Chromium's Flatpak and snap",
         [](const fs::path& home) {
             writeChromiumProfile(home / ".config/chromium", "Personal");
             writeChromiumProfile(home / ".var/app/org.chromium.Chromium/config/chromium", "Work");
             writeChromiumProfile(home / "snap/chromium/common/chromium", "Play");
         },
         {{"chromium/Default", "Chromium (Personal)", {}, true},
          {"chromium/flatpak/Default", "Chromium (Work, Flatpak)", {}, true},
          {"chromium/snap/Default", "Chromium (Play, Snap)", {}, true}}},
        {"Chromium's folder a link to its snap's",
         [](const fs::path& home) {
             writeChromiumProfile(home / "snap/chromium/common/chromium", "Person 1");
             fs::create_directories(home / ".config");
             fs::create_symlink(home / "snap/chromium/common/chromium", home / ".config/chromium");
         },
         {{"chromium/Default", "Chromium", {}, true}}},
        {"the Chromium family's Flatpaks",
         [](const fs::path& home) {
             for (const char* folder : {"com.vivaldi.Vivaldi/config/vivaldi", "com.microsoft.Edge/config/microsoft-edge",
                                        "com.brave.Browser/config/BraveSoftware/Brave-Browser",
                                        "com.google.Chrome/config/google-chrome"}) {
                 writeChromiumProfile(home / ".var/app" / folder, "Person 1");
             }
         },
         {{"chrome/flatpak/Default", "Google Chrome", {}, true},
          {"brave/flatpak/Default", "Brave", {}, true},
          {"edge/flatpak/Default", "Microsoft Edge", {}, true},
          {"vivaldi/flatpak/Default", "Vivaldi", {}, true}}},
    };
    for (const auto& c : cases) {
        TempFolder home;
        c.lay(home.path());
        auto locations = ImportLocations::inHome(home.path().string(), (home / ".config").string());
        EXPECT_EQ(rows(ImportDiscovery::sources(locations)), c.expected) << c.name;
    }
}

TEST(ImportDiscovery, NamesBrowsersAndClassifiesFailedOpens) {
    for (ImportBrowser browser : allImportBrowsers) {
        EXPECT_EQ(importBrowserFromId(importBrowserId(browser)), browser);
    }
    EXPECT_FALSE(importBrowserFromId("safari"));
    EXPECT_FALSE(importBrowserFromId("Chrome"));

    struct Case {
        int error;
        FileAccess expected;
    };
    const std::vector<Case> cases{
        {ENOENT, {FileAccess::State::missing, ""}},
        {ENOTDIR, {FileAccess::State::missing, ""}},
        {EACCES, {FileAccess::State::unreadable, "Your account does not have permission to read History."}},
        {EPERM, {FileAccess::State::unreadable, "Your account does not have permission to read History."}},
        {EIO, {FileAccess::State::unreadable, "History could not be opened. Input/output error."}},
    };
    for (const auto& c : cases) EXPECT_EQ(FileAccess::classify(c.error, "History"), c.expected) << c.error;
}

}  // namespace
}  // namespace vesk::testing

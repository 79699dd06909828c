// The session file's records and the session store.

#include <cerrno>
#include <cstring>
#include <fstream>

#include <sys/mount.h>
#include <unistd.h>

#include "core/files/private_files.h"
#include "window_fixture.h"

namespace vesk::testing {
namespace {

// Holds just the members a tab must have, so it also shows that dates are optional. Its id is all
// digits, so it looks the same after ids are put into upper case. It ends with the closing brace,
// which lets a test insert one more member before the last character.
const char* kTabA = R"({"id":"11111111-1111-4111-8111-111111111111","url":"https://a.example/","title":"A","pinned":false})";

// Takes the parse result without a check, so the text must be valid JSON.
Session decode(const std::string& text) { return sessionFromJson(*json::parse(text)); }

TEST(SessionRecords, ReadsWhatTheFormatAllowsAndRefusesTheRest) {
    struct Case {
        const char* name;
        std::string text;
        bool readable;
        std::size_t restoredWindows;
    };
    const std::string tab = kTabA;
    // A missing "windows" and an empty one differ: without the key, the top-level tabs make up one
    // window, even when there are none; with an empty list nothing is restored. "bookmarks" is
    // required, and its absence makes the whole file unreadable.
    const Case cases[] = {
        {"empty tabs and bookmarks: one window without tabs", R"({"tabs":[],"bookmarks":[]})", true, 1},
        {"an empty window list restores none", R"({"tabs":[],"bookmarks":[],"windows":[]})", true, 0},
        {"no bookmarks: unreadable", R"({"tabs":[],"windows":[]})", false, 0},
        {"not an object", R"([1,2])", false, 0},
        {"a tab without dates reads", R"({"tabs":[)" + tab + R"(],"bookmarks":[]})", true, 1},
        {"a window without a frame reads",
         R"({"tabs":[],"bookmarks":[],"windows":[{"id":"22222222-2222-4222-8222-222222222222","tabs":[)" + tab + "]}]}", true, 1},
    };
    for (const auto& each : cases) {
        // Each text must parse, so what is refused here is refused by the record rules and not by
        // JSON syntax.
        auto parsed = json::parse(each.text);
        ASSERT_TRUE(parsed) << each.name;
        // Both ways out check the same flag: getting past the decoding needs a readable case, and
        // a RecordError an unreadable one. An exception of another type fails the test.
        try {
            Session session = sessionFromJson(*parsed);
            EXPECT_TRUE(each.readable) << each.name;
            EXPECT_EQ(session.restoredWindows().size(), each.restoredWindows) << each.name;
        } catch (const RecordError&) {
            EXPECT_FALSE(each.readable) << each.name;
        }
    }
}

TEST(SessionRecords, OneMalformedRecordIsSkippedNotFatal) {
    // Bad parts cost as little as possible. A record that lacks a required member or has one of
    // the wrong type is left out and counted. The frame without a height, the colour name "mauve"
    // and the layout "diagonal" are not counted, as the records around them are kept.
    const std::string text = std::string(R"({"tabs":[],"bookmarks":[{"id":"not-a-uuid","title":"x","url":"y"}],"windows":[
        {"id":"22222222-2222-4222-8222-222222222222","tabs":[)") + kTabA + R"(,
            {"id":"33333333-3333-4333-8333-333333333333","url":"https://no-title.example/","pinned":false}],
         "groups":[{"name":"bad","color":5},{"tabIDs":["11111111-1111-4111-8111-111111111111"],"color":"mauve"}],
         "frame":{"x":1,"y":2,"width":800},
         "tabLayout":"diagonal"},
        {"id":"broken"}]})";
    int skipped = 0;
    Session session = sessionFromJson(*json::parse(text), &skipped);
    EXPECT_EQ(skipped, 4) << "the bookmark, the tab without a title, the group with a numeric colour and the window without an id";
    ASSERT_EQ(session.windows->size(), 1u);
    const SavedWindow& window = session.windows->front();
    ASSERT_EQ(window.tabs.size(), 1u);
    EXPECT_EQ(window.tabs[0].title, "A");
    ASSERT_TRUE(window.groups);
    ASSERT_EQ(window.groups->size(), 1u);
    const ManualTabGroup& group = window.groups->front();
    // The second group has neither name nor id and a colour name that is not known. It gets the
    // default name, a fallback colour and a new id of 36 characters, the length of a UUID. The
    // first group is lost because its colour is a number, not a text.
    EXPECT_EQ(group.name, "New group");
    EXPECT_EQ(group.color, SealPigment::paynesGrey);
    EXPECT_FALSE(group.collapsed);
    EXPECT_EQ(group.id.size(), 36u);
    EXPECT_EQ(window.frame, std::nullopt) << "a frame without its height is dropped alone";
    // The layout stays as the text that was read; a window that is restored from it decides what
    // to do with an unknown one.
    EXPECT_EQ(window.tabLayout, "diagonal");
}

TEST(SessionRecords, ATabsBackAndForwardListIsOptionalAndABadOneCostsOnlyItself) {
    struct Case {
        const char* name;
        // Starts with its own comma, because it is inserted after the last member of kTabA.
        std::string member;
        std::optional<std::string> state;
    };
    // The expected bytes include a zero, so the string is given its length of 5; without it, it
    // would end at once. The literal is split after \xff because the a and b that follow are hex
    // digits and would be read as part of the escape.
    const Case cases[] = {
        {"none, as older files", "", std::nullopt},
        {"base64 of any bytes", R"(,"sessionState":"AAH/YWI=")", std::string("\0\x01\xff" "ab", 5)},
        {"not base64", R"(,"sessionState":"not base64!")", std::nullopt},
        {"not a text", R"(,"sessionState":12)", std::nullopt},
    };
    for (const auto& each : cases) {
        std::string text = kTabA;
        // The position size - 1 is just before the closing brace, so the new member lands inside
        // the object.
        text.insert(text.size() - 1, each.member);
        SavedTab tab = savedTabFromJson(*json::parse(text));
        EXPECT_EQ(tab.title, "A") << each.name;
        EXPECT_EQ(tab.sessionState, each.state) << each.name;
        // A state that was dropped on reading is not written either, so the second reading equals
        // the first in all four cases.
        EXPECT_EQ(savedTabFromJson(Json::parse(toJson(tab).dump())), tab) << each.name << ": written back the same";
    }
}

TEST(SessionRecords, AnotherWritersFileLoadsAndIsWrittenBackInOurForm) {
    // Escaped slashes, lower-case UUIDs, spaces, another key order, an unknown key, nulls.
    const std::string text = R"( {
      "version" : 3,
      "windows" : [ { "tabLayout" : "horizontal", "wallVisible" : false, "wallWidth" : 312.5,
        "frame" : { "height" : 900, "width" : 1400, "y" : -20.5, "x" : 40 },
        "selected" : "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee",
        "tabs" : [ { "urlChangedAt" : -12.25, "createdAt" : 0, "pinned" : true, "title" : "Docs \/ API",
                     "url" : "https:\/\/docs.example\/a\/b?x=1", "id" : "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee",
                     "openerID" : null } ],
        "id" : "99999999-8888-4777-8666-555555555555", "groups" : null } ],
      "bookmarks" : [ ], "tabs" : [ ], "closedWindow" : null } )";
    Session session = decode(text);
    ASSERT_EQ(session.windows->size(), 1u);
    const SavedWindow& window = session.windows->front();
    EXPECT_EQ(window.id, "99999999-8888-4777-8666-555555555555");
    ASSERT_EQ(window.tabs.size(), 1u);
    const SavedTab& tab = window.tabs[0];
    // Ids are put into upper case on reading, the selected one as well. If just one of them were
    // changed, the window would no longer find its selected tab.
    EXPECT_EQ(tab.id, "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");
    EXPECT_EQ(window.selected, tab.id);
    EXPECT_EQ(tab.url, "https://docs.example/a/b?x=1");
    EXPECT_EQ(tab.title, "Docs / API");
    // Dates in the file are seconds counted from 2001. Zero is a real date and not a missing one,
    // and negative values with a fraction are kept, here 12.25 s before that point.
    EXPECT_EQ(tab.createdAt, dateFromSecondsSince2001(0));
    EXPECT_EQ(secondsSince2001(*tab.urlChangedAt), -12.25);
    EXPECT_EQ(window.frame, (SavedFrame{40, -20.5, 1400, 900}));
    EXPECT_EQ(window.wallWidth, 312.5);
    EXPECT_EQ(window.wallVisible, false);

    // The file is written in one form whatever it looked like before: plain slashes, upper-case
    // ids and no unknown keys such as "version". Decoding it again must give an equal session, so
    // the rewriting loses nothing that was read.
    std::string written = json::dump(toJson(session));
    EXPECT_EQ(written.find("\\/"), std::string::npos);
    EXPECT_EQ(written.find("version"), std::string::npos);
    EXPECT_NE(written.find("\"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE\""), std::string::npos);
    EXPECT_EQ(decode(written), session);
}

TEST(SessionRecords, NonFiniteNumbersCannotBeWritten) {
    SavedWindow window = SavedWindow::fresh();
    // JSON has no way to write infinity, so the writer throws instead of producing a file that
    // could not be read back.
    window.wallWidth = std::numeric_limits<double>::infinity();
    EXPECT_THROW(toJson(window), RecordError);
}

// Windows as the file holds them, without the selected tabs' activation time, which a restored
// window refreshes when it selects the tab.
std::string canonical(std::vector<SavedWindow> windows) {
    // The windows were passed by value, so clearing a time here leaves the caller's records as
    // they are.
    for (auto& window : windows) {
        for (auto& tab : window.tabs) {
            if (tab.id == window.selected) tab.lastActivatedAt.reset();
        }
    }
    Session session;
    session.windows = windows;
    // Writes, reads and writes once more, so that both sides of a comparison have gone through the
    // same reading rules before their texts are compared.
    return json::dump(toJson(sessionFromJson(*json::parse(json::dump(toJson(session))))), 1);
}

// Two windows with pins, groups, selection and chrome, saved and read back by a new store.
TEST(SessionStore, RoundTripRestoresIdenticalWindows) {
    // The first session and its windows live in the inner block, so the second session can know
    // their state from the file alone.
    TempFolder folder;
    SessionFile file{folder / "session.json"};
    std::vector<SavedWindow> before;
    {
        auto session = BrowserSession::load(file);
        EXPECT_EQ(session->readError(), std::nullopt);
        Window first("P* a b c", {{"Work", {"c", "b"}}}, "b", BrowsingMode::normal, session);
        Window second("x -", {}, "x", BrowsingMode::normal, session);
        first.model->setWallWidth(280);
        second.model->setSidebarVisible(false);
        second.model->setTabLayout(TabLayout::horizontal);
        // Folding takes tab "a" out of the first window and into the session's folded list, which
        // the file must carry beside the windows.
        first.model->foldAway({first.id("a")}, "Later", "one page");
        // The function refers to both windows, so the session may call it only while they live.
        // That is why the save is made inside this block.
        session->windows = [&] { return std::vector<SavedWindow>{first.model->windowSnapshot(), second.model->windowSnapshot()}; };
        before = session->windows();
        session->save();
    }
    auto restarted = BrowserSession::load(file);
    EXPECT_EQ(restarted->readError(), std::nullopt);
    ASSERT_EQ(restarted->savedWindows().size(), 2u);
    ASSERT_EQ(restarted->folded.get().size(), 1u);
    EXPECT_EQ(restarted->folded.get().front().tabs.front().title, "a");
    std::vector<SavedWindow> after;
    // Restores a live window from each record and takes a new snapshot. Comparing the saved
    // records alone would miss what the window model loses when it restores.
    for (const auto& saved : restarted->savedWindows()) {
        BrowserModel::Options options;
        options.preferences = &Window::preferences();
        options.session = restarted;
        options.restoring = saved;
        after.push_back(BrowserModel::make(std::move(options))->windowSnapshot());
    }
    EXPECT_EQ(canonical(after), canonical(before));
    EXPECT_EQ(after[0].groups->front().name, "Work");
    EXPECT_EQ(after[1].tabLayout, "horizontal");
}

TEST(SessionStore, DamagedFileIsKeptAsideReportedAndSavingGoesOn) {
    TempFolder folder;
    SessionFile file{folder / "session.json"};
    // The text stops inside the windows list, so it does not parse at all, unlike a file with one
    // bad record.
    const std::string damaged = R"({"tabs":[],"bookmarks":[], "windows": [)";
    writeFile(file.url, damaged);
    auto session = BrowserSession::load(file);
    ASSERT_TRUE(session->readError());
    EXPECT_TRUE(session->readError()->starts_with("Could not restore the session. The original file is preserved. "));
    EXPECT_TRUE(session->saves());
    // With nothing to restore, the session still offers one window to open.
    EXPECT_EQ(session->savedWindows().size(), 1u);
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        // The rest of the copy's name is not fixed, so it is found by its beginning. The notice
        // must contain the full name, so that the user can find the file.
        if (entry.path().filename().string().starts_with("session-unreadable-")) aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), damaged);
    EXPECT_NE(session->readError()->find(aside[0].filename().string()), std::string::npos);

    // A good save reports nullopt, so the variable starts with a text of its own. Otherwise a
    // success could not be told from no report at all.
    std::optional<std::string> reported = "unset";
    session->reportStorageError = [&](const std::optional<std::string>& text) { reported = text; };
    session->scheduleSave();
    ASSERT_TRUE(runUntil([&] { return reported != std::optional<std::string>("unset"); }));
    EXPECT_EQ(reported, std::nullopt);
    EXPECT_EQ(BrowserSession::load(file)->readError(), std::nullopt) << "the new file reads";
    // The save replaced session.json but must not have touched the copy.
    EXPECT_EQ(readFile(aside[0]), damaged);
}

TEST(SessionStore, LinksPlantedInPlaceOfItsFilesStayAsTheyAre) {
    TempFolder folder, elsewhere;
    SessionFile file{folder / "session.json"};
    const std::string other = "someone else's file, not JSON {";
    const std::vector<std::string> planted{"session.json", "Library/bookmarks.json", "permissions.json",
                                           "downloads.json"};
    for (const auto& name : planted) {
        writeFile(elsewhere / fs::path(name).filename().string(), other);
        // One of the names lies in the Library folder, which has to exist before a link can be
        // made in it.
        fs::create_directories((folder / name).parent_path());
        fs::create_symlink(elsewhere / fs::path(name).filename().string(), folder / name);
    }
    auto session = BrowserSession::load(file);
    ASSERT_TRUE(session->readError());
    session->save();
    session->flush();
    for (const auto& name : planted) {
        // Writing a new file and renaming it over the path would replace the link itself, so it
        // must still be a link. The next check covers the other way, a write that goes through the
        // link to its target.
        EXPECT_TRUE(fs::is_symlink(folder / name)) << name;
        EXPECT_EQ(readFile(elsewhere / fs::path(name).filename().string()), other) << name;
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
        // symlink_status looks at the entry and not at what it points to, so the planted links are
        // passed over. What remains would be set-aside copies, temporary files or new records.
        if (!fs::is_symlink(entry.symlink_status()) && !entry.is_directory()) names.push_back(entry.path().filename());
    }
    EXPECT_EQ(names, std::vector<std::string>{}) << "nothing set aside, nothing written beside them";
}

TEST(SessionStore, SitePermissionsLiveBesideTheSessionFile) {
    TempFolder folder;
    SessionFile file{folder / "session.json"};
    const SiteOrigin site{"http", "127.0.0.1", 8080};
    {
        // The block ends this session before the next one loads, so the decision found there must
        // come from permissions.json.
        auto session = BrowserSession::load(file);
        EXPECT_EQ(session->permissions()->file(), folder / "permissions.json");
        session->permissions()->set(PermissionDecision::allow, {PermissionKind::camera}, site);
        session->permissions()->flush();
    }
    auto restarted = BrowserSession::load(file);
    EXPECT_EQ(restarted->permissions()->decision(PermissionKind::camera, site), PermissionDecision::allow);
    // The store of a normal session stands alone; a private window's store has this one as its
    // parent.
    EXPECT_EQ(restarted->permissions()->parent(), nullptr);
}

TEST(SessionStore, DamagedSitePermissionsAreSetAsideWithANotice) {
    TempFolder folder;
    SessionFile file{folder / "session.json"};
    // The session file does not exist here and that is no error, so the notice comes from the
    // permissions alone.
    writeFile(folder / "permissions.json", "{\"version\": 1, \"sites\": [");
    auto session = BrowserSession::load(file);
    ASSERT_TRUE(session->readError());
    EXPECT_TRUE(session->readError()->starts_with("Saved site permissions could not be read.")) << *session->readError();
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        if (entry.path().filename().string().starts_with("permissions-unreadable-")) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(session->readError()->find(aside[0].filename().string()), std::string::npos);
    EXPECT_EQ(readFile(aside[0]), "{\"version\": 1, \"sites\": [");
}

TEST(SessionStore, AWindowThatLoadsItsOwnSessionShowsTheNoticeAndSavesItself) {
    TempFolder folder;
    SessionFile file{folder / "session.json"};
    writeFile(file.url, "not json");
    BrowserModel::Options options;
    // No session is given, just a file, so the model loads a session of its own. Nothing else is
    // connected here: the model itself must supply its window to the save and take the storage
    // reports.
    options.file = file;
    options.preferences = &Window::preferences();
    auto model = BrowserModel::make(std::move(options));
    ASSERT_TRUE(model->storageError.get());
    EXPECT_TRUE(model->storageError.get()->starts_with("Could not restore the session."));
    model->newTab(std::string("example.com"));
    model->session()->save();
    EXPECT_EQ(model->storageError.get(), std::nullopt) << "the first good save clears the notice";
    auto restarted = BrowserSession::load(file);
    // The unreadable file has been replaced, and the one window in it has this model's id.
    ASSERT_EQ(restarted->savedWindows().size(), 1u);
    EXPECT_EQ(restarted->savedWindows()[0].id, model->windowID());
}

TEST(SessionStore, DebouncedSavesWriteOnceAndStaleFailuresStaySilent) {
    TempFolder folder;
    auto session = BrowserSession::load(SessionFile{folder / "session.json"});
    int snapshots = 0;
    std::vector<std::optional<std::string>> reports;
    session->windows = [&] {
        // The session asks for the windows when it writes, so this counts the writes, not the
        // requests to save.
        ++snapshots;
        return std::vector<SavedWindow>{};
    };
    session->reportStorageError = [&](const std::optional<std::string>& text) { reports.push_back(text); };
    // Twenty requests over about 200 ms must end in one write, although each one asks for a save.
    for (int i = 0; i < 20; ++i) {
        session->scheduleSave();
        spin(10);
    }
    ASSERT_TRUE(runUntil([&] { return !reports.empty(); }));
    // Leaves room for a second write or a late report, which the counts below would then show.
    spin(250);
    EXPECT_EQ(snapshots, 1);
    EXPECT_EQ(reports.size(), 1u);
    // An empty window list is written as an empty list and not left out, since a file without the
    // key would restore one window. Optional members that are not set do not appear.
    EXPECT_EQ(readFile(folder / "session.json"), R"({"tabs":[],"bookmarks":[],"windows":[]})");
}

TEST(SessionStore, FailedWriteKeepsTheOldFileAndReports) {
    TempFolder folder;
    SessionFile file{folder / "session.json"};
    auto session = BrowserSession::load(file);
    // Puts a good file in place first, so that there is something for the failed save to damage.
    session->save();
    const std::string good = readFile(file.url);
    std::optional<std::string> reported;
    session->reportStorageError = [&](const std::optional<std::string>& text) { reported = text; };
    session->windows = [] {
        SavedWindow window = SavedWindow::fresh();
        // NaN cannot be written as JSON, so the save fails while it builds the text, without any
        // trouble on the disk. The failure comes out as a report and not as an exception from
        // save.
        window.wallWidth = std::nan("");
        return std::vector<SavedWindow>{window};
    };
    session->save();
    EXPECT_EQ(reported, "Couldn\u2019t save your tabs.");
    EXPECT_EQ(readFile(file.url), good);
}

TEST(SessionStore, OldSessionBookmarksMoveToTheirOwnFile) {
    TempFolder folder;
    SessionFile file{folder / "session.json"};
    writeFile(file.url, R"({"tabs":[],"bookmarks":[{"id":"44444444-4444-4444-8444-444444444444","title":"Old","url":"https://old.example/"}]})");
    auto session = BrowserSession::load(file);
    // The move is done while loading: the bookmarks' own file is checked before anything has been
    // saved.
    EXPECT_FALSE(session->bookmarksInSession());
    ASSERT_EQ(session->bookmarks.get().size(), 1u);
    EXPECT_EQ(readFile(folder / "Library" / "bookmarks.json"),
              R"({"version":1,"bookmarks":[{"id":"44444444-4444-4444-8444-444444444444","title":"Old","url":"https://old.example/"}]})");
    // After this save the session file has an empty bookmark list, which keeps the two files from
    // both holding the old bookmark.
    session->save();
    EXPECT_NE(readFile(file.url).find(R"("bookmarks":[])"), std::string::npos);
}

TEST(SessionStore, UnreadableBookmarksAreReportedAndEditsAreKept) {
    TempFolder folder;
    SessionFile file{folder / "session.json"};
    const fs::path bookmarksFile = folder / "Library" / "bookmarks.json";
    // Both places hold bookmarks: a readable old list in the session file, and a file of their own
    // that breaks off in the middle.
    writeFile(file.url, R"({"tabs":[],"bookmarks":[{"id":"44444444-4444-4444-8444-444444444444","title":"Old","url":"https://old.example/"}]})");
    fs::create_directories(bookmarksFile.parent_path());
    writeFile(bookmarksFile, "{\"version\":1,\"bookmarks\":[{");
    {
        auto session = BrowserSession::load(file);
        ASSERT_TRUE(session->readError());
        EXPECT_TRUE(session->readError()->starts_with("Could not read your bookmarks."));
        ASSERT_EQ(session->bookmarks.get().size(), 1u) << "the session's own copy stands in";
        // The edit works on the copy taken from the session file, so the saved result has the old
        // bookmark first and the new one after it.
        session->editBookmarks([](BookmarkCollection& c) { return c.add("https://new.example/", "New"); });
        session->save();
        EXPECT_EQ(session->bookmarks.get().size(), 2u);
    }
    bool keptAside = false;
    for (const auto& entry : fs::directory_iterator(bookmarksFile.parent_path())) {
        // Compares the content too: the copy must hold the broken text exactly, not just have the
        // right name.
        if (entry.path().filename().string().starts_with("bookmarks-unreadable-")) keptAside = readFile(entry.path()) == "{\"version\":1,\"bookmarks\":[{";
    }
    EXPECT_TRUE(keptAside);
    auto restarted = BrowserSession::load(file);
    EXPECT_EQ(restarted->readError(), std::nullopt);
    ASSERT_EQ(restarted->bookmarks.get().size(), 2u);
    EXPECT_EQ(restarted->bookmarks.get()[1].title, "New");
}

TEST(SessionStore, RecordsLeftOutAreKeptInACopyAndReportedOnce) {
    // The id is a text but not a UUID. Just this record is refused; the file around it parses and
    // reads.
    const std::string badBookmark = R"({"id":"1","title":"Bad","url":"https://bad.example/"})";
    const std::string goodBookmark = R"({"id":"55555555-5555-4555-8555-555555555555","title":"Good","url":"https://good.example/"})";
    struct Case {
        const char* name;
        std::string session;
        // Empty means that no bookmarks file is made for the case.
        std::string bookmarks;
        // The file with the bad record, relative to the folder. Its name without the extension is
        // also how the name of the copy begins.
        fs::path damaged;
        const char* notice;
    };
    const Case cases[] = {
        {"a tab with a malformed id",
         std::string(R"({"tabs":[],"bookmarks":[],"windows":[{"id":"22222222-2222-4222-8222-222222222222","tabs":[)") + kTabA +
             R"(,{"id":"1","url":"https://b.example/","title":"B","pinned":false}]}]})",
         "", "session.json", "Some saved tabs or windows could not be read and were left out."},
        {"a bookmark with a malformed id", R"({"tabs":[],"bookmarks":[]})",
         R"({"version":1,"bookmarks":[)" + badBookmark + "," + goodBookmark + "]}", "Library/bookmarks.json",
         "Some bookmarks could not be read and were left out."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        SessionFile file{folder / "session.json"};
        writeFile(file.url, c.session);
        if (!c.bookmarks.empty()) {
            fs::create_directories(folder / "Library");
            writeFile(folder / "Library" / "bookmarks.json", c.bookmarks);
        }
        const fs::path damaged = folder / c.damaged;
        // Read before the session loads, because the save further down rewrites the file.
        const std::string original = readFile(damaged);
        std::string notice;
        {
            auto session = BrowserSession::load(file);
            ASSERT_TRUE(session->readError());
            notice = *session->readError();
            EXPECT_TRUE(notice.starts_with(c.notice)) << notice;
            // The edit makes the bookmarks file change, and save rewrites the session file, so the
            // damaged file is written anew in either case.
            session->editBookmarks([](BookmarkCollection& collection) { collection.add("https://new.example/", "New"); });
            session->save();
        }
        std::vector<fs::path> copies;
        for (const auto& entry : fs::directory_iterator(damaged.parent_path())) {
            if (entry.path().filename().string().starts_with(damaged.stem().string() + "-unreadable-")) copies.push_back(entry.path());
        }
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(readFile(copies[0]), original) << "the copy holds the file as it was read";
        EXPECT_NE(notice.find(copies[0].filename().string()), std::string::npos) << notice;
        EXPECT_NE(readFile(damaged), original) << "saving went on";
        // The bad record was not written back, so the next load finds nothing to leave out and has
        // nothing to report.
        EXPECT_EQ(BrowserSession::load(file)->readError(), std::nullopt) << "reported once";
    }
}

TEST(SessionStore, BookmarkEditsPublishOnlyWhatChanged) {
    TempFolder folder;
    auto session = BrowserSession::load(SessionFile{folder / "session.json"});
    int bookmarkChanges = 0, folderChanges = 0;
    session->bookmarks.observe([&] { ++bookmarkChanges; });
    session->bookmarkFolders.observe([&] { ++folderChanges; });
    int result = session->editBookmarks([](BookmarkCollection& c) {
        // Removing an unknown id changes nothing, so no observer may hear of it, although the edit
        // ran. The value the edit returns is handed through to the caller.
        c.remove({"no-such-id"});
        return 7;
    });
    EXPECT_EQ(result, 7);
    // Touches the folders alone, so the folder observers are told once and the bookmark observers
    // not at all.
    session->editBookmarks([](BookmarkCollection& c) { c.folders.push_back("Reading"); });
    EXPECT_EQ(bookmarkChanges, 0);
    EXPECT_EQ(folderChanges, 1);
}

// A real full disk: a 64 KiB tmpfs. The failed write stays pending, so the quit save keeps the bookmark.
TEST(SessionStore, BookmarksThatCouldNotBeSavedAreWrittenAtQuitOnceSpaceIsFree) {
    // Mounting can also be refused to root, so the test is skipped in both cases and does not fail
    // for want of rights.
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    TempFolder mountPoint;
    if (mount("tmpfs", mountPoint.path().c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "tmpfs mount refused: " << std::strerror(errno);
    // Unmounts at every way out, including a failed ASSERT. It is declared after the temporary
    // folder and so destroyed before it: the folder is removed once the mount is gone. MNT_DETACH
    // lets go of the mount even while files on it are open.
    struct Unmount {
        fs::path path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{mountPoint.path()};
    const fs::path bookmarksFile = mountPoint / "Library" / "bookmarks.json";
    auto session = BrowserSession::load(SessionFile{mountPoint / "session.json"});
    std::vector<std::optional<std::string>> reports;
    session->reportStorageError = [&](const std::optional<std::string>& text) { reports.push_back(text); };
    session->editBookmarks([](BookmarkCollection& c) { c.add("https://first.example/", "First"); });
    session->save();
    const std::string before = readFile(bookmarksFile);
    ASSERT_NE(before.find("first.example"), std::string::npos);
    {
        std::ofstream filler(mountPoint / "filler", std::ios::binary);
        std::string block(4096, 'x');
        // Writes 4 KiB blocks until one fails, at most 16 of them in 64 KiB. The block around it
        // closes the file, so the space is taken when the next edit is made.
        while (filler.write(block.data(), block.size())) {
        }
    }
    // Drops the reports of the good saves, so that the wait below ends on the failure.
    reports.clear();
    // The long title makes the new file about 900 bytes larger than the old one. No save is
    // called: the edit itself leads to the write that fails.
    session->editBookmarks([](BookmarkCollection& c) { c.add("https://second.example/", std::string(900, 's')); });
    ASSERT_TRUE(runUntil([&] { return !reports.empty() && reports.back(); }));
    EXPECT_EQ(reports.back(), "Your computer is out of disk space. Your bookmarks save again when space is free.");
    EXPECT_EQ(readFile(bookmarksFile), before) << "the old file stays";

    fs::remove(mountPoint / "filler");
    // There is no new edit before this save; the second bookmark is written because the session
    // still knows that its last write failed.
    session->save();
    EXPECT_NE(readFile(bookmarksFile).find("second.example"), std::string::npos);
    EXPECT_EQ(reports.back(), std::nullopt) << "the quit save succeeded";
}

TEST(WindowModel, ConstructionRestoresChromeAndSelection) {
    Window window("a b c", {}, "b");
    EXPECT_EQ(window.selectedName(), "b");
    EXPECT_TRUE(window.tab("b")->selection.isSelected.get());
    EXPECT_FALSE(window.tab("a")->selection.isSelected.get());
    // A tab that is not selected when the window is built counts as hidden from the start.
    EXPECT_TRUE(window.tab("a")->hiddenSince);

    // A record with a selection that matches no tab and a layout that is not known. Each falls
    // back by itself: the first tab is selected, and the layout comes from the preference set
    // here.
    SavedWindow saved = Window::record("a b", {}, "");
    saved.selected = "no-such-tab";
    saved.tabLayout = "diagonal";
    Window::preferences().set("VeskTabLayout", std::string("horizontal"));
    BrowserModel::Options options;
    options.preferences = &Window::preferences();
    options.session = window.session;
    options.restoring = saved;
    auto model = BrowserModel::make(std::move(options));
    EXPECT_EQ(model->active()->title.get(), "a");
    EXPECT_EQ(model->tabLayout.get(), TabLayout::horizontal);
    // Other tests use the same preferences, so the value must go again. The checks above are
    // EXPECTs, which go on after a failure and so still reach this line.
    Window::preferences().remove("VeskTabLayout");

    BrowserModel::Options privateOptions;
    privateOptions.preferences = &Window::preferences();
    privateOptions.mode = BrowsingMode::private_;
    // Gets the same record to restore and must ignore it: a private window opens with one empty
    // start tab, on a session that does not save.
    privateOptions.restoring = saved;
    auto privateModel = BrowserModel::make(std::move(privateOptions));
    ASSERT_EQ(privateModel->tabs.get().size(), 1u);
    EXPECT_TRUE(privateModel->tabs.get().front()->isEmptyStartTab());
    EXPECT_FALSE(privateModel->session()->saves());
}

TEST(WindowModel, SnapshotLeavesOutAgentAndSourceTabsAndKeepsTheUsersSelection) {
    Window window("a b c", {{"G", {"b", "c"}}}, "a");
    auto browser = std::make_shared<AgentTabFeed>();
    const std::string agentID = newUUID();
    browser->tabs.set({{agentID, "task", "https://agent.example/", "agent", nullptr}});
    window.model->attachBackgroundBrowser(browser, [](const std::string&) { return true; });
    // Puts the agent's tab first in the group, so the group is now agent, b, c. The snapshot has
    // to leave ids out of the groups as well as tabs out of the list.
    window.model->move(agentID, TabDestination::group(window.groupID("G"), 0));
    // With c as a source view and the agent's tab left out, a and b remain as tabs and the group
    // keeps b alone.
    window.tab("c")->isSourceView = true;
    // Selects a tab that is not saved. The record must not name it as selected, or the restored
    // window would look for a missing tab, so it names a, which was selected before.
    window.model->select(window.tab("agent"));
    SavedWindow snapshot = window.model->windowSnapshot();
    ASSERT_EQ(snapshot.tabs.size(), 2u);
    EXPECT_EQ(snapshot.selected, window.id("a"));
    ASSERT_TRUE(snapshot.groups);
    EXPECT_EQ(snapshot.groups->front().tabIDs, std::vector<std::string>{window.id("b")});
    EXPECT_EQ(snapshot.wallVisible, std::nullopt);
    EXPECT_EQ(snapshot.tabLayout, "vertical");
}

}  // namespace
}  // namespace vesk::testing

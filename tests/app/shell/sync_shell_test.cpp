// The session's bookmarks and the synced folder while sync is on, as the launched browser keeps them.

#include "core/sync/bookmark_changes.h"
#include "core/sync/sync_journal.h"
#include "core/sync/sync_model.h"
#include "shell_fixture.h"
#include "ui/startpage/start_card_rows.h"
#include "ui/startpage/start_page.h"

namespace vesk {
namespace {

using testing::runUntil;

class SyncShellTest : public testing::ShellFixture {
protected:
    std::unique_ptr<VeskAppDelegate> launch() {
        writeSession({{""}});
        auto delegate = makeDelegate();
        delegate->startup();
        delegate->activate();
        return delegate;
    }
    fs::path journals() const { return folder / "Library" / "Sync" / "bookmarks"; }
    // Another machine adds a bookmark to its own journal.
    void otherMachineAdds(const std::string& url, const std::string& title) {
        BookmarkCollection theirs;
        theirs.add(url, title);
        SyncJournal(journals(), "BBB").append(bookmarkChanges({}, theirs, "BBB", journalNow()));
    }
    static bool holds(VeskAppDelegate& app, const std::string& title) {
        const auto& bookmarks = app.session()->bookmarks.get();
        return std::any_of(bookmarks.begin(), bookmarks.end(),
                           [&](const Bookmark& bookmark) { return bookmark.title == title; });
    }
};

TEST_F(SyncShellTest, WhileSyncIsOnTheBookmarksFollowOtherMachinesAndChangesHereAreJournaled) {
    preferences.set(kSyncEnabledKey, true);
    preferences.set(kSyncDeviceKey, std::string("AAA"));
    otherMachineAdds("https://laptop.example/", "From the laptop");
    auto app = launch();
    ASSERT_TRUE(runUntil([&] { return holds(*app, "From the laptop"); }, 10'000));

    app->session()->editBookmarks(
        [](BookmarkCollection& bookmarks) { bookmarks.add("https://here.example/", "Made here"); });
    ASSERT_TRUE(runUntil(
        [&] {
            auto merged = bookmarksFromRecords(SyncJournal(journals(), "AAA").read().latest);
            return std::any_of(merged.bookmarks.begin(), merged.bookmarks.end(),
                               [](const Bookmark& bookmark) { return bookmark.title == "Made here"; });
        },
        10'000));
    EXPECT_TRUE(fs::exists(journals() / "AAA.jsonl"));

    otherMachineAdds("https://later.example/", "Later from the laptop");
    ASSERT_TRUE(runUntil([&] { return holds(*app, "Later from the laptop"); }, 10'000));

    // Off, then on again: the machine joins again and takes what came meanwhile.
    preferences.set(kSyncEnabledKey, false);
    otherMachineAdds("https://off.example/", "While sync was off");
    EXPECT_FALSE(holds(*app, "While sync was off"));
    preferences.set(kSyncEnabledKey, true);
    ASSERT_TRUE(runUntil([&] { return holds(*app, "While sync was off"); }, 10'000));
    EXPECT_TRUE(holds(*app, "Made here"));
}

TEST_F(SyncShellTest, TheStartPageShowsTheTabsOfOtherMachinesAndAPlateOpensOne) {
    preferences.set(kSyncEnabledKey, true);
    preferences.set(kSyncDeviceKey, std::string("AAA"));
    Json open{{"name", "desk"},
              {"tabs", Json::array({{{"title", "Soup"}, {"url", "https://recipes.example/soup"}},
                                    {{"title", "News"}, {"url", "https://news.example/"}}})}};
    SyncJournal(folder / "Library" / "Sync" / "tabs", "BBB").append({{"BBB", journalNow(), "BBB", false, open}});
    auto app = launch();
    auto& window = *app->windows().entries().front()->window;
    StartPage* page = nullptr;
    ASSERT_TRUE(runUntil(
        [&] {
            page = testing::first<StartPage>(window);
            return page && page->cardWidget("machines") && page->cardWidget("machines")->get_mapped();
        },
        10'000));
    Gtk::Widget* card = page->cardWidget("machines");
    EXPECT_TRUE(testing::showsLabel(*card, "Tabs from other machines"));
    EXPECT_TRUE(testing::showsLabel(*card, "desk"));

    preferences.set(kSyncEnabledKey, false);
    ASSERT_TRUE(runUntil([&] { return !page->cardWidget("machines"); })) << "off, the other machines' tabs go";
    preferences.set(kSyncEnabledKey, true);
    ASSERT_TRUE(runUntil([&] { return (card = page->cardWidget("machines")) && card->get_mapped(); }, 10'000));

    auto plates = testing::all<FaviconPlate>(*card);
    ASSERT_EQ(plates.size(), 2u);
    EXPECT_EQ(plates[0]->get_tooltip_text(), "Open Soup");
    plates[0]->activate();
    auto tab = app->windows().entries().front()->model->active();
    EXPECT_TRUE(runUntil([&] {
        return tab->requestedURL.get() == "https://recipes.example/soup" ||
               tab->url.get() == "https://recipes.example/soup";
    }));
}

TEST_F(SyncShellTest, WithSyncOffNothingIsWrittenToTheSyncedFolder) {
    auto app = launch();
    app->session()->editBookmarks(
        [](BookmarkCollection& bookmarks) { bookmarks.add("https://here.example/", "Made here"); });
    app->session()->flush();
    EXPECT_FALSE(fs::exists(folder / "Library" / "Sync"));
}

}  // namespace
}  // namespace vesk

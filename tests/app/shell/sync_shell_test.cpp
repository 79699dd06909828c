// The session's bookmarks and the synced folder while sync is on, as the launched browser keeps them.

#include "core/sync/bookmark_changes.h"
#include "core/sync/sync_journal.h"
#include "core/sync/sync_model.h"
#include "shell_fixture.h"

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

TEST_F(SyncShellTest, WithSyncOffNothingIsWrittenToTheSyncedFolder) {
    auto app = launch();
    app->session()->editBookmarks(
        [](BookmarkCollection& bookmarks) { bookmarks.add("https://here.example/", "Made here"); });
    app->session()->flush();
    EXPECT_FALSE(fs::exists(folder / "Library" / "Sync"));
}

}  // namespace
}  // namespace vesk

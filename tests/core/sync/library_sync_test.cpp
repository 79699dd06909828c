#include "core/sync/library_sync.h"

#include "core/sync/bookmark_changes.h"
#include "core/sync/sync_journal.h"

#include <gtest/gtest.h>

#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using testing::runUntil;

// One machine's bookmarks as the session holds them, synced through a folder both machines see.
struct SyncedMachine {
    SyncedMachine(const fs::path& shared, const fs::path& own, std::string device, BookmarkCollection start = {},
                  LibrarySync::Start how = LibrarySync::Start::resume)
        : bookmarks(std::move(start)), sync({shared, own / "set-aside"}, std::move(device), stores(), how) {}

    std::vector<std::unique_ptr<SyncedStore>> stores() {
        std::vector<std::unique_ptr<SyncedStore>> made;
        made.push_back(bookmarkStore({[this] { return bookmarks; },
                                      [this](BookmarkCollection next) {
                                          bookmarks = std::move(next);
                                          changed.emit();
                                      },
                                      {&changed}}));
        return made;
    }

    void edit(const std::function<void(BookmarkCollection&)>& change) {
        change(bookmarks);
        changed.emit();
        sync.flush();
    }
    bool waitForMerge() {
        int before = sync.merges.get();
        return runUntil([&] { return sync.merges.get() > before; }, 10'000);
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> all;
        for (const Bookmark& bookmark : bookmarks.bookmarks) all.push_back(bookmark.title);
        std::sort(all.begin(), all.end());
        return all;
    }

    BookmarkCollection bookmarks;
    sigc::signal<void()> changed;
    LibrarySync sync;
};

BookmarkCollection withTitles(std::initializer_list<const char*> titles) {
    BookmarkCollection collection;
    for (const char* title : titles) collection.add("https://" + std::string(title) + ".example/", title);
    return collection;
}

class LibrarySyncTest : public ::testing::Test {
protected:
    testing::TempFolder root;
    fs::path shared = root / "Sync";
};

TEST_F(LibrarySyncTest, AMachineJoiningKeepsItsOwnBookmarksBesideTheOthersAndTakesNoCopyTwice) {
    SyncedMachine laptop(shared, root / "laptop", "AAA", withTitles({"alpha", "beta"}), LibrarySync::Start::join);
    ASSERT_TRUE(runUntil([&] { return laptop.sync.merges.get() > 0; }));
    laptop.sync.flush();

    SyncedMachine desktop(shared, root / "desktop", "BBB", withTitles({"beta", "gamma"}), LibrarySync::Start::join);
    ASSERT_TRUE(runUntil([&] { return desktop.sync.merges.get() > 0; }));
    desktop.sync.flush();
    EXPECT_EQ(desktop.titles(), (std::vector<std::string>{"alpha", "beta", "gamma"}));

    ASSERT_TRUE(runUntil([&] { return laptop.titles().size() == 3; }));
    EXPECT_EQ(laptop.titles(), desktop.titles());
}

TEST_F(LibrarySyncTest, AChangeOnOneMachineReachesTheOtherAndARemovalStaysRemoved) {
    SyncedMachine laptop(shared, root / "laptop", "AAA", withTitles({"alpha"}), LibrarySync::Start::join);
    ASSERT_TRUE(runUntil([&] { return laptop.sync.merges.get() > 0; }));
    laptop.sync.flush();
    SyncedMachine desktop(shared, root / "desktop", "BBB", {}, LibrarySync::Start::join);
    ASSERT_TRUE(runUntil([&] { return desktop.titles().size() == 1; }));

    desktop.edit([](BookmarkCollection& bookmarks) { bookmarks.add("https://delta.example/", "delta", "Work"); });
    ASSERT_TRUE(runUntil([&] { return laptop.titles().size() == 2; }));
    laptop.edit([](BookmarkCollection& bookmarks) {
        for (const Bookmark& bookmark : bookmarks.bookmarks)
            if (bookmark.title == "alpha") return bookmarks.remove({bookmark.id});
    });
    ASSERT_TRUE(runUntil([&] { return desktop.titles() == std::vector<std::string>{"delta"}; }));
    EXPECT_EQ(laptop.titles(), std::vector<std::string>{"delta"});
    EXPECT_EQ(laptop.bookmarks.bookmarks[0].folder, "Work");
}

TEST_F(LibrarySyncTest, ResumingAppliesWhatOtherMachinesChangedWhileThisOneWasClosed) {
    {
        SyncedMachine laptop(shared, root / "laptop", "AAA", withTitles({"alpha"}), LibrarySync::Start::join);
        ASSERT_TRUE(runUntil([&] { return laptop.sync.merges.get() > 0; }));
    }
    BookmarkCollection closedWith;
    {
        SyncedMachine desktop(shared, root / "desktop", "BBB", {}, LibrarySync::Start::join);
        ASSERT_TRUE(runUntil([&] { return desktop.titles().size() == 1; }));
        closedWith = desktop.bookmarks;
    }
    {
        SyncedMachine laptop(shared, root / "laptop", "AAA", withTitles({"alpha"}));
        ASSERT_TRUE(runUntil([&] { return laptop.sync.merges.get() > 0; }));
        laptop.edit([](BookmarkCollection& bookmarks) {
            bookmarks.update(bookmarks.bookmarks[0].id, std::string("alpha, renamed"));
        });
    }
    SyncedMachine desktop(shared, root / "desktop", "BBB", closedWith);
    ASSERT_TRUE(runUntil([&] { return desktop.sync.merges.get() > 0; }));
    EXPECT_EQ(desktop.titles(), std::vector<std::string>{"alpha, renamed"});
}

TEST_F(LibrarySyncTest, AChangeMadeHereWinsOverAMachineWhoseClockRanAhead) {
    SyncedMachine laptop(shared, root / "laptop", "AAA", withTitles({"alpha"}), LibrarySync::Start::join);
    ASSERT_TRUE(runUntil([&] { return laptop.sync.merges.get() > 0; }));
    laptop.sync.flush();
    std::string id = laptop.bookmarks.bookmarks[0].id;
    SyncJournal ahead(shared / "bookmarks", "ZZZ");
    Json renamed = Json(toJson(laptop.bookmarks.bookmarks[0]));
    renamed.erase("id");
    renamed["title"] = "from the future";
    renamed["order"] = 1.0;
    ahead.append({{"bookmark/" + id, journalNow() + 3'600'000, "ZZZ", false, renamed}});
    ASSERT_TRUE(runUntil([&] { return laptop.titles() == std::vector<std::string>{"from the future"}; }));

    laptop.edit([&](BookmarkCollection& bookmarks) { bookmarks.update(id, std::string("mine")); });
    JournalState state = SyncJournal(shared / "bookmarks", "AAA").read();
    EXPECT_EQ(json::string(state.latest.at("bookmark/" + id).value, "title"), "mine");
}

TEST_F(LibrarySyncTest, ALineThatDoesNotReadIsSetAsideAndToldOnce) {
    testing::writeFile(shared / "bookmarks" / "BBB.jsonl", "{\"key\":\"bookmark/x\",\"at\":1,\"dev\n");
    SyncedMachine laptop(shared, root / "laptop", "AAA", withTitles({"alpha"}), LibrarySync::Start::join);
    ASSERT_TRUE(runUntil([&] { return laptop.sync.merges.get() > 0; }));
    EXPECT_NE(laptop.sync.notice.get().find("set aside 1 line"), std::string::npos) << laptop.sync.notice.get();
    EXPECT_EQ(laptop.titles(), std::vector<std::string>{"alpha"});
    EXPECT_NE(testing::readFile(root / "laptop" / "set-aside" / "bookmarks.jsonl").find("\\\"dev"), std::string::npos);

    laptop.sync.notice.set("");
    laptop.sync.refresh();
    ASSERT_TRUE(laptop.waitForMerge());
    EXPECT_EQ(laptop.sync.notice.get(), "");
}

TEST_F(LibrarySyncTest, AConflictCopyIsFoldedInAndRemoved) {
    SyncedMachine laptop(shared, root / "laptop", "AAA", withTitles({"alpha"}), LibrarySync::Start::join);
    ASSERT_TRUE(runUntil([&] { return laptop.sync.merges.get() > 0; }));
    laptop.sync.flush();
    BookmarkCollection withBeta = laptop.bookmarks;
    withBeta.add("https://beta.example/", "beta");
    fs::path copy = shared / "bookmarks" / "AAA.sync-conflict-20270102-120000-BBBBBBB.jsonl";
    std::string lines;
    for (const SyncRecord& change :
         bookmarkChanges(SyncJournal(shared / "bookmarks", "AAA").read().latest, withBeta, "AAA", journalNow()))
        lines += journalLine(change) + "\n";
    testing::writeFile(copy, lines);

    ASSERT_TRUE(runUntil([&] { return laptop.titles().size() == 2; }));
    laptop.sync.flush();
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(bookmarksFromRecords(SyncJournal(shared / "bookmarks", "AAA").read().latest).bookmarks.size(), 2u);
}

}  // namespace
}  // namespace vesk

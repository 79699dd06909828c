#include "core/sync/bookmark_changes.h"

#include <gtest/gtest.h>

#include "core/sync/sync_journal.h"
#include "support/testing.h"

namespace vesk {
namespace {

BookmarkCollection threeInAFolder() {
    BookmarkCollection collection;
    collection.add("https://one.example/", "One");
    collection.add("https://two.example/", "Two", "Work");
    collection.add("https://three.example/", "Three");
    collection.declareFolder("Empty", std::nullopt);
    return collection;
}

// Each folder's bookmarks in their order, as stored (dates to the millisecond).
std::map<std::string, std::vector<std::string>> stored(const std::vector<Bookmark>& bookmarks) {
    std::map<std::string, std::vector<std::string>> folders;
    for (const Bookmark& bookmark : bookmarks)
        folders[bookmark.folder.value_or("")].push_back(json::dump(toJson(bookmark)));
    return folders;
}

SyncedRecords applied(SyncedRecords known, const std::vector<SyncRecord>& changes) {
    for (const SyncRecord& change : changes) {
        auto [place, added] = known.try_emplace(change.key, change);
        if (!added && change.supersedes(place->second)) place->second = change;
    }
    return known;
}

TEST(BookmarkChanges, TheFirstSyncWritesEveryBookmarkAndFolderAndReadsBackTheSame) {
    BookmarkCollection collection = threeInAFolder();
    std::vector<SyncRecord> changes = bookmarkChanges({}, collection, "AAA", 10);
    EXPECT_EQ(changes.size(), 4u);
    SyncedRecords known = applied({}, changes);
    EXPECT_EQ(stored(bookmarksFromRecords(known).bookmarks), stored(collection.bookmarks));
    EXPECT_EQ(bookmarksFromRecords(known).folders, collection.folders);
    EXPECT_TRUE(bookmarkChanges(known, collection, "AAA", 11).empty());
}

TEST(BookmarkChanges, AMoveIsOneChangeAndARemovalIsADeletion) {
    BookmarkCollection collection = threeInAFolder();
    SyncedRecords known = applied({}, bookmarkChanges({}, collection, "AAA", 10));
    std::string last = collection.bookmarks[2].id;
    collection.reorder(std::nullopt, {1}, 0);  // "Three" ahead of "One"

    std::vector<SyncRecord> moved = bookmarkChanges(known, collection, "AAA", 20);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].key, "bookmark/" + last);
    known = applied(known, moved);
    EXPECT_EQ(stored(bookmarksFromRecords(known).bookmarks), stored(collection.bookmarks));

    collection.remove({last});
    std::vector<SyncRecord> removed = bookmarkChanges(known, collection, "AAA", 30);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_TRUE(removed[0].deleted);
    EXPECT_EQ(stored(bookmarksFromRecords(applied(known, removed)).bookmarks), stored(collection.bookmarks));
}

TEST(BookmarkChanges, TwoMachinesEditingApartConvergeAsTheLaterChangeSays) {
    testing::TempFolder folder;
    SyncJournal laptop(folder.path(), "AAA");
    SyncJournal desktop(folder.path(), "BBB");
    BookmarkCollection shared = threeInAFolder();
    laptop.append(bookmarkChanges({}, shared, "AAA", 10));
    SyncedRecords known = laptop.read().latest;

    std::string id = shared.bookmarks[0].id;
    BookmarkCollection deletedOnLaptop = bookmarksFromRecords(known);
    deletedOnLaptop.remove({id});
    laptop.append(bookmarkChanges(known, deletedOnLaptop, "AAA", 20));
    BookmarkCollection renamedOnDesktop = bookmarksFromRecords(known);
    renamedOnDesktop.update(id, std::string("One, renamed later"));
    renamedOnDesktop.add("https://four.example/", "Four", "Work");
    desktop.append(bookmarkChanges(known, renamedOnDesktop, "BBB", 30));

    BookmarkCollection merged = bookmarksFromRecords(laptop.read().latest);
    EXPECT_EQ(stored(merged.bookmarks), stored(renamedOnDesktop.bookmarks));
    EXPECT_EQ(stored(bookmarksFromRecords(desktop.read().latest).bookmarks), stored(merged.bookmarks));
}

TEST(BookmarkChanges, ManyMovesKeepTheOrderAndUnreadableRecordsAreSkipped) {
    BookmarkCollection collection;
    for (int index = 0; index < 60; ++index) collection.add("https://s" + std::to_string(index) + ".example/", "S");
    SyncedRecords known = applied({}, bookmarkChanges({}, collection, "AAA", 1));
    for (int round = 0; round < 80; ++round) {
        collection.reorder(std::nullopt, {static_cast<std::size_t>(59 - round % 7)},
                           static_cast<std::size_t>(round * 13 % 50));
        std::vector<SyncRecord> changes = bookmarkChanges(known, collection, "AAA", 2 + round);
        EXPECT_LE(changes.size(), 1u) << "round " << round;
        known = applied(known, changes);
    }
    // Squeezed between the same two neighbours until no number falls between them: all are numbered afresh.
    for (int round = 0; round < 80; ++round) {
        collection.reorder(std::nullopt, {59}, 1);
        known = applied(known, bookmarkChanges(known, collection, "AAA", 100 + round));
        ASSERT_EQ(stored(bookmarksFromRecords(known).bookmarks), stored(collection.bookmarks));
    }
    known["bookmark/not-a-uuid"] = {"bookmark/not-a-uuid", 5, "BBB", false,
                                    Json{{"title", "x"}, {"url", "https://x/"}}};
    known["bookmark/broken"] = {"bookmark/broken", 5, "BBB", false, Json::array()};
    EXPECT_EQ(stored(bookmarksFromRecords(known).bookmarks), stored(collection.bookmarks));
}

}  // namespace
}  // namespace vesk

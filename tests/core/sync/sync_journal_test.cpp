#include "core/sync/sync_journal.h"

#include <gtest/gtest.h>

#include "core/files/private_files.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

SyncRecord change(std::string key, std::int64_t at, std::string device, Json value = {{"title", "x"}}) {
    return {std::move(key), at, std::move(device), false, std::move(value)};
}

SyncRecord deletion(std::string key, std::int64_t at, std::string device) {
    return {std::move(key), at, std::move(device), true, nullptr};
}

TEST(SyncRecord, TheLaterChangeWinsThenTheLargerDeviceThenTheDeletion) {
    struct Case {
        SyncRecord left, right;
        bool leftWins;
    } cases[] = {
        {change("k", 2, "AAA"), change("k", 1, "ZZZ"), true},  {change("k", 1, "ZZZ"), change("k", 2, "AAA"), false},
        {change("k", 5, "BBB"), change("k", 5, "AAA"), true},  {deletion("k", 5, "AAA"), change("k", 5, "AAA"), true},
        {change("k", 5, "AAA"), change("k", 5, "AAA"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.left.supersedes(c.right), c.leftWins) << journalLine(c.left) << " vs " << journalLine(c.right);
        if (c.left != c.right) {
            EXPECT_NE(c.left.supersedes(c.right), c.right.supersedes(c.left));
        }
    }
}

TEST(SyncRecord, ALineReadsBackAndBrokenLinesAreNone) {
    for (const SyncRecord& record : {change("bookmark/1", 1700000000123, "DEV-1"), deletion("folder/A", 9, "DEV-2")})
        EXPECT_EQ(recordFromLine(journalLine(record)), record);
    for (std::string_view broken :
         {"", "{", "[]", R"({"key":"k","device":"d"})", R"({"key":"","at":1,"device":"d","value":1})",
          R"({"key":"k","at":1,"device":"d"})", R"({"key":"k","at":"1","device":"d","value":1})"})
        EXPECT_FALSE(recordFromLine(broken)) << broken;
}

TEST(SyncJournal, EveryMachinesChangesMergeToTheLatestOfEachKey) {
    TempFolder folder;
    SyncJournal mine(folder.path(), "AAA");
    SyncJournal theirs(folder.path(), "BBB");
    mine.append({change("one", 1, "AAA", {{"title", "old"}}), change("two", 5, "AAA", {{"title", "mine"}})});
    theirs.append(
        {change("one", 3, "BBB", {{"title", "new"}}), deletion("two", 4, "BBB"), deletion("three", 2, "BBB")});

    for (const SyncJournal& reader : {mine, theirs}) {
        JournalState state = reader.read();
        ASSERT_EQ(state.latest.size(), 3u);
        EXPECT_EQ(state.latest.at("one").value, (Json{{"title", "new"}}));
        EXPECT_EQ(state.latest.at("two").value, (Json{{"title", "mine"}}));
        EXPECT_TRUE(state.latest.at("three").deleted);
        EXPECT_TRUE(state.damaged.empty());
    }
    EXPECT_EQ(mine.read().ownTailLines, 2u);
}

TEST(SyncJournal, ADamagedOrTornLineIsSetAsideAndTheNextChangeStartsAFreshLine) {
    TempFolder folder;
    SyncJournal mine(folder.path(), "AAA");
    mine.append({change("one", 1, "AAA")});
    {
        std::string torn = readFile(mine.ownTail()) + R"({"key":"two","at":2,"dev)";
        writeFile(mine.ownTail(), torn, fs::perms(0600));
    }
    writeFile(folder / "BBB.jsonl", "not json\n" + journalLine(change("three", 3, "BBB")) + "\n");
    mine.append({change("four", 4, "AAA")});

    JournalState state = mine.read();
    EXPECT_EQ(state.latest.size(), 3u);
    EXPECT_TRUE(state.latest.contains("four"));
    ASSERT_EQ(state.damaged.size(), 2u);
    EXPECT_EQ(state.damaged[0], (JournalDamage{"AAA.jsonl", 2, R"({"key":"two","at":2,"dev)"}));
    EXPECT_EQ(state.damaged[1], (JournalDamage{"BBB.jsonl", 1, "not json"}));
}

TEST(SyncJournal, AConflictCopyIsFoldedIntoThisMachinesTailAndRemoved) {
    TempFolder folder;
    SyncJournal mine(folder.path(), "AAA");
    mine.append({change("one", 1, "AAA")});
    fs::path copy = folder / "AAA.sync-conflict-20270102-101010-BBBBBBB.jsonl";
    writeFile(copy, journalLine(change("one", 9, "AAA", {{"title", "from the copy"}})) + "\n" +
                        journalLine(change("lost", 2, "AAA")) + "\n");

    JournalState state = mine.read();
    EXPECT_EQ(state.latest.at("one").value, (Json{{"title", "from the copy"}}));
    ASSERT_EQ(state.conflictCopies, std::vector<fs::path>{copy});
    mine.foldConflictCopies(state);

    EXPECT_FALSE(fs::exists(copy));
    JournalState folded = mine.read();
    EXPECT_TRUE(folded.conflictCopies.empty());
    EXPECT_EQ(folded.latest, state.latest);
}

TEST(SyncJournal, CompactionKeepsOneLinePerKeyAndEmptiesTheTail) {
    TempFolder folder;
    SyncJournal mine(folder.path(), "AAA");
    for (int at = 1; at <= 50; ++at)
        mine.append({change("one", at, "AAA", {{"n", at}}), change("k" + std::to_string(at % 3), at, "AAA")});
    mine.append({deletion("gone", 60, "AAA")});
    writeFile(folder / "BBB.jsonl", journalLine(change("theirs", 1, "BBB")) + "\n");
    JournalState before = mine.read();

    mine.compact();

    EXPECT_EQ(readFile(mine.ownTail()), "");
    std::string snapshot = readFile(mine.ownSnapshot());
    EXPECT_EQ(std::count(snapshot.begin(), snapshot.end(), '\n'), 5);
    EXPECT_EQ(mine.read().latest, before.latest);
    EXPECT_EQ(mine.read().ownTailLines, 0u);
    EXPECT_EQ(testing::mode(mine.ownSnapshot()), 0600u);
}

TEST(SyncJournal, AMissingFolderReadsAsNothingAndHiddenFilesAreNotJournals) {
    TempFolder folder;
    EXPECT_TRUE(SyncJournal(folder / "absent", "AAA").read().latest.empty());
    writeFile(folder / ".syncthing.BBB.jsonl.tmp", journalLine(change("half", 1, "BBB")) + "\n");
    writeFile(folder / ".BBB.jsonl", journalLine(change("hidden", 1, "BBB")) + "\n");
    EXPECT_TRUE(SyncJournal(folder.path(), "AAA").read().latest.empty());
}

}  // namespace
}  // namespace vesk

#include "core/sync/passage_changes.h"

#include <gtest/gtest.h>

#include "core/base/identifiers.h"

namespace vesk {
namespace {

KeptPassage passage(std::string quote, bool sensitive = false) {
    KeptPassage kept;
    kept.id = newUUID();
    kept.url = "https://example.com/a";
    kept.title = "Example";
    kept.quote = std::move(quote);
    kept.createdAt = *parseISO8601("2026-12-01T09:00:00Z");
    if (sensitive) kept.sensitive = true;
    return kept;
}

SyncedRecords merged(const std::vector<SyncRecord>& records) {
    SyncedRecords latest;
    for (const SyncRecord& record : records) {
        auto [place, added] = latest.try_emplace(record.key, record);
        if (!added && record.supersedes(place->second)) place->second = record;
    }
    return latest;
}

std::vector<std::string> quotes(const std::vector<KeptPassage>& passages) {
    std::vector<std::string> all;
    for (const KeptPassage& kept : passages) all.push_back(kept.quote);
    std::sort(all.begin(), all.end());
    return all;
}

TEST(PassageSync, ChangesCarryKeptChangedAndRemovedPassagesButNoSensitiveOne) {
    KeptPassage first = passage("first"), second = passage("second"), withheld = passage("withheld", true);
    SyncedRecords known = merged(passageChanges({}, {first, second, withheld}, true, "LAPTOP", 1));
    ASSERT_EQ(known.size(), 2u) << "a sensitive page's passage stays on its machine";

    KeptPassage resurfaced = first;
    resurfaced.resurfaced = {1};
    std::vector<SyncRecord> changes = passageChanges(known, {resurfaced, withheld}, true, "LAPTOP", 2);
    ASSERT_EQ(changes.size(), 2u);
    std::sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.deleted < b.deleted; });
    EXPECT_EQ(changes[0].key, "passage/" + first.id);
    EXPECT_TRUE(changes[1].deleted);
    EXPECT_EQ(changes[1].key, "passage/" + second.id);
    EXPECT_TRUE(passageChanges(known, {first, second}, true, "LAPTOP", 3).empty());
    EXPECT_TRUE(passageChanges(known, {first}, false, "LAPTOP", 3).empty()) << "joining deletes nothing";
}

TEST(PassageSync, WorkBringsThisMachineToTheLaterChanges) {
    KeptPassage here = passage("here"), there = passage("there"), gone = passage("gone");
    KeptPassage withheld = passage("withheld", true);
    struct Case {
        const char* name;
        std::vector<SyncRecord> desktop;  // after this machine's own records of `here` and `gone`
        std::vector<std::string> putting;
        std::set<std::string> removing;
    };
    KeptPassage renamed = here;
    renamed.quote = "here, resurfaced there";
    std::vector<SyncRecord> own = passageChanges({}, {here, gone}, true, "LAPTOP", 10);
    const std::vector<Case> cases = {
        {"nothing new", {}, {}, {}},
        {"a passage kept there", passageChanges({}, {there}, true, "DESKTOP", 20), {"there"}, {}},
        {"a passage changed there later",
         passageChanges(merged(own), {renamed, gone}, true, "DESKTOP", 20),
         {"here, resurfaced there"},
         {}},
        {"a passage removed there later", passageChanges(merged(own), {here}, true, "DESKTOP", 20), {}, {gone.id}},
        {"a removal there older than the passage here", {{"passage/" + gone.id, 5, "DESKTOP", true, nullptr}}, {}, {}},
        {"an unreadable record", {{"passage/" + there.id, 20, "DESKTOP", false, Json{{"quote", "no date"}}}}, {}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<SyncRecord> records = own;
        records.insert(records.end(), test.desktop.begin(), test.desktop.end());
        PassageWork work = passageWork(merged(records), {here, gone, withheld});
        EXPECT_EQ(quotes(work.putting), test.putting);
        EXPECT_EQ(work.removing, test.removing);
    }
}

}  // namespace
}  // namespace vesk

/*
 * Checks that change sets and workspace checkpoints survive the trip to JSON text and back, and
 * that damaged records are refused with strict::DecodeError. The tests start from a well-formed
 * record, send it through real text, then alter keys of the parsed object before decoding it.
 * Nothing here runs git or touches the disk, so paths and tree ids are plain strings.
 */
#include "core/changes/change_set.h"
#include "core/changes/strict_json.h"
#include "support/testing.h"

namespace vesk {
namespace {

// The two files have opposite shapes: a text file with line counts and a patch, and a binary one
// with neither. The totals match the per-file sums, 2 + 0 and 1 + 0. branch and undoneAt stay
// unset so that tests can look for missing keys.
ChangeSet sample() {
    ChangeSet changes;
    changes.id = "0F8E5D4C-3B2A-4198-8776-655443322110";
    changes.root = "/home/dev/shop";
    changes.baseTree = std::string(40, 'a');
    changes.resultTree = std::string(40, 'b');
    changes.files = {{"a.txt", ChangeSet::File::Status::modified, 2, 1, false, "diff --git a/a.txt b/a.txt\n", false},
                     {"logo.png", ChangeSet::File::Status::added, 0, 0, true, std::nullopt, false}};
    changes.additions = 2;
    changes.deletions = 1;
    // The fraction makes the round trip fail if dates are cut to whole seconds on the way.
    changes.createdAt = dateFromSecondsSince2001(787654321.123456);
    return changes;
}

// Going through text also puts number formatting and string escaping under test, not just the tree
// that toJson builds.
Json stored(const ChangeSet& changes) { return Json::parse(json::dump(toJson(changes))); }

TEST(ChangeSetRecords, RoundTripsAndLeavesOutAbsentValues) {
    ChangeSet changes = sample();
    Json object = stored(changes);
    EXPECT_FALSE(object.contains("branch"));
    EXPECT_FALSE(object.contains("undoneAt"));
    EXPECT_FALSE(object["files"][1].contains("patch"));
    EXPECT_DOUBLE_EQ(object["createdAt"].get<double>(), 787654321.123456);
    EXPECT_EQ(changeSetFromJson(object), changes);

    changes.branch = "main";
    changes.undoneAt = dateFromSecondsSince2001(787654400.5);
    EXPECT_EQ(changeSetFromJson(stored(changes)), changes);
}

TEST(ChangeSetRecords, ReadsNullOptionalsAsAbsentAndLowerCaseIds) {
    Json object = stored(sample());
    object["branch"] = nullptr;
    object["undoneAt"] = nullptr;
    object["files"][0]["patch"] = nullptr;
    // The id is accepted in lower case but comes back in upper case, so both spellings decode to
    // equal records.
    object["id"] = "0f8e5d4c-3b2a-4198-8776-655443322110";
    // An extra key must not make decoding fail.
    object["unknown"] = 1;
    ChangeSet read = changeSetFromJson(object);
    EXPECT_FALSE(read.branch);
    EXPECT_FALSE(read.undoneAt);
    EXPECT_FALSE(read.files[0].patch);
    EXPECT_EQ(read.id, "0F8E5D4C-3B2A-4198-8776-655443322110");
}

TEST(ChangeSetRecords, RejectsMalformedRecords) {
    struct Case {
        const char* name;
        std::function<void(Json&)> damage;
    };
    // Each case damages one key of a fresh copy, so the throw can be traced to that key.
    const Case cases[] = {
        {"file without truncated", [](Json& o) { o["files"][0].erase("truncated"); }},
        {"unknown status", [](Json& o) { o["files"][0]["status"] = "renamed"; }},
        {"status in other case", [](Json& o) { o["files"][0]["status"] = "Added"; }},
        {"missing baseTree", [](Json& o) { o.erase("baseTree"); }},
        {"additions not whole", [](Json& o) { o["additions"] = 2.5; }},
        {"createdAt as text", [](Json& o) { o["createdAt"] = "2026-12-17T07:41:00Z"; }},
        {"id not a UUID", [](Json& o) { o["id"] = "abc"; }},
        {"files null", [](Json& o) { o["files"] = nullptr; }},
    };
    for (const auto& c : cases) {
        Json object = stored(sample());
        c.damage(object);
        EXPECT_THROW(changeSetFromJson(object), strict::DecodeError) << c.name;
    }
}

TEST(ChangeSetRecords, CheckpointRoundTrips) {
    WorkspaceCheckpoint checkpoint{"/home/dev/shop", std::string(40, 'c'), std::nullopt, {"big.bin"}};
    Json object = Json::parse(json::dump(toJson(checkpoint)));
    EXPECT_FALSE(object.contains("branch"));
    EXPECT_EQ(checkpointFromJson(object), checkpoint);
    // A missing branch was accepted above, but excluded has to be present.
    object.erase("excluded");
    EXPECT_THROW(checkpointFromJson(object), strict::DecodeError);
}

}  // namespace
}  // namespace vesk

/*
 * Checks the saved JSON form of the tab grouping state: its exact bytes, the strict decode, and
 * the lenient load from disk. Several tests start from one sample state, which they encode and
 * then read back, reformat with jq or damage on purpose. decode refuses the whole document on one
 * bad field, while load keeps what it can, reports a problem and moves a damaged file aside. Tests
 * that touch the disk work in their own temporary folder, and the jq and date programs must be
 * installed.
 */
#include "core/grouping/tab_grouping_state.h"

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/files/private_files.h"
#include "support/testing.h"

namespace vesk {
namespace {

const std::string kTab1 = "11111111-1111-4111-8111-111111111111";
const std::string kTab2 = "22222222-2222-4222-8222-222222222222";
const std::string kGroup = "AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAAA";

// Output of a command given the file's path; empty when it failed.
std::string run(const std::string& command, const fs::path& file) {
    // GLib splits the line by shell quoting rules but starts no shell, so nothing in it is
    // expanded and the path becomes the last argument.
    std::string line = command + " " + file.string();
    gchar* out = nullptr;
    gint status = 0;
    bool ran = g_spawn_command_line_sync(line.c_str(), &out, nullptr, &status, nullptr);
    // Copied before out is freed. The null test matters when the spawn fails, since out then stays
    // null and a std::string cannot be built from it.
    std::string result = ran && status == 0 && out ? out : "";
    g_free(out);
    return result;
}

TabGroupingState sample() {
    TabGroupingState state;
    TabGroup docs;
    docs.id = kGroup;
    docs.name = "Docs \"and\" notes/é";
    docs.intent = "Reading";
    docs.rationale = "Same topic.";
    docs.tabIDs = {kTab1};
    docs.comparable = true;
    TabGroup plain = docs;
    plain.id = "BBBBBBBB-BBBB-4BBB-8BBB-BBBBBBBBBBBB";
    plain.source = TabGroup::Source::manual;
    // The first group holds a judgement and this one none, so one sample covers both the written
    // and the omitted key.
    plain.comparable.reset();
    plain.tabIDs = {};
    state.groups = {docs, plain};
    state.unassigned = {kTab2};
    state.placedURLs = {{kTab1, "https://localhost/a"}, {kTab2, "https://localhost/b?q=1"}};
    state.formerGroups = {{kTab2, plain.id}};
    state.hints = {{"k", "Trip", {"https://localhost/x"}, dateFromUnixSeconds(1700000000)}};
    state.signature = std::string(64, 'a');
    state.groupedAt = dateFromUnixSeconds(1700000100);
    return state;
}

TEST(TabGroupingFile, WritesTheSortedCompactForm) {
    testing::TempFolder folder;
    auto file = folder / "tab-groups.json";
    std::string bytes = tab_grouping_file::encode(sample());
    private_files::write(bytes, file);
    // jq sorts the keys, drops spaces and ends with a newline, so equality means encode already
    // wrote that form, with slashes and é unescaped.
    EXPECT_EQ(run("jq -cS .", file), bytes + "\n");
    EXPECT_TRUE(bytes.starts_with("{\"formerGroups\":"));
    EXPECT_TRUE(bytes.ends_with("\"version\":1}"));
    EXPECT_NE(bytes.find("notes/é"), std::string::npos);
    EXPECT_NE(bytes.find("\"groupedAt\":\"2023-11-14T22:15:00Z\""), std::string::npos);
    // run only appends its path argument, so a date text can stand there too. 1700000100 is 100
    // seconds after 22:13:20, hence 22:15:00.
    EXPECT_EQ(run("date -u +%s -d", fs::path("2023-11-14T22:15:00Z")), "1700000100\n");
    // A group without a judgement has no "comparable"; no signature or date, no keys.
    EXPECT_EQ(bytes.find("\"comparable\":null"), std::string::npos);
    auto bare = tab_grouping_file::encode(TabGroupingState{});
    EXPECT_EQ(bare, R"({"formerGroups":{},"groups":[],"hints":[],"placedURLs":{},"unassigned":[],"version":1})");
}

TEST(TabGroupingFile, ReadsBackWhatItWrote) {
    auto state = sample();
    auto read = tab_grouping_file::decode(*json::parse(tab_grouping_file::encode(state)));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, state);
    // This tests the optional itself: a missing key must come back as no value, and a stored false
    // would fail here.
    EXPECT_FALSE(read->groups[1].comparable);
}

TEST(TabGroupingFile, StrictFormRefusesAnyBadField) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"no hints", R"({"formerGroups":{},"groups":[],"placedURLs":{},"unassigned":[],"version":1})"},
        {"unknown source",
         R"({"formerGroups":{},"groups":[{"collapsed":false,"id":"AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAAA","intent":"","name":"","rationale":"","source":"robot","tabIDs":[],"userNamed":false}],"hints":[],"placedURLs":{},"unassigned":[],"version":1})"},
        {"bad uuid", R"({"formerGroups":{},"groups":[],"hints":[],"placedURLs":{},"unassigned":["nope"],"version":1})"},
        {"not an object", "[]"},
    };
    for (const auto& c : cases) EXPECT_FALSE(tab_grouping_file::decode(*json::parse(c.text))) << c.name;
}

TEST(TabGroupingFile, TakesOverTheOlderForm) {
    testing::TempFolder folder;
    auto file = folder / "tab-groups.json";
    testing::writeFile(file, R"({"signature":"old","groups":[{"name":"Docs","summary":"Reading docs","tabIDs":[]}]})");
    auto loaded = tab_grouping_file::load(file);
    EXPECT_FALSE(loaded.problem);
    ASSERT_EQ(loaded.state.groups.size(), 1u);
    const TabGroup& group = loaded.state.groups[0];
    EXPECT_EQ(group.name, "Docs");
    // The old entry has no intent, so a default fills it, and its summary becomes the rationale.
    // It has no id either, so it is given a valid UUID.
    EXPECT_EQ(group.intent, "General");
    EXPECT_EQ(group.rationale, "Reading docs");
    EXPECT_EQ(group.source, TabGroup::Source::ai);
    EXPECT_TRUE(normalizedUUID(group.id));
    EXPECT_FALSE(loaded.state.signature);
    // Taking over the old form is not treated as damage: the file stays where it is.
    EXPECT_TRUE(fs::exists(file));
}

TEST(TabGroupingFile, ADamagedFileLosesOnlyItsBadEntriesAndIsKeptAside) {
    testing::TempFolder folder;
    auto file = folder / "tab-groups.json";
    Json root = Json::parse(tab_grouping_file::encode(sample()));
    // Of the three groups only the first stays valid, since the second gets an unknown source and
    // the third has a bad id. The hint 7 and the unassigned 3 have the wrong type and go too.
    root["groups"].push_back({{"id", "not a uuid"}});
    root["groups"][1]["source"] = "robot";
    root["hints"].push_back(7);
    root["unassigned"].push_back(3);
    std::string damaged = root.dump();
    struct Case {
        const char* name;
        std::string text;
        std::size_t groups;
        std::size_t hints;
    };
    Json noHints = Json::parse(tab_grouping_file::encode(sample()));
    noHints.erase("hints");
    const Case cases[] = {
        {"bad entries", damaged, 1, 1},
        {"missing hints", noHints.dump(), 2, 0},
        {"not JSON", "{\"groups\":[", 0, 0},
    };
    for (const auto& c : cases) {
        testing::writeFile(file, c.text);
        auto loaded = tab_grouping_file::load(file);
        EXPECT_EQ(loaded.state.groups.size(), c.groups) << c.name;
        EXPECT_EQ(loaded.state.hints.size(), c.hints) << c.name;
        ASSERT_TRUE(loaded.problem) << c.name;
        EXPECT_NE(loaded.problem->find("tab-groups.json.damaged"), std::string::npos) << *loaded.problem;
        EXPECT_EQ(testing::readFile(folder / "tab-groups.json.damaged"), c.text) << c.name;
        EXPECT_FALSE(fs::exists(file)) << c.name;
        // Removed so that the next case can only read the copy its own load made.
        fs::remove(folder / "tab-groups.json.damaged");
    }
    testing::writeFile(file, damaged);
    auto loaded = tab_grouping_file::load(file);
    EXPECT_EQ(loaded.state.groups[0].id, kGroup);
    EXPECT_EQ(loaded.state.unassigned, std::vector<std::string>{kTab2});
    EXPECT_EQ(loaded.state.placedURLs, sample().placedURLs);
    EXPECT_EQ(loaded.state.signature, sample().signature);
}

TEST(TabGroupingFile, AMissingFileIsTheEmptyState) {
    testing::TempFolder folder;
    auto loaded = tab_grouping_file::load(folder / "tab-groups.json");
    EXPECT_EQ(loaded.state, TabGroupingState{});
    EXPECT_FALSE(loaded.problem);
}

}  // namespace
}  // namespace vesk

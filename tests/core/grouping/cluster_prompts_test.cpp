#include "core/grouping/cluster_prompts.h"

#include "core/grouping/tab_clustering.h"
#include "support/testing.h"

namespace vesk {
namespace {

GroupableTab tab(int n, const std::string& title, const std::string& url, std::optional<int> opener = std::nullopt) {
    auto id = [](int k) {
        char text[37];
        std::snprintf(text, sizeof text, "%08X-0000-4000-8000-000000000000", k);
        return std::string(text);
    };
    GroupableTab made;
    made.id = id(n);
    made.title = title;
    made.url = url;
    if (opener) made.openerID = id(*opener);
    return made;
}

std::vector<GroupableTab> sampleTabs() {
    return {tab(1, "Docs", "https://docs.localhost/guide?x=1#top"),
            tab(2, "Say \"hi\"\nthere", "http://localhost:8080/a", 1),
            tab(3, "Orphan", "about:blank", 99)};
}

TEST(ClusterPayloads, NumberTabsAndNameOpenersInside) {
    auto built = tab_clustering::payload(sampleTabs());
    ASSERT_EQ(built.payloads.size(), 3u);
    EXPECT_EQ(built.ids.at(2), sampleTabs()[1].id);
    EXPECT_EQ(built.payloads[0].json(),
              R"({"id":1,"title":"Docs","url":"https://docs.localhost/guide?x=1#top","hostname":"docs.localhost","openerTabId":null,"openerTitle":null})");
    EXPECT_EQ(built.payloads[1].json(),
              R"({"id":2,"title":"Say \"hi\"\nthere","url":"http://localhost:8080/a","hostname":"localhost","openerTabId":1,"openerTitle":"Docs"})");
    auto incremental = built.payloads[2];
    incremental.incremental = true;
    incremental.previousGroupId = 1002;
    EXPECT_EQ(incremental.json(),
              R"({"id":3,"title":"Orphan","url":"about:blank","hostname":"","openerTabId":null,"openerTitle":null,"openerGroupId":null,"previousGroupId":1002})");
}

TEST(ClusterPayloads, CutTitlesAndAddressesByCharacters) {
    std::string longTitle;
    for (int i = 0; i < 400; ++i) longTitle += "\u00e9";
    std::string longURL = "https://long.localhost/" + std::string(3000, 'a');
    auto built = tab_clustering::payload({tab(1, longTitle, longURL)});
    EXPECT_EQ(built.payloads[0].title, longTitle.substr(0, 600));
    EXPECT_EQ(built.payloads[0].url, longURL.substr(0, 2000));
    EXPECT_EQ(built.payloads[0].hostname, "long.localhost");
}

TEST(ClusterPrompts, MatchTheGoldenFiles) {
    auto built = tab_clustering::payload(sampleTabs());
    std::vector<ManualGroupPreference> hints = {
        {"k", "Reading", {"https://docs.localhost/guide?x=1", "http://localhost:8080/a"}, {}}};
    std::vector<HintTab> pairs;
    for (const auto& each : sampleTabs()) pairs.push_back({each.url, each.title});
    std::string hintText = tab_clustering::manualHints(pairs, hints);
    EXPECT_EQ(tab_clustering::clusteringPrompt(built.payloads, hintText),
              testing::readFile(testing::fixture("grouping/clustering-prompt.txt")));
    for (auto& item : built.payloads) item.incremental = true;
    std::vector<ClusterGroupListing> groups = {{1001, "Trips", "Plan a trip", {"Flights", "Hotel \"A\""}},
                                               {1002, "Empty", "General", {}}};
    EXPECT_EQ(tab_clustering::assignmentPrompt(groups, built.payloads, ""),
              testing::readFile(testing::fixture("grouping/assignment-prompt.txt")));
    auto bare = tab_clustering::clusteringPrompt(built.payloads, "");
    EXPECT_TRUE(bare.ends_with(tab_clustering::payloadJSON(built.payloads)));
}

TEST(ManualHints, MatchTwoOrMoreOpenTabs) {
    std::vector<HintTab> tabs;
    std::vector<std::string> urls;
    for (int i = 1; i <= 8; ++i) {
        std::string url = "https://localhost/" + std::to_string(i);
        tabs.push_back({url + "#frag", i == 2 ? "" : "Page " + std::to_string(i)});
        urls.push_back(url);
    }
    tabs.push_back({"https://localhost/multi", "Line one\nLine\ttwo"});
    struct Case {
        const char* name;
        std::vector<ManualGroupPreference> preferences;
        std::string expected;
    };
    const std::string head = "User manual grouping preferences (when relevant, keep these together):\n";
    std::vector<ManualGroupPreference> eight(8, {"k", "G", {urls[0], urls[1]}, {}});
    const Case cases[] = {
        {"none", {}, ""},
        {"one match only", {{"k", "A", {urls[0], "https://localhost/gone"}, {}}}, ""},
        {"first six of eight, address for an empty title, unnamed", {{"k", "", urls, {}}},
         head + "- User group: Page 1 | https://localhost/2#frag | Page 3 | Page 4 | Page 5 | Page 6"},
        {"at most six lines", eight, head + std::string("- G: Page 1 | https://localhost/2#frag\n") +
                                         "- G: Page 1 | https://localhost/2#frag\n- G: Page 1 | https://localhost/2#frag\n"
                                         "- G: Page 1 | https://localhost/2#frag\n- G: Page 1 | https://localhost/2#frag\n"
                                         "- G: Page 1 | https://localhost/2#frag"},
        {"line breaks folded", {{"k", "Two\nlines", {urls[0], "https://localhost/multi"}, {}}},
         head + "- Two lines: Page 1 | Line one Line two"},
    };
    for (const auto& c : cases) EXPECT_EQ(tab_clustering::manualHints(tabs, c.preferences), c.expected) << c.name;
}

TEST(ClusterSchemas, CompileAndRefuseExtraKeys) {
    EXPECT_EQ(std::string(tab_clustering::kClusteringSchema).size(), 485u);
    EXPECT_EQ(std::string(tab_clustering::kAssignmentSchema).size(), 654u);
    struct Case {
        const char* name;
        const char* schema;
        std::vector<const char*> instances;
        std::vector<bool> valid;
    };
    const Case cases[] = {
        {"clustering", tab_clustering::kClusteringSchema,
         {R"({"clusters":[{"name":"a","intent":"b","rationale":"c","comparable":true,"tab_ids":[1]}],"unassigned":[2]})",
          R"({"clusters":[],"unassigned":[],"note":"x"})",
          R"({"clusters":[{"name":"a","intent":"b","rationale":"c","comparable":true,"tab_ids":[1],"x":1}],"unassigned":[]})",
          R"({"clusters":[{"name":"a","intent":"b","rationale":"c","tab_ids":[1]}],"unassigned":[]})",
          R"({"clusters":[],"unassigned":[1.5]})"},
         {true, false, false, false, false}},
        {"assignment", tab_clustering::kAssignmentSchema,
         {R"({"assignments":[{"tab_id":1,"group_id":1001}],"new_clusters":[{"name":"a","intent":"b","rationale":"c","tab_ids":[2]}],"unassigned":[]})",
          R"({"assignments":[{"tab_id":1,"group_id":1001,"why":"x"}],"new_clusters":[],"unassigned":[]})",
          R"({"assignments":[],"new_clusters":[{"name":"a","intent":"b","rationale":"c","comparable":true,"tab_ids":[2]}],"unassigned":[]})",
          R"({"assignments":[],"new_clusters":[]})"},
         {true, false, false, false}},
    };
    for (const auto& c : cases) {
        std::vector<Json> instances;
        for (const char* text : c.instances) instances.push_back(Json::parse(text));
        auto check = testing::checkSchema(Json::parse(c.schema), instances);
        ASSERT_TRUE(check.compiles) << c.name << ": " << check.error;
        EXPECT_EQ(check.valid, c.valid) << c.name;
    }
}

}  // namespace
}  // namespace vesk

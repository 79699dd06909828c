#include "core/grouping/tab_clustering.h"
#include "core/grouping/tab_grouping_state.h"
#include "core/site/address.h"
#include "support/testing.h"

#include <glib.h>

namespace vesk {
namespace {

TEST(NormalizeURL, ComparisonForms) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"HTTPS://Example.COM/Path/", "https://example.com/Path"},
        {"https://example.com", "https://example.com/"},
        {"https://example.com/", "https://example.com/"},
        {"https://example.com/a#section", "https://example.com/a"},
        {"https://example.com/a/?q=Big", "https://example.com/a?q=Big"},
        {"https://example.com:8443/a", "https://example.com:8443/a"},
        {"https://example.com/caf%C3%A9", "https://example.com/caf%C3%A9"},
        {"no scheme at all", "no scheme at all"},
        {"mailto:Someone@Example.com", "mailto:Someone@Example.com"},
        {"HTTPS://LocalHost:8080", "https://localhost:8080/"},
        {"http://localhost/docs/#intro", "http://localhost/docs"},
        {"http://localhost/Docs/?q=A#top", "http://localhost/Docs?q=A"},
        {"http://localhost?q=1", "http://localhost/?q=1"},
        {"http://localhost/a//", "http://localhost/a/"},
        {"http://localhost/a/", "http://localhost/a"},
        {"https://localhost/a?b=2&a=1", "https://localhost/a?b=2&a=1"},
        {"ftp://LOCALHOST", "ftp://localhost"},
        {"about:blank", "about:blank"},
        {"localhost/page/", "localhost/page/"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(tab_clustering::normalizeURL(c.input), c.expected) << c.input;
}

// The plain split must give what the full parse gives, and decline whatever it cannot split alike.
TEST(NormalizeURL, PlainAddressesMatchTheFullParse) {
    struct Case {
        const char* input;
        bool plain;
    };
    const Case cases[] = {
        {"https://site.example/page/1", true},
        {"HTTP://Site.EXAMPLE", true},
        {"hTTps://Site.example:8443/A/?q=B#frag", true},
        {"http://site.example?only=query", true},
        {"http://site.example#only-fragment", true},
        {"http://site.example/a//", true},
        {"http://192.168.0.1:65535/", true},
        {"http://site.example/a;b=c/@x:y?k=v&l=(1)*+,$!~'", true},
        {"http://site.example/a?", true},
        {"http://site.example/a#", true},
        {"http://site.example/.well-known/x", true},
        {"http://user:secret@site.example/", false},
        {"http://@site.example/", false},
        {"http://site.example:/", false},
        {"http://site.example:080/", false},
        {"http://site.example:65536/", false},
        {"http://[::1]:8080/a", false},
        {"http://[FE80::1%25eth0]/", false},
        {"http://xn--caf-dma.example/", true},
        {"http://café.example/", false},
        {"http://site.example/caf%c3%a9", false},
        {"http://site.example/%41%2f", false},
        {"http://site.example/bad%zz", false},
        {"http://site.example/a b", false},
        {"http://site.example/a/../b", false},
        {"http://site.example/a/./b", false},
        {"http://site.example/a/..", false},
        {"http://site.example/a#b#c", false},
        {"http://site_name.example/", false},
        {"http:///path", false},
        {"http:/site.example/", false},
        {"ftp://site.example/", false},
        {"httpx://site.example/", false},
        {"http://site.example\\path", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plainWebAddress(c.input).has_value(), c.plain) << c.input;
        EXPECT_EQ(tab_clustering::normalizeURL(c.input), tab_clustering::normalizeParsedURL(c.input)) << c.input;
        if (!c.plain) continue;
        auto parts = parseAddress(c.input);
        EXPECT_TRUE(parts && (parts->scheme == "http" || parts->scheme == "https") && parts->host && !parts->host->empty())
            << c.input;
    }
}

TEST(ExtractJSONObject, FindsTheObject) {
    struct Case {
        const char* answer;
        std::optional<Json> expected;
    };
    const Case cases[] = {
        {R"({"a":1})", Json{{"a", 1}}},
        {"```json\n{\"a\":1}\n```", Json{{"a", 1}}},
        {"```JSON {\"a\":2}```", Json{{"a", 2}}},
        {"Here it is: {\"a\":3} — done", Json{{"a", 3}}},
        {"[1,2]", std::nullopt},
        {"   ", std::nullopt},
        {"} backwards {", std::nullopt},
        {"```", std::nullopt},
        {"[{\"a\":4}]", Json{{"a", 4}}},
        {"{\"a\":1} and {\"b\":2}", std::nullopt},
        {"```python\n{\"a\":5}\n```", Json{{"a", 5}}},
        {"{\"a\":1,}", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(tab_clustering::extractJSONObject(c.answer), c.expected) << c.answer;
}

TEST(SameSite, HostsWithoutWww) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"https://www.localhost/a", "http://LOCALHOST/b", true},
        {"https://docs.localhost/", "https://localhost/", false},
        {"https://www.www.localhost/", "https://www.localhost/", false},
        {"no host", "no host", false},
        {"about:blank", "about:blank", false},
        {"https://localhost:8080/a", "https://localhost/b", true},
    };
    for (const auto& c : cases) EXPECT_EQ(tab_clustering::sameSite(c.a, c.b), c.same) << c.a << " " << c.b;
}

// The digest the sha256sum tool prints for the text.
std::string sha256sum(const std::string& text) {
    testing::TempFolder folder;
    testing::writeFile(folder / "text", text);
    std::string command = "sha256sum " + (folder / "text").string();
    gchar* out = nullptr;
    EXPECT_TRUE(g_spawn_command_line_sync(command.c_str(), &out, nullptr, nullptr, nullptr));
    std::string digest = out ? std::string(out).substr(0, 64) : "";
    g_free(out);
    return digest;
}

GroupableTab tab(const std::string& id, const std::string& url, std::optional<std::string> opener = std::nullopt) {
    GroupableTab made;
    made.id = id;
    made.url = url;
    made.openerID = std::move(opener);
    return made;
}

TEST(Signature, FollowsIdsAddressesAndOpeners) {
    const std::string a = "0A000000-0000-4000-8000-000000000001";
    const std::string b = "0B000000-0000-4000-8000-000000000002";
    std::vector<GroupableTab> tabs = {tab(b, "https://localhost/b#x", a), tab(a, "https://localhost/a")};
    auto base = tab_clustering::signature(tabs);
    EXPECT_EQ(base.size(), 64u);
    // The documented text of the two tabs, hashed by sha256sum.
    EXPECT_EQ(base, sha256sum(a + "\thttps://localhost/a\t\n" + b + "\thttps://localhost/b\t" + a));

    auto reordered = std::vector<GroupableTab>{tabs[1], tabs[0]};
    reordered[0].title = "Renamed";
    reordered[0].pinned = true;
    EXPECT_EQ(tab_clustering::signature(reordered), base);

    auto orphaned = tabs;
    orphaned[0].openerID.reset();
    EXPECT_NE(tab_clustering::signature(orphaned), base);
    auto moved = tabs;
    moved[1].url = "https://localhost/c";
    EXPECT_NE(tab_clustering::signature(moved), base);
    EXPECT_EQ(tab_clustering::signature({}), sha256sum(""));
}

TEST(ClusterJSON, EscapesOnlyWhatJSONNeeds) {
    EXPECT_EQ(cluster_json::string("a\t\"\\\x01\u00e9/\x1b\x7f"), "\"a\\t\\\"\\\\\\u0001\u00e9/\\u001b\x7f\"");
    EXPECT_EQ(cluster_json::string("\b\f\n\r"), "\"\\b\\f\\n\\r\"");
    EXPECT_EQ(cluster_json::string(""), "\"\"");
}

TEST(NormalizeClusters, ClaimsEachValidIDOnce) {
    struct Case {
        const char* name;
        const char* answer;
        std::vector<ProposedCluster> clusters;
        std::vector<std::int64_t> unassigned;
    };
    const Case cases[] = {
        {"the documented answer",
         R"({"clusters":[{"name":"  ","tab_ids":[2,2,9,1.0]},{"name":"B","tab_ids":[1]},)"
         R"({"name":"C","tab_ids":[3,true,"4"]}],"unassigned":[4,3]})",
         {{"Tab cluster", "General", "Grouped by related intent.", {2, 1}, false}, {"C", "General", "Grouped by related intent.", {3}, false}},
         {4}},
        {"texts trimmed and kept, comparable read",
         R"({"clusters":[{"name":" Trips ","intent":"Plan","rationale":"Same trip.","comparable":true,"tab_ids":[4]}]})",
         {{"Trips", "Plan", "Same trip.", {4}, true}},
         {1, 2, 3}},
        {"no object at all", R"({"clusters":"none","unassigned":{}})", {}, {1, 2, 3, 4}},
        {"huge, fractional and negative ids dropped",
         R"({"clusters":[{"tab_ids":[1000000000,2.5,-1,3]}],"unassigned":[1e9]})",
         {{"Tab cluster", "General", "Grouped by related intent.", {3}, false}},
         {1, 2, 4}},
        {"comparable that is no boolean", R"({"clusters":[{"comparable":"yes","tab_ids":[1]}]})",
         {{"Tab cluster", "General", "Grouped by related intent.", {1}, false}}, {2, 3, 4}},
    };
    for (const auto& c : cases) {
        auto result = tab_clustering::normalizeClusters(*json::parse(c.answer), {1, 2, 3, 4});
        EXPECT_EQ(result.clusters, c.clusters) << c.name;
        EXPECT_EQ(result.unassigned, c.unassigned) << c.name;
    }
}

TEST(NormalizeClusters, CutsLongTexts) {
    Json answer = {{"clusters", {{{"name", std::string(120, 'n')}, {"rationale", std::string(700, 'r')}, {"tab_ids", {1}}}}}};
    auto result = tab_clustering::normalizeClusters(answer, {1});
    ASSERT_EQ(result.clusters.size(), 1u);
    EXPECT_EQ(result.clusters[0].name, std::string(100, 'n'));
    EXPECT_EQ(result.clusters[0].rationale, std::string(600, 'r'));
}

TEST(GroupingAnswers, OnlyTheShapeOfTheirSchemaCounts) {
    struct Case {
        const char* answer;
        bool clustering;
        bool assignment;
    };
    const Case cases[] = {
        {R"({"clusters":[{"name":"A","intent":"I","rationale":"R","comparable":false,"tab_ids":[1]}],"unassigned":[2]})",
         true, false},
        {R"({"clusters":[],"unassigned":[]})", true, false},
        {R"({"clusters":[{"tab_ids":[]}],"unassigned":[],"note":"extra"})", true, false},
        {R"({"assignments":[{"tab_id":1,"group_id":1001}],"new_clusters":[{"name":"N","tab_ids":[2]}],"unassigned":[]})",
         false, true},
        {R"({"assignments":[],"new_clusters":[],"unassigned":[]})", false, true},
        // A routing answer, and answers missing a list or with the wrong kind of member.
        {R"({"destination":"project","project":"vesk","confidence":0.9})", false, false},
        {R"({"clusters":[{"name":"A","tab_ids":[1]}]})", false, false},
        {R"({"clusters":{"name":"A","tab_ids":[1]},"unassigned":[]})", false, false},
        {R"({"clusters":[[1,2]],"unassigned":[]})", false, false},
        {R"({"clusters":[{"name":"A","tabs":[1]}],"unassigned":[]})", false, false},
        {R"({"clusters":[{"name":"A","tab_ids":"1,2"}],"unassigned":[]})", false, false},
        {R"({"assignments":[{"tab_id":1}],"new_clusters":[],"unassigned":[]})", false, false},
        {R"({"assignments":[],"unassigned":[]})", false, false},
        {R"([{"clusters":[],"unassigned":[]}])", false, false},
    };
    for (const auto& c : cases) {
        auto answer = json::parse(c.answer);
        ASSERT_TRUE(answer) << c.answer;
        EXPECT_EQ(tab_clustering::isClusteringAnswer(*answer), c.clustering) << c.answer;
        EXPECT_EQ(tab_clustering::isAssignmentAnswer(*answer), c.assignment) << c.answer;
    }
}

TEST(NormalizeAssignment, FirstValidAssignmentWins) {
    auto answer = *json::parse(
        R"({"assignments":[{"tab_id":1,"group_id":1001},{"tab_id":1,"group_id":1002},{"tab_id":2,"group_id":1009},)"
        R"({"tab_id":3,"group_id":true},{"tab_id":4.0,"group_id":1002}],)"
        R"("new_clusters":[{"name":"New","tab_ids":[1,2]}],"unassigned":[3,7]})");
    auto result = tab_clustering::normalizeAssignment(answer, {1, 2, 3, 4, 5}, {1001, 1002});
    EXPECT_EQ(result.assignments, (std::map<std::int64_t, std::int64_t>{{1, 1001}, {4, 1002}}));
    ASSERT_EQ(result.newClusters.size(), 1u);
    EXPECT_EQ(result.newClusters[0].tabIDs, (std::vector<std::int64_t>{2}));
    EXPECT_EQ(result.unassigned, (std::vector<std::int64_t>{3, 5}));
}

}  // namespace
}  // namespace vesk

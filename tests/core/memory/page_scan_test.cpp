#include "core/memory/page_scan.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

PageScan blocksScan(int count, std::vector<int> fresh, long words = 300, long freshLength = 60) {
    PageScan scan;
    for (int i = 0; i < count; ++i) {
        bool isNew = std::find(fresh.begin(), fresh.end(), i) != fresh.end();
        scan.blocks.push_back(PageScan::hash((isNew ? "new " : "old ") + std::to_string(i)));
        scan.lengths.push_back(isNew ? freshLength : 60);
    }
    scan.words = words;
    return scan;
}

PageVersion baseline(int count) {
    PageVersion version;
    version.at = *parseISO8601("2026-12-17T03:00:00Z");
    for (int i = 0; i < count; ++i) version.blocks.push_back(PageScan::hash("old " + std::to_string(i)));
    return version;
}

TEST(PageScan, HashesAndReadsTheKitsAnswer) {
    EXPECT_EQ(PageScan::hash("abc"), 12220867466687316330ull);
    EXPECT_FALSE(PageScan::fromScript(Json::array()));
    EXPECT_FALSE(PageScan::fromScript(Json{{"blocks", 3}}));
    auto empty = PageScan::fromScript(Json{{"blocks", Json::array()}});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->blocks.empty() && empty->headings.empty() && !empty->units && empty->words == 0);
    auto scan = PageScan::fromScript(Json{{"blocks", {"abc", "é𝄞"}},
                                          {"headings", Json::array({Json{{"n", 4}}, Json{{"n", "Intro"}}})},
                                          {"units", nullptr},
                                          {"words", 312}});
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->lengths, (std::vector<long>{3, 3}));
    ASSERT_EQ(scan->headings.size(), 1u);
    EXPECT_EQ(scan->headings[0].text, "");
    EXPECT_FALSE(scan->units);
    EXPECT_EQ(scan->words, 312);
    // A count that is no whole number in range reads as none.
    for (const Json& words : {Json(1e300), Json(-1e300), Json(2.5), Json("300"), Json(18446744073709551615ull)}) {
        auto odd = PageScan::fromScript(Json{{"blocks", Json::array()}, {"words", words}});
        ASSERT_TRUE(odd);
        EXPECT_EQ(odd->words, 0) << words.dump();
    }
}

TEST(SinceChange, CountsRunsOfNewBlocksWithinTheLimits) {
    struct Case {
        const char* name;
        PageScan current;
        int baselineBlocks;
        std::optional<long> count;
    } cases[] = {
        {"two runs", blocksScan(20, {3, 4, 9}), 20, 2},
        {"one short block", blocksScan(20, {5}, 300, 399), 20, std::nullopt},
        {"one long block", blocksScan(20, {5}, 300, 400), 20, 1},
        {"over half", blocksScan(10, {0, 1, 2, 3, 4, 5}), 10, std::nullopt},
        {"half", blocksScan(10, {0, 2, 4, 6, 8}), 10, 5},
        {"few words", blocksScan(20, {3, 4, 9}, 299), 20, std::nullopt},
        {"no baseline blocks", blocksScan(20, {3, 4}), 0, std::nullopt},
    };
    for (const auto& c : cases) {
        auto change = SinceChange::evaluate(baseline(c.baselineBlocks), c.current, nullptr);
        EXPECT_EQ(change ? std::optional<long>(change->count) : std::nullopt, c.count) << c.name;
    }
    auto change = SinceChange::evaluate(baseline(20), blocksScan(20, {3, 4, 9}), nullptr);
    EXPECT_EQ(change->newBlocks.size(), 3u);
    EXPECT_EQ(change->previousAt, baseline(20).at);
}

TEST(SinceChange, ComparesRepliesOnDiscussionSitesAndReportsNewHeadings) {
    const ThreadSite* site = thread_sites::site("https://meta.example.org/t/topic/12");
    ASSERT_TRUE(site);
    PageVersion previous = baseline(5);
    previous.units = std::vector<std::string>{"1", "2"};
    PageScan current = blocksScan(5, {}, 10);
    current.units = std::vector<std::string>{"1", "2", "3", "4"};
    for (const char* text : {"A", "B", "B", "C", "D"}) current.headings.push_back({PageScan::hash(text), text});
    auto change = SinceChange::evaluate(previous, current, site);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->unit, ThreadSite::Unit::post);
    EXPECT_EQ(change->count, 2);
    EXPECT_EQ(change->newUnits, (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(change->newHeadings, (std::vector<std::string>{"A", "B", "C"}));
    current.units = previous.units;
    EXPECT_FALSE(SinceChange::evaluate(previous, current, site));
    EXPECT_EQ(ThreadSite::noun(ThreadSite::Unit::comment, 0), "comments");
    EXPECT_EQ(ThreadSite::noun(ThreadSite::Unit::comment, 1), "comment");
}

TEST(ThreadSites, FindsDiscussionPages) {
    struct Case {
        const char* address;
        const char* site;
    } cases[] = {
        {"https://github.com/owner/repo/issues/12", "GitHub"},
        {"https://github.com/owner/repo/pull/3", "GitHub"},
        {"https://github.com/owner/repo", nullptr},
        {"https://git.example.com/group/p/-/merge_requests/7", "GitLab"},
        {"https://forum.example.com/t/welcome/1", "Discourse"},
        {"https://www.news.ycombinator.com/item?id=1", "Hacker News"},
        {"https://old.reddit.com/r/x/comments/abc/title/", "Reddit"},
        {"https://reddit.com/", nullptr},
        {"https://unix.stackexchange.com/questions/123/title", "Stack Exchange"},
        {"https://stackoverflow.com/questions/tagged/c", nullptr},
        {"https://lobste.rs/s/abc/title", "Lobsters"},
        {"not an address", nullptr},
    };
    for (const auto& c : cases) {
        const ThreadSite* found = thread_sites::site(c.address);
        EXPECT_EQ(found ? found->name : "", c.site ? c.site : "") << c.address;
    }
}

TEST(LocalOrigins, KeepsThisComputerAndTheLocalNetworkApart) {
    for (const char* local : {"file:///tmp/a.html", "http://localhost:3000/", "http://printer.local/", "http://127.0.0.1/",
                              "http://10.1.2.3/", "http://172.20.0.1/", "http://192.168.1.10/", "http://169.254.1.1/",
                              "http://[::1]:8080/", "http://[fd00::1]/"}) {
        EXPECT_TRUE(local_origins::isLocal(local)) << local;
    }
    for (const char* remote : {"http://172.32.0.1/", "https://203.0.113.5/", "http://10.1.x.3/", "http://intranet/",
                               "https://example.com/"}) {
        EXPECT_FALSE(local_origins::isLocal(remote)) << remote;
    }
}

}  // namespace
}  // namespace vesk

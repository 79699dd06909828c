#include <gtest/gtest.h>

#include "core/addressbar/address_history_index.h"

namespace vesk {
namespace {

using Index = AddressHistoryIndex;
using Field = Index::Field;

const Date kEpoch = dateFromUnixSeconds(1'800'000'000);
constexpr double kDay = 86'400;

AddressIndexRow row(const std::string& url, std::optional<VisitTransition> transition = VisitTransition::link,
                    std::int64_t visitCount = 1, double daysBefore = 0, const std::string& title = "") {
    Date at = kEpoch - std::chrono::duration<double>(daysBefore * kDay);
    return AddressIndexRow{url, title, at, at, visitCount, transition};
}

TEST(AddressHistoryIndexParts, AddressesAndTheirParts) {
    auto secure = Index::parts("https://WWW.Example.COM/");
    ASSERT_TRUE(secure);
    EXPECT_EQ(secure->host, "example.com");
    EXPECT_EQ(secure->authority, "example.com");
    EXPECT_EQ(secure->display, "example.com");
    EXPECT_TRUE(secure->isRoot);
    auto bare = Index::parts("https://example.com");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->display, "example.com");
    EXPECT_TRUE(bare->isRoot);

    auto ported = Index::parts("http://dev.test:8080/a/b?x=1");
    ASSERT_TRUE(ported);
    EXPECT_EQ(ported->port, 8080);
    EXPECT_EQ(ported->authority, "dev.test:8080");
    EXPECT_EQ(ported->display, "dev.test:8080/a/b?x=1");
    EXPECT_FALSE(ported->isRoot);
    EXPECT_EQ(Index::hostWords(ported->host, ported->port),
              (std::vector<std::pair<std::string, Field>>{{"dev", Field::hostStart}, {"test", Field::host}, {"8080", Field::host}}));

    for (std::string refused : {"ftp://example.com/", "http:///path", "file:///tmp/a", "not an address", ""}) {
        EXPECT_FALSE(Index::parts(refused)) << refused;
    }
}

TEST(AddressHistoryIndexParts, RootAddressesAndStems) {
    EXPECT_EQ(Index::rootAddress("https://user:pw@www.example.com:8443/a?b#c"), "https://www.example.com:8443/");
    EXPECT_EQ(Index::rootAddress("no address"), std::nullopt);
    struct Case {
        std::string typed;
        std::optional<std::string> stem;
    };
    for (const Case& each : std::vector<Case>{{"HTTPS://www.GitHub.com/x", "github.com/x"},
                                             {"http://news", "news"},
                                             {"two words", std::nullopt},
                                             {"https://", std::nullopt},
                                             {"www./a", std::nullopt},
                                             {"?q", std::nullopt},
                                             {"", std::nullopt}}) {
        EXPECT_EQ(Index::completionStem(each.typed), each.stem) << each.typed;
    }
}

TEST(AddressHistoryIndexWords, FoldingSplittingAndQueryWords) {
    EXPECT_EQ(Index::splitWords("Café—ＲＡＭＥＮ crème_brûlée café", 8),
              (std::vector<std::string>{"cafe", "ramen", "creme", "brulee"}));
    EXPECT_EQ(Index::splitWords("a b c d", 2), (std::vector<std::string>{"a", "b"}));
    std::string longWord(41, 'x');
    EXPECT_EQ(Index::splitWords(longWord + " ok", 8), (std::vector<std::string>{"ok"}));
    EXPECT_EQ(Index::words("/caf%C3%A9/menu", Field::path),
              (std::vector<std::pair<std::string, Field>>{{"cafe", Field::path}, {"menu", Field::path}}));
    EXPECT_EQ(Index::queryWords("https://www.GitHub.com  issues"), (std::vector<std::string>{"github", "com", "issues"}));
    EXPECT_TRUE(Index::queryWords("www").empty());
    EXPECT_TRUE(Index::queryWords("https://w").empty());
    EXPECT_EQ(Index::queryWords("w"), (std::vector<std::string>{"w"}));
}

TEST(AddressHistoryIndexFrecency, ContributionsByTransitionTimeAndFolding) {
    struct Case {
        std::optional<VisitTransition> transition;
        std::int64_t count;
        double daysBefore;
        bool folded;
        double expected;
    };
    const std::vector<Case> cases = {
        {VisitTransition::typed, 3, 0, false, 4.0},  {VisitTransition::typed, 3, 14, false, 2.0},
        {VisitTransition::typed, 1, 0, true, 0.75},  {std::nullopt, 1, 0, false, 1.0},
        {VisitTransition::link, 1, 0, true, 0.3},    {VisitTransition::form, 1, 0, false, 0.8},
        {VisitTransition::backForward, 1, 0, false, 0.5}, {VisitTransition::restored, 1, 0, false, 0.4},
        {VisitTransition::reload, 1, 28, false, 0.075},
    };
    for (const Case& each : cases) {
        Index index({}, kEpoch);
        index.add(row("https://a.example/", each.transition, each.count, each.daysBefore), each.folded);
        const auto* entry = index.entry("https://a.example/");
        ASSERT_TRUE(entry);
        EXPECT_NEAR(entry->frecency, each.expected, 1e-9);
        EXPECT_EQ(entry->visits, each.folded ? 1 : each.count);
        EXPECT_EQ(entry->rows, each.folded ? 0 : 1);
    }
    Index index({}, kEpoch);
    index.add(row("https://a.example/", VisitTransition::agent), false);
    index.add(row("ftp://a.example/"), false);
    EXPECT_TRUE(index.entries().empty());
    EXPECT_TRUE(index.matches("example", 12).empty());
}

TEST(AddressHistoryIndexEntries, FoldsByKeyAndKeepsTheNewestAddressAndTitle) {
    Index index({row("https://www.Example.com/", VisitTransition::link, 1, 2, "Old"),
                 row("https://example.com", VisitTransition::link, 1, 1, "Other")},
                kEpoch);
    ASSERT_EQ(index.entries().size(), 2u);  // two keys, one site
    EXPECT_EQ(index.entries()[0].authority, index.entries()[1].authority);
    const auto* site = index.authority("example.com");
    ASSERT_TRUE(site);
    EXPECT_EQ(site->rows, 2);

    index.add(row("https://www.example.com/#top", VisitTransition::link, 1, 5, "Older still"), false);
    const auto& entry = index.entries()[0];
    EXPECT_EQ(entry.url, "https://www.Example.com/");
    EXPECT_EQ(entry.title, "Old");
    EXPECT_EQ(index.matches("still", 12).size(), 1u);  // an older row's title words are indexed
    index.add(row("https://www.example.com/#new", VisitTransition::link, 1, 0, "New"), false);
    EXPECT_EQ(index.entries()[0].url, "https://www.example.com/#new");
    EXPECT_EQ(index.entries()[0].title, "New");
}

TEST(AddressHistoryIndexMatches, WordsRanksAndTies) {
    Index index({row("https://github.com/", VisitTransition::typed, 1, 0, "GitHub"),
                 row("https://docs.example.com/git/guide", VisitTransition::link, 1, 0, "Guide to git"),
                 row("https://example.org/gallery", VisitTransition::link, 1, 0, "Pictures")},
                kEpoch);
    auto found = index.matches("git", 12);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].url, "https://github.com/");
    // 2.5 frecency x host start 3.2 x root 1.3.
    EXPECT_NEAR(found[0].score, 2.5 * 3.2f * 1.3, 1e-6);

    EXPECT_EQ(index.matches("guide git", 12), index.matches("git guide", 12));
    EXPECT_TRUE(index.matches("git nothing", 12).empty());
    EXPECT_TRUE(index.matches("www", 12).empty());
    EXPECT_TRUE(index.matches("https://w", 12).empty());
    EXPECT_TRUE(index.matches("git", 0).empty());
    // One letter searches hosts only: "p" starts "pictures" (a title) but no host word.
    EXPECT_TRUE(index.matches("p", 12).empty());
    EXPECT_EQ(index.matches("g", 12).size(), 1u);
    // A typed address stem triples a display that starts with it.
    auto stem = index.matches("example.org/gal", 12);
    ASSERT_EQ(stem.size(), 1u);
    EXPECT_NEAR(stem[0].score, (3.2 + 1.8 + 1.0) / 3 * 3, 1e-5);
}

TEST(AddressHistoryIndexMatches, EqualRelevanceOrdersByRecencyThenCandidateOrder) {
    Index index({row("https://one.test/a", VisitTransition::link, 1, 0), row("https://two.test/a", VisitTransition::link, 1, 0),
                 row("https://three.test/a", VisitTransition::link, 1, 0)},
                kEpoch);
    auto same = index.matches("test", 12);
    ASSERT_EQ(same.size(), 3u);
    EXPECT_EQ(same[0].url, "https://one.test/a");
    EXPECT_EQ(same[2].url, "https://three.test/a");
    // Equal frecency 1.0: two link rows 14 days old against one of today; the later visit leads.
    Index later({row("https://two.test/a#1", VisitTransition::link, 1, 14), row("https://two.test/a#2", VisitTransition::link, 1, 14),
                 row("https://one.test/a", VisitTransition::link, 1, 0)},
                kEpoch);
    auto ranked = later.matches("test", 12);
    ASSERT_EQ(ranked.size(), 2u);
    EXPECT_EQ(ranked[0].score, ranked[1].score);
    EXPECT_EQ(ranked[0].url, "https://one.test/a");
    EXPECT_EQ(later.matches("test", 1).front().url, "https://one.test/a");
}

TEST(AddressHistoryIndexMatches, ManyCandidatesAreCheckedByTheirOwnWords) {
    std::vector<AddressIndexRow> rows;
    for (int i = 0; i < 400; ++i) rows.push_back(row("https://site" + std::to_string(i) + ".test/common/page", VisitTransition::link));
    rows.push_back(row("https://rare.test/common/page", VisitTransition::link));
    Index index(rows, kEpoch);
    auto found = index.matches("common rare", 12);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].url, "https://rare.test/common/page");
    EXPECT_EQ(index.matches("page common", 500).size(), 401u);
}

TEST(AddressHistoryIndexHiding, HiddenEntriesAndTheirSites) {
    Index index({row("https://news.test/", VisitTransition::typed), row("https://news.test/world", VisitTransition::link)},
                kEpoch);
    index.hide("https://news.test/");
    index.hide("https://nothing.test/");
    EXPECT_EQ(index.matches("news", 12).size(), 1u);
    const auto* site = index.authority("news.test");
    ASSERT_TRUE(site);
    EXPECT_FALSE(site->openIsRoot);
    EXPECT_EQ(site->typed, 0);
    EXPECT_NEAR(site->score, 1.0, 1e-9);

    index.add(row("http://news.test/", VisitTransition::link), false);  // another root page of the site
    EXPECT_EQ(index.authority("news.test")->openURL, "http://news.test/");
    index.add(row("https://news.test/", VisitTransition::reload), false);
    const auto* back = index.entry("https://news.test/");
    EXPECT_FALSE(back->hidden);
    EXPECT_EQ(back->rows, 1);
    EXPECT_EQ(back->typed, 0);
    EXPECT_NEAR(back->frecency, 0.3, 1e-9);
    EXPECT_EQ(index.matches("news", 12).size(), 3u);
}

}  // namespace
}  // namespace vesk

// What a tab last visited and the foreground seconds its visits gather before they are stored.

#include "core/history/tab_visits.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::runUntil;

// Only counts the calls and takes no seconds, so a test can tell that seconds are due apart from
// their being taken.
struct Due : TabVisits::Host {
    int times = 0;
    void foregroundDue() override { ++times; }
};

// Each visit gets the same visitedAt, so when two share a tab, only the order of the visited()
// calls can make one the newest.
HistoryVisit visit(const std::string& id, const std::string& url, const std::optional<std::string>& tab = "T1") {
    HistoryVisit made;
    made.id = id;
    made.url = url;
    made.visitedAt = *parseISO8601("2025-03-01T12:00:00Z");
    made.tabID = tab;
    return made;
}

TEST(TabVisitsLatest, EachTabsNewestVisitWhileItShowsThatPage) {
    Due due;
    TabVisits tabs(due);
    tabs.visited(visit("V1", "https://a.example/page"));
    tabs.visited(visit("V2", "https://b.example/"));
    tabs.visited(visit("V3", "https://c.example/", "T2"));
    tabs.visited(visit("V4", "https://d.example/", std::nullopt));
    // V2 took V1's place as T1's latest, so asking with V1's address finds nothing, though V1 was
    // never forgotten.
    EXPECT_FALSE(tabs.latest("T1", "https://a.example/page"));
    ASSERT_TRUE(tabs.latest("T1", "HTTPS://B.example"));
    EXPECT_EQ(tabs.latest("T1", "https://b.example/")->id, "V2");
    EXPECT_EQ(tabs.latest("T2", "https://c.example/")->id, "V3");
    EXPECT_FALSE(tabs.latest("T3", "https://d.example/"));

    // Forgetting goes by visit id and leaves T2's entry alone.
    tabs.forget({"V2"});
    EXPECT_FALSE(tabs.latest("T1", "https://b.example/"));
    EXPECT_TRUE(tabs.latest("T2", "https://c.example/"));
    tabs.forgetAll();
    EXPECT_FALSE(tabs.latest("T2", "https://c.example/"));
}

TEST(TabVisitsForeground, WholeSecondsOfTheTabsLatestPageAddUpUntilTaken) {
    Due due;
    TabVisits tabs(due);
    // Far longer than the spin below, so that foregroundDue cannot come while the seconds are
    // summed.
    tabs.flushDelay = 60;
    auto shown = visit("V1", "https://a.example/");
    shown.foregroundSeconds = 5;
    tabs.visited(shown);
    struct Case {
        const char* tab;
        const char* url;
        double seconds;
    };
    const Case cases[] = {
        {"T1", "https://a.example/", 2.9},  // counted as 2
        {"T1", "https://a.example", 0.99},  // under a second: nothing
        {"T1", "https://b.example/", 30},   // not the tab's latest page
        {"T2", "https://a.example/", 30},   // another tab
        {"T1", "https://A.example/", 1.0},
    };
    for (const auto& each : cases) tabs.addForeground(each.tab, each.url, each.seconds);
    testing::spin(50);
    EXPECT_EQ(due.times, 0);  // not due before the delay
    // The visit's own 5 plus the 3 gathered. Each call drops its fraction before adding: 2 + 0 + 1
    // = 3, whereas summing first would give 4.89 and so 4.
    EXPECT_EQ(tabs.foregroundSeconds(shown), 8);
    auto taken = tabs.takeForeground();
    ASSERT_EQ(taken.size(), 1u);
    // Only the gathered seconds are handed over, without the 5 the visit already carried, so
    // whoever stores them has to add and not replace.
    EXPECT_EQ(taken["V1"].seconds, 3);
    EXPECT_EQ(taken["V1"].visitedAt, shown.visitedAt);
    EXPECT_EQ(tabs.foregroundSeconds(shown), 5);
    EXPECT_TRUE(tabs.takeForeground().empty());
    EXPECT_EQ(due.times, 0);
}

TEST(TabVisitsForeground, SecondsAreDueOnceAfterTheDelayUnlessTakenFirst) {
    Due due;
    TabVisits tabs(due);
    tabs.flushDelay = 0.05;
    tabs.visited(visit("V1", "https://a.example/"));
    tabs.addForeground("T1", "https://a.example/", 3);
    // Taking the seconds also calls off the pending notice, so nothing comes due once the delay
    // has passed.
    tabs.takeForeground();
    testing::spin(120);
    EXPECT_EQ(due.times, 0);

    tabs.addForeground("T1", "https://a.example/", 3);
    // The second call joins the wait begun by the first: one notice comes for both, and the sum is
    // 3 + 3 = 6.
    tabs.addForeground("T1", "https://a.example/", 3);
    ASSERT_TRUE(runUntil([&] { return due.times == 1; }));
    testing::spin(120);
    EXPECT_EQ(due.times, 1);
    // The notice itself removes nothing; the seconds stay held until they are taken.
    EXPECT_EQ(tabs.takeForeground()["V1"].seconds, 6);
}

}  // namespace
}  // namespace vesk

// Find in page: searches of the shown tab, their counts, steps and options.

#include "window_fixture.h"

namespace vesk::testing {
namespace {

TEST(FindInPage, TypingSearchesOnceForTheLastText) {
    Window window("a", {}, "a");
    auto page = window.page("a");
    page->count = 3;
    window.model->showFindBar();
    // The keystrokes come 50 ms apart, which must stay shorter than the model's delay before it
    // searches. Otherwise "f" or "fo" would be counted as well and the list below would hold more
    // than "foo".
    for (const char* typed : {"f", "fo", "foo"}) {
        window.model->find(typed);
        spin(50);
    }
    ASSERT_TRUE(runUntil([&] { return window.model->findStatus.get().has_value(); }));
    EXPECT_EQ(page->counted, std::vector<std::string>{"foo"});
    EXPECT_EQ(window.model->findStatus.get(), (FindStatus{"foo", 3, 1, false}));
    window.model->find("");
    EXPECT_EQ(window.model->findStatus.get(), std::nullopt);
}

TEST(FindInPage, CountsAreCappedAndAFoundMatchCountsAtLeastOnce) {
    struct Case {
        int count;
        bool finds;
        FindStatus expected;
    };
    // A count of 10000 is cut to 9999 and the last field of the status says so. A page that finds
    // the text but counts 0 still gets 1 match, at position 1. When nothing is found, the count of
    // 4 is ignored and both numbers are 0.
    const Case cases[] = {
        {10000, true, {"x", 9999, 1, true}}, {0, true, {"x", 1, 1, false}}, {4, false, {"x", 0, 0, false}}};
    for (const auto& each : cases) {
        Window window("a", {}, "a");
        auto page = window.page("a");
        page->count = each.count;
        page->finds = each.finds;
        window.model->showFindBar();
        // Asks for a backwards step on purpose: no status exists for "x" yet, so this starts a
        // search and the direction is not used.
        window.model->findNext("x", true);
        EXPECT_EQ(window.model->findStatus.get(), each.expected);
        EXPECT_EQ(page->steps, std::vector<bool>{false}) << "a fresh search always goes forward";
    }
}

TEST(FindInPage, NewOptionsSearchTheQueryAgainWithThem) {
    Window window("a", {}, "a");
    auto page = window.page("a");
    page->count = 2;
    window.model->showFindBar();
    window.model->findNext("Word", false);
    window.model->setFindOptions({true, false});
    // The search with new options runs later, not inside the call, so each change is waited for
    // before the next one is made.
    ASSERT_TRUE(runUntil([&] { return page->counted.size() == 2; }));
    window.model->setFindOptions({true, false});
    window.model->setFindOptions({true, true});
    ASSERT_TRUE(runUntil([&] { return page->counted.size() == 3; }));
    // Gives a late search time to show up. Had the repeated options searched too, the list would
    // hold four entries instead of three.
    spin(300);
    EXPECT_EQ(page->options, (std::vector<FindOptions>{{false, false}, {true, false}, {true, true}}))
        << "unchanged options search nothing";
    EXPECT_EQ(window.model->findStatus.get(), (FindStatus{"Word", 2, 1, false}));

    window.model->hideFindBar();
    window.model->setFindOptions({false, false});
    spin(300);
    EXPECT_EQ(page->counted.size(), 3u) << "a hidden bar searches nothing";
}

TEST(FindInPage, StepsWrapAround) {
    struct Case {
        int matches;
        int current;
        bool backwards;
        int expected;
    };
    // Moving past either end comes round to the other: from 5 of 5 forwards to 1, from 1 of 5
    // backwards to 5. A single match stays at 1 both ways.
    const Case cases[] = {{5, 5, false, 1}, {5, 1, true, 5}, {5, 3, true, 2}, {1, 1, false, 1}, {1, 1, true, 1}};
    for (const auto& each : cases) {
        Window window("a", {}, "a");
        window.page("a");
        // The status is set by hand, so findNext with the same query takes the search as done and
        // just moves the position.
        window.model->findStatus.set(FindStatus{"q", each.matches, each.current, false});
        window.model->findNext("q", each.backwards);
        EXPECT_EQ(window.model->findStatus.get()->current, each.expected);
    }
}

TEST(FindInPage, ResultsBelongToTheSelectedTab) {
    Window window("a b", {}, "a");
    window.page("a")->count = 2;
    window.model->showFindBar();
    window.model->find("q");
    // Selects the other tab before the delayed search for "q" has run. The pending search must be
    // dropped, or it would count on a page that is no longer shown.
    window.model->select(window.tab("b"));
    spin(200);
    EXPECT_FALSE(window.model->showFind.get());
    EXPECT_EQ(window.model->findStatus.get(), std::nullopt);
    EXPECT_TRUE(window.pages[window.id("a")]->counted.empty());
    EXPECT_EQ(window.pages[window.id("a")]->findsEnded, 1) << "the page that was searched lets go of its marks";

    Window fresh("a", {}, "a");
    auto focus = fresh.model->findFocus.get();
    fresh.model->findAgain(false);
    EXPECT_TRUE(fresh.model->showFind.get());
    EXPECT_NE(fresh.model->findFocus.get(), focus) << "with no query yet, the field is focused";
}

TEST(FindInPage, FindNextAfterHidingStepsWithTheLastQueryAndLoadsSearchAgain) {
    Window window("a", {}, "a");
    auto page = window.page("a");
    page->count = 4;
    window.model->showFindBar();
    window.model->findNext("word", false);
    window.model->hideFindBar();
    EXPECT_EQ(page->findsEnded, 1) << "closing the bar clears the highlights";
    window.model->hideFindBar();
    EXPECT_EQ(page->findsEnded, 1) << "once";
    // Hiding dropped the status but not the query. So this searches for "word" from the start,
    // which is the second count, and the findNext after it finds a status and moves from 1 to 2
    // without counting.
    window.model->findAgain(false);
    EXPECT_TRUE(window.model->showFind.get());
    EXPECT_EQ(page->counted.size(), 2u) << "no status after hiding: a fresh search";
    window.model->findNext("word", false);
    EXPECT_EQ(window.model->findStatus.get()->current, 2);
    // Going from loading to not loading is the end of a load. The page may hold other text now, so
    // the query is counted a third time and the position goes from 2 back to 1.
    window.tab("a")->loading.set(true);
    window.tab("a")->loading.set(false);
    ASSERT_TRUE(runUntil([&] { return page->counted.size() == 3; }));
    // The wait above ends once the page is asked to count; the status gets a moment more to
    // follow.
    spin(10);
    EXPECT_EQ(window.model->findStatus.get()->current, 1);

    window.model->toggleSurface(BrowserSurface::history);
    EXPECT_FALSE(window.model->showFind.get());
    window.model->showFindBar();
    EXPECT_FALSE(window.model->showFind.get()) << "no find bar away from the pages";
}

}  // namespace
}  // namespace vesk::testing

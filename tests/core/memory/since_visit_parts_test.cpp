// Stepping through and painting new parts, the tint's life, screen time, the notice's words and
// turning a site off, on a since-visit model over fake pages.
#include <gtest/gtest.h>

#include "core/browser/window_fixture.h"
#include "core/memory/kept_passages.h"
#include "since_fixture.h"

namespace vesk {
namespace {

using testing::at;
using Target = SinceVisitModel::Target;

// Runs the main loop for a while.
void runFor(int milliseconds) {
    // The condition ends the wait, not the limit: runUntil gets a second more than the time asked
    // for, so a slow run does not stop early.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    testing::runUntil([&] { return std::chrono::steady_clock::now() >= until; }, milliseconds + 1000);
}

class SinceParts : public testing::SinceFixture {
protected:
    // Returns once the step has called back, so the cursor and the scrolls can be checked right
    // after it. A failed ASSERT leaves this helper and not the test that called it.
    void go(const TabPointer& t, Target target) {
        bool done = false;
        model->go(t, target, [&] { done = true; });
        ASSERT_TRUE(testing::runUntil([&] { return done; }));
    }
    void highlightAll(const TabPointer& t, bool on) {
        bool done = false;
        model->setHighlightAll(on, t, [&] { done = true; });
        ASSERT_TRUE(testing::runUntil([&] { return done; }));
    }
};

TEST_F(SinceParts, StepsStopAtTheEndsAndScrollToEachPart) {
    auto t = tab("https://forum.example/t/rivers/7", testing::topic(2));
    revisit(t);
    auto page = pagesByTab[t->id()];
    // The number of parts the fake page reports as found and painted; the steps run over these, so
    // the valid indexes are 0 to 2.
    page->freshParts = 3;
    struct Step {
        Target target;
        int index;
    };
    // The first Next and the first Previous both go to part 0; no wrap-around at either end.
    const Step steps[] = {{Target::previous, 0}, {Target::next, 1}, {Target::next, 2}, {Target::next, 2},
                          {Target::previous, 1}, {Target::previous, 0}, {Target::previous, 0}, {Target::first, 0}};
    for (const auto& step : steps) {
        go(t, step.target);
        EXPECT_EQ(state(t).cursor, step.index);
        // The pair holds the part scrolled to and whether the scroll is animated. A step that is
        // held at an end still scrolls, so the user is brought back to the part.
        EXPECT_EQ(page->scrolls.back(), std::make_pair(step.index, true));
    }
    EXPECT_EQ(state(t).partCount, 3);
    // The first read had 2 posts, so the ids 3 to 5 are the new ones.
    EXPECT_EQ(page->lastLocate["newUnits"], Json({"3", "4", "5"})) << "replies are found by id, without a rescan";
    EXPECT_EQ(page->lastLocate["unitSelector"], "article[data-post-id]");

    model->reduceMotion = [] { return true; };
    go(t, Target::next);
    EXPECT_FALSE(page->scrolls.back().second) << "reduced motion scrolls without animation";

    page->freshParts = 0;  // the new parts left the page
    go(t, Target::next);
    // The step before had moved the cursor from 0 to 1, and this one leaves it there.
    EXPECT_EQ(state(t).cursor, 1) << "nothing painted: the cursor stays";
}

TEST_F(SinceParts, BlocksAreFoundAgainByTheirPositionsInAFreshScan) {
    auto t = tab("https://news.example/story", Json());
    auto page = pagesByTab[t->id()];
    auto blocks = [](std::vector<std::string> texts) {
        return Json{{"blocks", texts}, {"headings", Json::array()}, {"words", 400}};
    };
    const std::string a = "The first paragraph of the story, long enough.", b = "The second paragraph, also long enough.",
                      c = "A third paragraph that says something else.", d = "A correction added at the end by the editors.",
                      e = "Another new paragraph about what happened later.";
    page->scanAnswer = blocks({a, b, c, "x", "y", "z"});
    read(t);
    clock += std::chrono::hours(7);
    // The two added paragraphs stand at positions 3 and 4 in this scan.
    page->scanAnswer = blocks({a, b, c, d, e, "x", "y", "z"});
    read(t);
    ASSERT_TRUE(model->pages.get().contains(t->id()));
    page->scanAnswer = blocks({e, a, b, c, d, "x", "y", "z"});  // the page moved its blocks since
    page->freshParts = 2;
    go(t, Target::first);
    // In the fresh scan the new paragraphs are at 0 and 4. The old positions 3 and 4 would now
    // paint c, which is not new, and miss e.
    EXPECT_EQ(page->lastLocate["newIndexes"], Json({0, 4}));
    // Plain paragraphs have no ids, so they are found by position and the id list stays empty.
    EXPECT_EQ(page->lastLocate["newUnits"], Json::array());
}

TEST_F(SinceParts, TheBriefTintGoesAfterItsTimeUnlessAllIsHighlighted) {
    // Shortened so that the test can wait for the tint to end; the later 300 millisecond wait is
    // twice this long.
    model->tintDuration = std::chrono::milliseconds(150);
    auto t = tab("https://forum.example/t/rivers/7", testing::topic(2));
    revisit(t);
    auto page = pagesByTab[t->id()];
    page->freshParts = 3;
    go(t, Target::first);
    EXPECT_TRUE(state(t).tinting);
    ASSERT_TRUE(page->freshStyle);
    EXPECT_NEAR(page->freshStyle->background->alpha, 0.12, 1e-9) << "a light page";
    ASSERT_TRUE(testing::runUntil([&] { return !state(t).tinting; }));
    EXPECT_FALSE(page->freshStyle) << "the paint went with the tint";

    highlightAll(t, true);
    EXPECT_TRUE(state(t).highlightAll);
    // The paint's strength depends on the brightness of the page: this value counts as dark and
    // gets the stronger background.
    page->pageLuminance = 0.19;
    go(t, Target::next);
    EXPECT_FALSE(state(t).tinting) << "highlight-all starts no tint";
    EXPECT_NEAR(page->freshStyle->background->alpha, 0.22, 1e-9) << "a dark page";
    runFor(300);
    EXPECT_TRUE(page->freshStyle) << "highlight-all keeps the paint";
    highlightAll(t, false);
    // Checked straight after the callback, with no tint timer to wait for, since highlight-all had
    // started none.
    EXPECT_FALSE(page->freshStyle) << "switching it off clears the paint at once";
}

TEST_F(SinceParts, NextNewPartStepsTheCurrentWindowsActiveTabOnly) {
    testing::Window window("a b", {}, "a");
    model->attach(window.model);
    auto active = window.tab("a");
    active->url.set("https://forum.example/t/rivers/7");
    // The page is registered before the first step, so the missing scroll comes from the lack of
    // new parts and not from a missing page.
    pageFor(active, testing::topic(2))->freshParts = 2;
    model->stepActive(1);
    runFor(50);
    EXPECT_TRUE(pagesByTab[active->id()]->scrolls.empty()) << "no new parts yet";
    revisit(active);
    EXPECT_TRUE(model->activeHasNewParts.get());
    model->stepActive(1);
    // stepActive takes no callback, so the recorded scroll is the sign that the step went through.
    ASSERT_TRUE(testing::runUntil([&] { return !pagesByTab[active->id()]->scrolls.empty(); }));
    model->stepActive(5);
    ASSERT_TRUE(testing::runUntil([&] { return pagesByTab[active->id()]->scrolls.size() == 2; }));
    EXPECT_EQ(state(active).cursor, 1) << "the size of the step does not matter";
    // The flag follows the selection: tab b has no new parts, so the flag goes off although tab a
    // still has some.
    window.model->select(window.tab("b"));
    EXPECT_FALSE(model->activeHasNewParts.get());
}

TEST_F(SinceParts, OnScreenSecondsAreWrittenRoundedWhenThePageIsLeft) {
    testing::Window window("a b", {}, "a");
    model->attach(window.model);
    auto shown = window.tab("a");
    pageFor(shown, Json{{"blocks", Json::array({"Some readable paragraph of the page, long enough."})}, {"words", 320}});
    // The seconds of the one version that has any.
    auto stored = [&]() -> std::optional<long> {
        // Flushing first gets pending writes onto the disk; a second store then reads the file, so
        // the test sees what a restart would see.
        model->flush();
        PageFingerprints store(library.path());
        auto record = store.read(store.file(KeptPassages::normalizedURL(shown->url.get())));
        for (const auto& version : record ? record->versions : std::vector<PageVersion>{}) {
            if (version.seconds) return version.seconds;
        }
        return std::nullopt;
    };
    struct Case {
        double selected;  // seconds selected before the page is left
        std::optional<long> written;
    };
    // 0.4 seconds is under one second and nothing is stored; 1.5 is rounded up to 2. The short
    // case comes first, so no stored seconds from an earlier round can hide a wrong result.
    for (const Case& c : {Case{0.4, std::nullopt}, Case{1.5, 2}}) {
        read(shown);
        clock += std::chrono::duration<double>(c.selected);
        // Switching away and back counts only the selected stretches.
        window.model->select(window.tab("b"));
        // Were the time in the other tab counted, this would add 3600 seconds to the result.
        clock += std::chrono::hours(1);
        window.model->select(shown);
        model->leavePage(*shown);
        EXPECT_EQ(stored(), c.written) << c.selected;
    }
}

TEST_F(SinceParts, NoticeWording) {
    const Date now = at("2025-03-07T15:00:00Z");  // a Friday
    clock = now;
    using Unit = ThreadSite::Unit;
    struct Case {
        const char* previous;
        std::optional<Unit> unit;
        long count;
        std::optional<long> seconds;
        const char* eyebrow;
        const char* countText;
        const char* time;
        std::optional<std::string> duration;
    };
    // Minutes are rounded to the nearest, halves up: 29 seconds give none, 30 and 89 give 1, 90
    // gives 2 and 150 gives 3. Six days back is still named by its weekday, but seven days back
    // gets a date, as "Fri" would also fit today. The times hold a narrow no-break space before AM
    // or PM, so an ordinary space would fail the comparison.
    const Case cases[] = {
        {"2025-03-07T09:41:00Z", std::nullopt, 1, 29, "Since 9:41\u202FAM today", "Updated in 1 place", "9:41\u202FAM", std::nullopt},
        {"2025-03-06T21:05:00Z", std::nullopt, 2, 30, "Since yesterday, Mar 6", "Updated in 2 places", "yesterday 9:05\u202FPM", "1 min"},
        {"2025-03-01T09:41:00Z", Unit::comment, 1, 89, "Since Saturday, Mar 1", "1 new comment", "Sat 9:41\u202FAM", "1 min"},
        {"2025-02-28T09:41:00Z", Unit::post, 2, 90, "Since Friday, Feb 28", "2 new posts", "Feb 28 9:41\u202FAM", "2 min"},
        {"2025-02-28T09:41:00Z", Unit::answer, 1, 150, "Since Friday, Feb 28", "1 new answer", "Feb 28 9:41\u202FAM", "3 min"},
    };
    for (const auto& c : cases) {
        SinceChange change;
        change.unit = c.unit;
        change.count = c.count;
        change.previousAt = at(c.previous);
        change.previousSeconds = c.seconds;
        EXPECT_EQ(model->eyebrow(change), c.eyebrow);
        EXPECT_EQ(SinceVisitModel::countText(change), c.countText);
        EXPECT_EQ(model->lastRead(change), (SinceVisitModel::LastRead{c.time, c.duration})) << c.previous;
    }
}

TEST_F(SinceParts, TurningASiteOffOffersUndoAndUndoReadsItsPagesAgain) {
    std::vector<std::string> notices;
    std::function<void()> undo;
    model->notifyUndo = [&](const std::string& text, std::function<void()> action) {
        notices.push_back(text);
        // A later notice replaces the kept action, so the undo called below is the one from the
        // second dismissal.
        undo = std::move(action);
    };
    auto sub = tab("https://news.forum.example/t/rivers/7", testing::topic(2));
    auto lookalike = tab("https://otherforum.example/t/rivers/7", testing::topic(2));
    revisit(sub);
    revisit(lookalike);
    bool written = false;
    // A full address is accepted and reduced to its site: scheme, path, capitals and the leading
    // www all go, leaving forum.example.
    model->dismiss("https://WWW.Forum.example/some/page", [&] { written = true; });
    ASSERT_TRUE(testing::runUntil([&] { return written; }));
    EXPECT_FALSE(model->pages.get().contains(sub->id())) << "a subdomain's notice goes";
    EXPECT_EQ(fact(sub), "");
    EXPECT_TRUE(model->pages.get().contains(lookalike->id()));
    // There is no wait here because the list in memory changes before the write. A repeat still
    // shows a notice, and its undo has to remove the site just as the first one would.
    model->dismiss("forum.example");
    EXPECT_EQ(model->dismissedSites.get(), std::vector<std::string>{"forum.example"}) << "not added twice";
    ASSERT_EQ(notices, (std::vector<std::string>{"Since you were here is off for forum.example",
                                                 "Since you were here is off for forum.example"}));
    // Taken before the undo, so that the scans made by the earlier reads are not mistaken for the
    // new one.
    int scans = pagesByTab[sub->id()]->scans;
    undo();
    EXPECT_TRUE(model->dismissedSites.get().empty());
    ASSERT_TRUE(testing::runUntil([&] { return pagesByTab[sub->id()]->scans > scans; })) << "read again at once";
    model->flush();
    make();
    EXPECT_TRUE(model->dismissedSites.get().empty()) << "the file equals memory after a restart";
}

// The part on its own, over page states the test writes.
struct OwnParts {
    SinceVisitParts::Pages pages;
    std::map<std::string, std::shared_ptr<testing::FakeMemoryPage>> pagesByTab;
    // Gives null for a tab that has no page here, which is how a test plays a page that is gone.
    // The captured this ties the function to this object, so OwnParts must not be copied.
    std::function<std::shared_ptr<MemoryPage>(BrowserTab&)> pageOf = [this](BrowserTab& tab) {
        auto found = pagesByTab.find(tab.id());
        return found == pagesByTab.end() ? nullptr : std::shared_ptr<MemoryPage>(found->second);
    };
    // This function and reduceMotion stay empty in these tests. Calling an empty std::function
    // throws, so stepping has to work without them.
    std::function<VeskRGBA(bool)> freshColour;
    std::function<bool()> reduceMotion;
    std::chrono::milliseconds tintDuration{20};
    // Declared last because it is built from the members above, which must be initialised by then.
    SinceVisitParts parts{{pages, pageOf, freshColour, reduceMotion, tintDuration}};

    // A tab whose page has `fresh` new parts, with a page state of its own.
    TabPointer tab(const std::string& url, int fresh) {
        auto made = std::make_shared<BrowserTab>(SavedTab{newUUID(), url, "Topic", false});
        pagesByTab[made->id()] = std::make_shared<testing::FakeMemoryPage>();
        pagesByTab[made->id()]->freshParts = fresh;
        SincePageState state;
        state.url = url;
        // Two ids on purpose, whatever number of fresh parts the page reports: partCount has to
        // come from what the page found, as the next test shows with 3.
        state.change.newUnits = {"3", "4"};
        pages.update([&](auto& all) { all[made->id()] = state; });
        return made;
    }
    void go(const TabPointer& t, Target target) {
        bool done = false;
        parts.go(t, target, [&] { done = true; });
        ASSERT_TRUE(testing::runUntil([&] { return done; }));
    }
    const SincePageState& state(const TabPointer& t) { return pages.get().at(t->id()); }
};

TEST(SinceVisitParts, StepsWriteWhereTheUserIsIntoThePagesTheyAreGiven) {
    OwnParts own;
    auto t = own.tab("https://forum.example/t/rivers/7", 3);
    // The first Next goes to part 0 and the second to part 1.
    own.go(t, Target::next);
    own.go(t, Target::next);
    EXPECT_EQ(own.state(t).cursor, 1);
    EXPECT_EQ(own.state(t).partCount, 3);
    EXPECT_TRUE(own.state(t).tinting);
    ASSERT_TRUE(testing::runUntil([&] { return !own.state(t).tinting; }));
    // Two steps each asked for a tint, but the paint is cleared once: the second step replaces the
    // first one's timer and does not add another.
    EXPECT_EQ(own.pagesByTab[t->id()]->clears, 1);
}

TEST(SinceVisitParts, ATabWithoutAStateOrAPageEndsTheStepAtOnce) {
    OwnParts own;
    auto stateless = std::make_shared<BrowserTab>(SavedTab{newUUID(), "https://a.example/", "A", false});
    auto pageless = own.tab("https://b.example/", 2);
    // The state stays while the page goes, so this tab fails at a later check than the stateless
    // one. In both cases the callback must still run, or the helper's wait would fail.
    own.pagesByTab.erase(pageless->id());
    auto before = own.pages.get();
    own.go(stateless, Target::next);
    own.go(pageless, Target::next);
    EXPECT_EQ(own.pages.get(), before);
}

TEST(SinceVisitParts, AStoppedTintStaysWhileAnotherGoes) {
    OwnParts own;
    auto kept = own.tab("https://a.example/", 2);
    auto other = own.tab("https://b.example/", 2);
    own.go(kept, Target::first);
    own.go(other, Target::first);
    // Stopping cancels the end of the tint and nothing else: the tinting flag and the paint stay
    // as they were.
    own.parts.stopTint(kept->id());
    // The kept tab's tint began first, so once the other one has ended its time would have been up
    // too. That makes the two checks below meaningful without a fixed wait.
    ASSERT_TRUE(testing::runUntil([&] { return !own.state(other).tinting; }));
    EXPECT_TRUE(own.state(kept).tinting);
    EXPECT_EQ(own.pagesByTab[kept->id()]->clears, 0);
}

}  // namespace
}  // namespace vesk

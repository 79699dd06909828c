/*
 * Queues restored tabs in BackgroundLoads and reads how far each one got as a string with one
 * letter per tab. Adding a tab starts its load within the call while there is room, and a load
 * makes room again when its loading flag goes from true to false or the time limit passes. A hold
 * for the shown tab delays the queue, so the shown tab's load has to be started first, then the
 * hold set, then the others added. Later starts run on turns of the main loop, which the tests
 * drive by waiting or spinning.
 */
#include "core/browser/background_loads.h"
#include "core/base/next_turn.h"
#include "core/browser/window_fixture.h"
#include "support/testing.h"

#include <algorithm>
#include <set>
#include <thread>

namespace vesk {
namespace {

using testing::Window;

// Each name is followed by a space, the last one too, so a caller can append a further entry
// directly.
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) out += name + " ";
    return out;
}

// Restored tabs (six by default), each given a new address to load in the background.
struct Burst {
    Window window;
    std::vector<TabPointer> tabs;
    explicit Burst(const std::vector<std::string>& names = {"a", "b", "c", "d", "e", "f"})
        : window(joined(names) + "-", {}, "-") {
        for (const auto& name : names) {
            auto tab = window.tab(name);
            // The new address differs from the restored one, so a recorded load shows that the
            // waiting address was used.
            tab->loadLater("https://next-" + name + ".example/", VisitTransition::link);
            tabs.push_back(tab);
        }
    }
    // "L" a tab whose page was asked to load, "p" one whose page is made and waits, "." one with none.
    std::string started() {
        std::string out;
        for (const auto& tab : tabs) {
            auto page = window.pages.find(tab->id());
            // The page keeps a list of the addresses it was asked for, so a tab still reads L
            // after its load has finished. The letters show what has started, not what is running.
            out += page == window.pages.end() ? '.' : page->second->loads.empty() ? 'p' : 'L';
        }
        return out;
    }
};

TEST(BackgroundLoads, TheNextLoadStartsWhenOneFinishesOrRunsPastTheTimeLimit) {
    Burst burst;
    // A limit of a minute cannot pass during the test, so only a finished load can make room among
    // the four.
    BackgroundLoads loads(std::chrono::milliseconds(60'000), 4);
    for (const auto& tab : burst.tabs) loads.add(tab);
    // No turn of the main loop has run yet: the first four started inside the calls to add.
    EXPECT_EQ(burst.started(), "LLLL..");
    EXPECT_EQ(loads.waiting(), 2u);

    burst.tabs[2]->loading.set(false);
    testing::spin(20);
    EXPECT_EQ(burst.started(), "LLLL..") << "a page that never began loading has not finished";
    // Only this change from true to false counts as finished. It frees one place, which goes to
    // the next in line, e.
    burst.tabs[2]->loading.set(true);
    burst.tabs[2]->loading.set(false);
    ASSERT_TRUE(testing::runUntil([&] { return burst.started() == "LLLLL."; })) << burst.started();
    EXPECT_EQ(burst.window.pages[burst.tabs[4]->id()]->loads, std::vector<std::string>{"https://next-e.example/"});

    // No load finishes here. The first four overrun their 30 ms, and that alone lets the last two
    // start.
    BackgroundLoads quick(std::chrono::milliseconds(30), 4);
    Burst slow;
    for (const auto& tab : slow.tabs) quick.add(tab);
    ASSERT_TRUE(testing::runUntil([&] { return slow.started() == "LLLLLL"; }))
        << "loads that run too long make room: " << slow.started();
}

TEST(BackgroundLoads, TabsStartedOrClosedMeanwhileLeaveTheQueue) {
    Burst burst;
    BackgroundLoads loads(std::chrono::milliseconds(60'000), 4);
    for (const auto& tab : burst.tabs) loads.add(tab);
    // Showing a waiting tab starts its load outside the queue, which must then neither count it as
    // waiting nor load it again.
    burst.tabs[4]->materialize(true);  // shown by the user
    EXPECT_FALSE(burst.tabs[4]->isWaitingToLoad());
    burst.window.model->close(burst.tabs[5], true);
    std::weak_ptr<BrowserTab> closed = burst.tabs[5];
    // The test drops its own pointer as well, so nothing here keeps the closed tab alive for the
    // queue.
    burst.tabs.pop_back();

    burst.tabs[0]->loading.set(true);
    burst.tabs[0]->loading.set(false);
    // One of four loads finishes and both queued tabs have dropped out, so no other takes its
    // place and the count falls to three.
    ASSERT_TRUE(testing::runUntil([&] { return loads.running() == 3; }));
    EXPECT_EQ(loads.waiting(), 0u);
    EXPECT_EQ(burst.window.pages[burst.tabs[4]->id()]->loads.size(), 1u) << "the shown tab loaded once";
}

TEST(BackgroundLoads, NoneStartWhileTheShownPageHasNotAnswered) {
    struct Case {
        const char* what;
        // Each case is one way for the shown page to answer, and either must end the hold.
        std::function<void(BrowserTab&)> answer;
    } cases[] = {
        {"commits", [](BrowserTab& tab) { tab.requestedURL.set(std::nullopt); }},
        {"stops loading", [](BrowserTab& tab) {
             tab.loading.set(true);
             tab.loading.set(false);
         }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        Burst burst;
        auto shown = burst.tabs[0];
        BackgroundLoads loads(std::chrono::milliseconds(60'000), 4);
        // The request has to be out before the hold is set, because a tab with no request under
        // way is not waited for.
        shown->startWaitingLoad();
        loads.holdFor(shown);
        for (std::size_t k = 1; k < burst.tabs.size(); ++k) loads.add(burst.tabs[k]);
        ASSERT_TRUE(testing::runUntil([&] { return burst.started() == "Lppppp"; }))
            << "the waiting pages are made, not loaded: " << burst.started();
        // A quit or a sleep now keeps the address to load, not the made page's empty history.
        for (std::size_t k : {1, 2}) burst.window.pages[burst.tabs[k]->id()]->history = "blank";
        // One of the two tabs goes to sleep and the other stays awake, so the loop below checks
        // what is saved in both states.
        burst.tabs[2]->hibernate();
        for (std::size_t k : {1, 2}) {
            EXPECT_EQ(burst.tabs[k]->saved().sessionState, std::nullopt) << k;
            EXPECT_EQ(burst.tabs[k]->saved().url, "https://next-" + burst.tabs[k]->title.get() + ".example/") << k;
        }
        // Loading has begun but the requested address is still set, so nothing has been committed
        // and the hold goes on.
        shown->loading.set(true);
        testing::spin(20);
        EXPECT_EQ(burst.started(), "Lppppp") << "a page on its way has not answered";
        each.answer(*shown);
        // The shown page's own load takes none of the four places, so b to e start. The last tab
        // keeps its made page and waits.
        ASSERT_TRUE(testing::runUntil([&] { return burst.started() == "LLLLLp"; })) << burst.started();
    }

    // A page its maker does not make ahead is tried once and made when its load starts.
    Burst declined;
    int asked = 0;
    auto tab = declined.tabs[2];
    // The maker now refuses while the tab waits to load and otherwise passes the call to the
    // original, kept in the capture. The counter tells a single attempt from repeated ones.
    tab->makePageView = [&asked, made = tab->makePageView](BrowserTab& page) -> std::shared_ptr<PageView> {
        ++asked;
        return page.isWaitingToLoad() ? nullptr : made(page);
    };
    BackgroundLoads held(std::chrono::milliseconds(60'000), 4);
    declined.tabs[0]->startWaitingLoad();
    held.holdFor(declined.tabs[0]);
    for (std::size_t k = 1; k < declined.tabs.size(); ++k) held.add(declined.tabs[k]);
    // The refusal leaves a gap at c, but the pages after it are still made.
    ASSERT_TRUE(testing::runUntil([&] { return declined.started() == "Lp.ppp"; })) << declined.started();
    testing::spin(20);
    EXPECT_EQ(asked, 1);
    declined.tabs[0]->requestedURL.set(std::nullopt);
    ASSERT_TRUE(testing::runUntil([&] { return declined.started() == "LLLLLp"; })) << declined.started();
    // The second call comes from the start of the load. It succeeds because the tab no longer
    // counts as waiting by the time the maker is asked.
    EXPECT_EQ(asked, 2);

    Burst slow;
    // The time limit bounds the hold as well as the loads: b starts although the shown page stays
    // silent.
    BackgroundLoads quick(std::chrono::milliseconds(30), 4);
    slow.tabs[0]->startWaitingLoad();
    quick.holdFor(slow.tabs[0]);
    quick.add(slow.tabs[1]);
    ASSERT_TRUE(testing::runUntil([&] { return slow.started() == "LL...."; })) << "a page that never answers holds only so long";

    Burst idle;
    BackgroundLoads loads(std::chrono::milliseconds(60'000));
    loads.holdFor(idle.tabs[0]);  // no request out
    EXPECT_FALSE(loads.isHeld());
}

TEST(BackgroundLoads, APageMadeAheadKeepsNothingOnceItsLoadStarts) {
    struct Case {
        const char* how;
        // Both ways of starting a load have to treat a page made ahead alike.
        std::function<void(BrowserTab&)> start;
    } cases[] = {
        {"shown", [](BrowserTab& tab) { tab.materialize(true); }},
        {"started in the background", [](BrowserTab& tab) { tab.startWaitingLoad(); }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.how);
        Burst burst({"a"});
        auto tab = burst.tabs[0];
        // A kept list from an earlier sleep is set by hand, to compete with the waiting address.
        tab->hibernatedState = "kept back and forward list";
        // This makes the page without asking it to load, which is the state a hold leaves a
        // waiting tab in.
        tab->prepareWaitingLoad();
        ASSERT_EQ(burst.started(), "p");
        each.start(*tab);
        EXPECT_EQ(burst.started(), "L");
        EXPECT_TRUE(burst.window.pages[tab->id()]->restored.empty()) << "the waiting address loads, not the kept list";
        // The kept list must be dropped too, or it could be brought back later over the address
        // now loading.
        EXPECT_FALSE(tab->hibernatedState);
    }
}

TEST(BackgroundLoads, AFewRunWhileTheShownPageLoadsAndTheRestOnceItHasLoaded) {
    Burst burst;
    auto shown = burst.tabs[0];
    // The limit of eight is above the number of tabs, so the bound of four seen below can only
    // come from the shown page still loading.
    BackgroundLoads loads(std::chrono::milliseconds(60'000), 8);
    shown->startWaitingLoad();
    loads.holdFor(shown);
    for (std::size_t k = 1; k < burst.tabs.size(); ++k) loads.add(burst.tabs[k]);
    shown->loading.set(true);
    shown->requestedURL.set(std::nullopt);  // committed, still loading
    ASSERT_TRUE(testing::runUntil([&] { return burst.started() == "LLLLL."; })) << burst.started();
    testing::spin(20);
    EXPECT_EQ(loads.running(), BackgroundLoads::kRunningWhileShownLoads);
    // Once the shown page has loaded, the lower bound goes and the fifth tab starts beside the
    // four still running.
    shown->loading.set(false);
    ASSERT_TRUE(testing::runUntil([&] { return burst.started() == "LLLLLL"; })) << burst.started();
    EXPECT_EQ(loads.running(), 5u) << "none of the first four had to finish first";

    // By default nothing bounds them once the shown page has loaded, however many cores there are.
    std::vector<std::string> names;
    // The count grows with the machine, so a bound tied to the cores would show: 8 cores give 24
    // tabs. Where the number of cores is unknown it reads as 0, and the 8 tabs left are still more
    // than the few allowed at first.
    for (unsigned k = 0; k < 2 * std::thread::hardware_concurrency() + 8; ++k) names.push_back("t" + std::to_string(k));
    Burst many(names);
    BackgroundLoads every;
    many.tabs[0]->startWaitingLoad();
    every.holdFor(many.tabs[0]);
    for (std::size_t k = 1; k < many.tabs.size(); ++k) every.add(many.tabs[k]);
    many.tabs[0]->loading.set(true);
    // The hold ends before the main loop gets a turn, so no page is made ahead and the tabs still
    // waiting read as dots, not p.
    many.tabs[0]->requestedURL.set(std::nullopt);
    // The shown tab comes first, then the few allowed beside it, and the rest have no page yet.
    const std::string fewStarted = std::string(1 + BackgroundLoads::kRunningWhileShownLoads, 'L') +
                                   std::string(many.tabs.size() - 1 - BackgroundLoads::kRunningWhileShownLoads, '.');
    ASSERT_TRUE(testing::runUntil([&] { return many.started() == fewStarted; })) << many.started();
    many.tabs[0]->loading.set(false);
    ASSERT_TRUE(testing::runUntil([&] { return many.started() == std::string(many.tabs.size(), 'L'); }))
        << many.started();
    EXPECT_EQ(every.running(), many.tabs.size() - 1);
}

// While the hold lasts, the first waiting tabs' pages are made on the coming turns, ahead of the
// idle work and frames, so the processes their loads need start beside the shown page's.
TEST(BackgroundLoads, AHoldMakesTheFirstWaitingPagesAheadOfIdleWork) {
    Burst burst;
    auto shown = burst.tabs[0];
    // The third argument is how many pages are made ahead of idle work, here three of the five
    // waiting.
    BackgroundLoads loads(std::chrono::milliseconds(60'000), 4, 3);
    shown->startWaitingLoad();
    loads.holdFor(shown);
    for (std::size_t k = 1; k < burst.tabs.size(); ++k) loads.add(burst.tabs[k]);
    std::string atIdle;
    // The snapshot is taken by idle work queued before the loop runs. Finding exactly three pages
    // made shows that those came first and that the other two were left for later.
    main_loop::idle([&] { atIdle = burst.started(); }, main_loop::Idle::beforeFrames);
    ASSERT_TRUE(testing::runUntil([&] { return burst.started() == "Lppppp"; })) << burst.started();
    EXPECT_EQ(atIdle, "Lppp..");
    shown->requestedURL.set(std::nullopt);
    ASSERT_TRUE(testing::runUntil([&] { return burst.started() == "LLLLLp"; })) << burst.started();
}

// Starts that take long together go on over several turns of the main loop, so a frame is drawn
// between them: the page that has just loaded shows while the rest start, and every one still starts.
TEST(BackgroundLoads, LongStartsLeaveTheMainLoopTurnsBetweenThem) {
    std::vector<std::string> names;
    for (int k = 0; k < 12; ++k) names.push_back("t" + std::to_string(k));
    Burst burst(names);
    // Each page is made when its load starts, which then takes a few milliseconds.
    for (const auto& tab : burst.tabs) {
        tab->makePageView = [made = tab->makePageView](BrowserTab& page) -> std::shared_ptr<PageView> {
            if (page.isWaitingToLoad()) return nullptr;
            // The sleep makes each start slow enough to notice: eleven waiting tabs take at least
            // 33 ms together, too long for one turn.
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            return made(page);
        };
    }
    // With the default limits no count holds the tabs back, so any pause between starts comes from
    // the time they take.
    BackgroundLoads loads;
    auto shown = burst.tabs[0];
    shown->startWaitingLoad();
    loads.holdFor(shown);
    for (std::size_t k = 1; k < burst.tabs.size(); ++k) loads.add(burst.tabs[k]);
    // Going through true and false ends the hold and the lower bound together, so all the other
    // tabs may start from here on.
    shown->loading.set(true);
    shown->loading.set(false);
    const std::string all(burst.tabs.size(), 'L');
    std::set<std::string> seen;
    ASSERT_TRUE(testing::runUntil([&] {
        // The condition is checked between turns, so each distinct state seen here is one in which
        // the main loop was free.
        seen.insert(burst.started());
        return burst.started() == all;
    })) << burst.started();
    auto partly = std::count_if(seen.begin(), seen.end(), [](const std::string& state) {
        // The first letter is skipped because the shown tab has started anyway. Of the other
        // eleven, some but not all must have started for a state to count as partly done.
        auto started = std::count(state.begin() + 1, state.end(), 'L');
        return started > 0 && started < static_cast<long>(state.size()) - 1;
    });
    EXPECT_GT(partly, 0) << "every start ran in one turn";
}

}  // namespace
}  // namespace vesk

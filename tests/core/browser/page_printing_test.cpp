// Printing a tab's page: requests from the page and from the menu share one dialog per tab.

#include "window_fixture.h"

namespace vesk::testing {
namespace {

using namespace std::chrono_literals;

TEST(PagePrinting, ThePageLimitAllowsThreeAMinuteAndNoneJustAfterAPrint) {
    // A fixed time, handed to the limit as its clock, makes the edges at 1, 2 and 60 seconds
    // exact.
    Date now = dateFromUnixSeconds(1'800'000'000);
    struct Case {
        std::vector<Date> recent;
        std::optional<Date> lastEnded;
        bool allowed;
    };
    // Both edges are on the allowing side. A print that ended 1 s ago refuses and one that ended 2
    // s ago does not. Requests 50, 30 and 10 s old are three within the minute and refuse a
    // fourth; when the oldest is 60 s old it no longer counts, which leaves two.
    const Case cases[] = {
        {{}, std::nullopt, true},
        {{}, now - 1s, false},
        {{}, now - 2s, true},
        {{now - 50s, now - 30s, now - 10s}, std::nullopt, false},
        {{now - 70s, now - 30s, now - 10s}, std::nullopt, true},
        {{now - 60s, now - 30s, now - 10s}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PagePrintLimit::allows(c.recent, c.lastEnded, now), c.allowed)
            << c.recent.size() << " recent, ended " << (c.lastEnded ? (now - *c.lastEnded).count() : -1) << " s ago";
    }
}

TEST(PagePrinting, OnlyTheShownPageOfTheBrowseSurfacePrintsWhenItAsks) {
    struct Case {
        const char* name;
        // Runs after the pages are made, and changes one condition of a window that would
        // otherwise print for tab "a".
        std::function<void(Window&, FakeWindow&)> setUp;
        const char* asking;
        bool prints;
    };
    const Case cases[] = {
        {"the selected page", [](Window&, FakeWindow&) {}, "a", true},
        {"a background tab", [](Window&, FakeWindow&) {}, "b", false},
        {"the projects surface", [](Window& w, FakeWindow&) { w.model->setSurface(BrowserSurface::projects); }, "a", false},
        {"the history surface", [](Window& w, FakeWindow&) { w.model->setSurface(BrowserSurface::history); }, "a", false},
        {"a failure page",
         [](Window& w, FakeWindow&) { w.tab("a")->pageFailure.set(PageFailure{"https://a.example/", "Gone.", -1003}); },
         "a", false},
        {"a sheet on the window", [](Window&, FakeWindow& platform) { platform.sheet = true; }, "a", false},
        {"a sleeping tab", [](Window& w, FakeWindow&) { w.tab("a")->webView.reset(); }, "a", false},
    };
    for (const auto& c : cases) {
        Window window("a b", {}, "a");
        auto platform = std::make_shared<FakeWindow>();
        window.model->window = platform;
        window.page("a");
        window.page("b");
        c.setUp(window, *platform);
        auto asking = window.tab(c.asking);
        // Checked after setUp, so the sleeping tab must still have its handler: the refusal has to
        // come from the model, not from a missing callback.
        ASSERT_TRUE(asking->printRequested) << c.name;
        asking->printRequested();
        // Looked up in the window's own list of pages, since the sleeping tab has let go of its
        // web view.
        EXPECT_EQ(window.pages[asking->id()]->printDialogs, c.prints ? 1 : 0) << c.name;
        EXPECT_EQ(asking->isPrinting, c.prints) << c.name;
        EXPECT_EQ(asking->pagePrintRequests.size(), c.prints ? 1u : 0u) << c.name << ": refused requests are not counted";
    }
}

TEST(PagePrinting, RequestsWhileADialogIsOpenGiveNoSecondDialog) {
    Window window("a b", {}, "a");
    auto page = window.page("a");
    auto tab = window.tab("a");
    // The dialog stays open until endPrint is called, so the next two requests meet a print that
    // is still running.
    tab->printRequested();
    window.model->runPrint(tab);  // the menu's Print while the page's print runs
    tab->printRequested();
    EXPECT_EQ(page->printDialogs, 1);
    ASSERT_TRUE(page->endPrint);

    // Taken before the print ends, as a lower bound for the recorded end time.
    Date before = now();
    page->endPrint();
    EXPECT_FALSE(tab->isPrinting);
    ASSERT_TRUE(tab->lastPrintEnded);
    EXPECT_GE(*tab->lastPrintEnded, before);
    tab->printRequested();
    EXPECT_EQ(page->printDialogs, 1) << "a page waits 2 s after a print ends";
    window.model->runPrint(tab);
    EXPECT_EQ(page->printDialogs, 2) << "the menu has no limit";
    page->endPrint();

    // From here the time is passed in, so a minute goes by without waiting. Three seconds after
    // the last end is past the 2 s pause.
    Date later = *tab->lastPrintEnded + 3s;
    window.model->pagePrintRequested(tab, later);
    page->endPrint();
    // Clears the pause after a print, so that the number of requests in the minute is all that can
    // refuse the next one.
    tab->lastPrintEnded.reset();
    window.model->pagePrintRequested(tab, later + 1s);
    page->endPrint();
    tab->lastPrintEnded.reset();
    // Already counted are the page's first request, later and later + 1 s; the menu's prints are
    // not among them. That makes three, so this one is refused.
    window.model->pagePrintRequested(tab, later + 2s);
    EXPECT_EQ(page->printDialogs, 4) << "a fourth page print within a minute is refused";
    // At later + 60.5 s the request at later is 60.5 s old and drops out, while the one at later +
    // 1 s is 59.5 s old and stays. With the new one that leaves two.
    window.model->pagePrintRequested(tab, later + 60s + 500ms);
    EXPECT_EQ(page->printDialogs, 5);
    EXPECT_EQ(tab->pagePrintRequests.size(), 2u) << "only the last minute's requests are kept";
}

TEST(PagePrinting, APageThatClosesWhilePrintingClosesWhenThePrintEnds) {
    Window window("a b", {}, "a");
    auto page = window.page("a");
    auto tab = window.tab("a");
    tab->printRequested();
    tab->pageRequestedClose();
    // Time for the tab to close, if the request were not held back by the open print.
    spin(50);
    EXPECT_EQ(window.model->tabs.get().size(), 2u);
    page->endPrint();
    EXPECT_TRUE(runUntil([&] { return window.model->tabs.get().size() == 1u; }));
    EXPECT_EQ(window.selectedName(), "b");
}

}  // namespace
}  // namespace vesk::testing

// Foreground time, agent tabs, tabs between windows, bookmarks and chrome.

#include "window_fixture.h"

namespace vesk::testing {
namespace {

// A window whose session saves into a temporary folder and counts its writes.
struct SavingWindow {
    TempFolder folder;
    std::shared_ptr<BrowserSession> session = BrowserSession::load(SessionFile{folder / "session.json"});
    int writes = 0;
    std::unique_ptr<Window> window;

    explicit SavingWindow(const std::string& tabs, BrowsingMode mode = BrowsingMode::normal) {
        window = std::make_unique<Window>(tabs, std::vector<GroupMembers>{}, "", mode, session);
        session->windows = [this] {
            ++writes;
            return std::vector<SavedWindow>{};
        };
    }
    int writesAfterQuiet() {
        spin(260);
        return writes;
    }
};

struct Clock {
    double seconds = 100;
    Date operator()() const { return dateFromSecondsSince2001(seconds); }
};

TEST(ForegroundTime, StretchesEndOnEveryChangeOfWhatIsInView) {
    Window window("a b -", {}, "a");
    auto clock = std::make_shared<Clock>();
    std::vector<std::tuple<std::string, std::string, double>> reports;
    window.model->foregroundClock = [clock] { return (*clock)(); };
    window.model->onForeground = [&](const std::string& id, const std::string& url, double seconds) { reports.emplace_back(id, url, seconds); };
    window.model->select(window.tab("b"));  // the stretch of a began before the clock was replaced
    reports.clear();
    clock->seconds = 130;
    window.tab("b")->url.set("https://b.example/next");
    window.tab("b")->reportChange();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::make_tuple(window.id("b"), std::string("https://b.example/"), 30.0));

    clock->seconds = 130 + 7200;
    AppActivity::shared().resignedActive.emit();
    EXPECT_EQ(std::get<2>(reports.back()), 1800) << "two hours count as thirty minutes";
    AppActivity::shared().resignedActive.emit();
    EXPECT_EQ(reports.size(), 2u);
    clock->seconds += 10;
    AppActivity::shared().becameActive.emit();
    clock->seconds += 5;
    window.model->toggleSurface(BrowserSurface::projects);
    EXPECT_EQ(std::get<2>(reports.back()), 5);
    window.model->toggleSurface(BrowserSurface::projects);
    clock->seconds += 2;
    window.model->select(window.model->tabs.get()[2]);  // a blank tab ends it and starts none
    EXPECT_EQ(std::get<2>(reports.back()), 2);
    clock->seconds += 50;
    window.model->select(window.tab("a"));
    EXPECT_EQ(reports.size(), 4u);
}

TEST(ForegroundTime, PrivateWindowsNeverCount) {
    Window window("a", {}, "a", BrowsingMode::private_);
    int reports = 0;
    window.model->onForeground = [&](const std::string&, const std::string&, double) { ++reports; };
    window.model->newTab(std::string("example.com"));
    window.model->closeWindow();
    EXPECT_EQ(reports, 0);
}

TEST(AgentTabs, FollowTheBackgroundBrowser) {
    Window window("a b", {}, "b");
    auto browser = std::make_shared<AgentTabFeed>();
    const std::string one = newUUID(), two = newUUID();
    browser->tabs.set({{one, "task", "https://one.example/", "one", nullptr}, {two, "task", "https://two.example/", "two", nullptr}});
    window.model->attachBackgroundBrowser(browser, [](const std::string&) { return true; });
    EXPECT_EQ(window.layout(), " | one two a b");
    EXPECT_EQ(window.selectedName(), "b");

    window.model->select(window.tab("two"));
    window.model->move(one, TabDestination::group(window.groupID("none"), 0));
    window.model->createGroup(std::string("G"), std::nullopt, {one});
    browser->close(two);
    EXPECT_EQ(window.selectedName(), "b") << "the user's own last selection";
    auto revision = window.model->layoutRevision.get();
    browser->tabs.set(browser->tabs.get());
    browser->tabs.update([](auto&) {});
    EXPECT_EQ(window.model->layoutRevision.get(), revision) << "the same list changes nothing";

    window.model->attachBackgroundBrowser(browser, [&](const std::string& id) { return id != one; });
    EXPECT_EQ(window.layout(), " | a b") << "the group of the agent tab is gone with it";
    window.model->attachBackgroundBrowser(browser, [](const std::string&) { return true; });
    window.model->detachBackgroundBrowser();
    EXPECT_EQ(window.layout(), " | a b");

    Window only("-", {}, "");
    only.model->attachBackgroundBrowser(browser, [](const std::string&) { return true; });
    only.model->close(only.model->tabs.get().back());
    ASSERT_EQ(only.model->tabs.get().size(), 1u);
    browser->close(one);
    ASSERT_EQ(only.model->tabs.get().size(), 1u);
    EXPECT_TRUE(only.model->tabs.get()[0]->isEmptyStartTab());
}

TEST(AgentTabs, MirrorTheirAgentsTitleAddressFailureAndEnd) {
    Window window("a", {}, "a");
    auto browser = std::make_shared<AgentTabFeed>();
    const std::string id = newUUID();
    BackgroundAgentTab agent{id, "task", "https://one.example/", "one", nullptr, "Could not connect.", false, false};
    browser->tabs.set({agent});
    window.model->attachBackgroundBrowser(browser, [](const std::string&) { return true; });
    auto tab = window.model->tab(id);
    ASSERT_TRUE(tab);
    ASSERT_TRUE(tab->pageFailure.get()) << "a failure the agent tab already has shows at once";
    EXPECT_EQ(tab->pageFailure.get()->url, "https://one.example/");
    EXPECT_EQ(tab->pageFailure.get()->message, "Could not connect.");

    agent.failure.reset();
    agent.loading = true;
    agent.url = "https://two.example/start";
    browser->tabs.set({agent});
    EXPECT_FALSE(tab->pageFailure.get());
    EXPECT_TRUE(tab->loading.get());
    EXPECT_EQ(tab->url.get(), "https://two.example/start");
    EXPECT_FALSE(tab->favicon.get());

    window.icons = {{"two.example", std::make_shared<const SiteIcon>(SiteIcon{"two"})}};  // stored while it loaded
    agent.loading = false;
    agent.title = "Two";
    browser->tabs.set({agent});
    EXPECT_EQ(tab->title.get(), "Two");
    EXPECT_FALSE(tab->loading.get());
    ASSERT_TRUE(tab->favicon.get()) << "a finished page shows its host's stored icon";
    EXPECT_EQ(tab->favicon.get()->png, "two");
    EXPECT_FALSE(tab->agentTaskEnded.get());

    agent.ended = true;
    agent.failure = "The background web process stopped.";
    browser->tabs.set({agent});
    EXPECT_TRUE(tab->agentTaskEnded.get());
    ASSERT_TRUE(tab->pageFailure.get());
    EXPECT_EQ(tab->pageFailure.get()->url, "https://two.example/start");
    EXPECT_EQ(window.model->tab(id), tab) << "the same tab follows along";
}

TEST(TabsBetweenWindows, DetachAdoptAndTakeOver) {
    Window source("a b c", {}, "b");
    auto child = source.model->openLink("https://child.example/", source.tab("b"), false);
    auto moved = source.model->detach(source.tab("b"));
    ASSERT_TRUE(moved);
    EXPECT_EQ(source.selectedName(), "child.example") << "the next visible tab, as closing would choose";
    EXPECT_EQ(child->openerID, std::nullopt);
    EXPECT_EQ(source.model->closedTabCount(), 0);

    Window target("-", {}, "");
    target.model->adopt(moved);
    EXPECT_EQ(target.layout(), " | b");
    EXPECT_EQ(target.selectedName(), "b");

    Window pinnedTarget("P1* P2* x", {}, "x");
    auto pinned = std::make_shared<BrowserTab>(SavedTab{newUUID(), "https://p3.example/", "P3", true});
    pinnedTarget.model->adopt(pinned);
    EXPECT_EQ(pinnedTarget.layout(), "P1 P2 P3 | x");

    auto browser = std::make_shared<AgentTabFeed>();
    const std::string agentID = newUUID();
    browser->tabs.set({{agentID, "task", "https://agent.example/page", "agent", nullptr}});
    Window window("a b", {}, "a");
    window.model->attachBackgroundBrowser(browser, [](const std::string&) { return true; });
    auto agent = window.tab("agent");
    EXPECT_EQ(window.model->detach(agent), nullptr);
    window.model->select(agent);
    auto own = window.model->takeOver(agent);
    ASSERT_TRUE(own);
    EXPECT_EQ(window.layout(), " | agent a b");
    EXPECT_EQ(window.model->selected.get(), own->id());
    EXPECT_EQ(window.pages[own->id()]->loads, std::vector<std::string>{"https://agent.example/page"});
    EXPECT_EQ(own->pendingTransition, VisitTransition::link);
    EXPECT_EQ(window.model->takeOver(own), nullptr);
}

TEST(TabsBetweenWindows, HibernateAndCloseWindow) {
    Window window("a b", {}, "a");
    auto pageA = window.page("a");
    auto pageB = window.page("b");
    window.model->hibernate(window.id("a"));
    EXPECT_TRUE(window.tab("a")->webView) << "the selected tab never sleeps";
    auto sleeper = window.tab("b");
    std::vector<bool> seen;
    auto watch = sleeper->isDiscarded.observe([&] { seen.push_back(sleeper->isDiscarded.get()); });
    window.model->hibernate(window.id("b"));
    EXPECT_FALSE(sleeper->webView);
    EXPECT_EQ(window.prompts->cancelled, std::vector<std::string>{window.id("b")});
    sleeper->materialize(true);
    EXPECT_TRUE(sleeper->webView);
    EXPECT_EQ(seen, (std::vector<bool>{true, false})) << "views follow the tab going to sleep and waking";
    watch.disconnect();
    window.model->closeWindow();
    EXPECT_EQ(window.prompts->cancelledAll, 1);
    EXPECT_GE(pageA->signInsEnded, 1);
    EXPECT_FALSE(window.tab("a")->webView);
    EXPECT_FALSE(window.model->isFrontWindow);
}

TEST(BookmarkCommands, OpenBookmarkPagesAndRemove) {
    Window window("P* a", {}, "a");
    window.model->openBookmark("https://bg.example/", LinkDisposition::backgroundTab);
    EXPECT_EQ(window.selectedName(), "a");
    EXPECT_EQ(window.model->looseTabs().front()->requestedURL.get(), "https://bg.example/");
    EXPECT_EQ(window.model->looseTabs().size(), 2u);

    window.model->toggleSurface(BrowserSurface::projects);
    window.model->openBookmark("https://current.example/", LinkDisposition::currentTab);
    EXPECT_EQ(window.model->surface.get(), BrowserSurface::browse);
    EXPECT_EQ(window.model->active()->requestedURL.get(), "https://current.example/");
    EXPECT_EQ(window.model->looseTabs().size(), 3u) << "a new tab, not the page on show";

    auto a = window.tab("a");
    for (const char* url : {"", "file:///home/me/a.html", "data:text/plain,x"}) {
        a->url.set(url);
        window.model->select(a);
        window.model->bookmarkPage();
        EXPECT_TRUE(window.model->bookmarks.get().empty()) << url;
    }
    a->url.set("https://a.example/page");
    window.model->bookmarkPage();
    ASSERT_EQ(window.model->bookmarks.get().size(), 1u);
    EXPECT_TRUE(window.model->bookmarkEditor.isNew);
    window.model->bookmarkPage();
    EXPECT_EQ(window.model->bookmarks.get().size(), 1u);
    EXPECT_FALSE(window.model->bookmarkEditor.isNew);
    a->url.set("https://a.example/page/");
    window.model->bookmarkPage();
    EXPECT_EQ(window.model->bookmarks.get().size(), 2u) << "a trailing slash is another address";

    auto open = *window.model->bookmarkEditor.bookmarkID.get();
    window.model->removeBookmark(window.model->bookmarks.get().front().id);
    EXPECT_EQ(window.model->bookmarkEditor.bookmarkID.get(), open);
    window.model->removeBookmark(open);
    EXPECT_EQ(window.model->bookmarkEditor.bookmarkID.get(), std::nullopt);
    EXPECT_TRUE(window.model->bookmarks.get().empty());
}

TEST(WindowChrome, CompactWindowFloatsAndComesBackAtItsFrame) {
    Window window("a", {}, "a");
    auto platform = std::make_shared<FakeWindow>();
    window.model->window = platform;
    window.model->toggleCompactWindow();
    EXPECT_EQ(platform->current, (SavedFrame{330, 287, 780, 580}));
    EXPECT_TRUE(platform->floating);
    EXPECT_EQ(window.model->windowSnapshot().frame, (SavedFrame{100, 120, 1200, 800})) << "saved at its regular frame";
    window.model->toggleCompactWindow();
    EXPECT_EQ(platform->current, (SavedFrame{100, 120, 1200, 800}));
    EXPECT_FALSE(platform->floating);
    platform->area = SavedFrame{0, 0, 700, 875};
    window.model->toggleCompactWindow();
    EXPECT_EQ(platform->current.width, 668);
}

TEST(WindowChrome, CompactModeLeavesMaximizedAndFullScreenFirstAndGivesThemBack) {
    for (auto [maximized, fullScreen] : {std::pair{true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(::testing::Message() << "maximized " << maximized << ", full screen " << fullScreen);
        Window window("a", {}, "a");
        auto platform = std::make_shared<FakeWindow>();
        platform->maximized = maximized;
        platform->fullScreen = fullScreen;
        window.model->window = platform;
        window.model->toggleCompactWindow();
        EXPECT_FALSE(platform->maximized);
        EXPECT_FALSE(platform->fullScreen);
        EXPECT_EQ(platform->current, (SavedFrame{330, 287, 780, 580}));
        window.model->toggleCompactWindow();
        EXPECT_EQ(platform->maximized, maximized);
        EXPECT_EQ(platform->fullScreen, fullScreen);
        EXPECT_EQ(platform->current, (SavedFrame{100, 120, 1200, 800}));
    }
}

TEST(WindowChrome, TitlesCoalesceAndSurfacesToggle) {
    Window window("a", {}, "a");
    auto platform = std::make_shared<FakeWindow>();
    window.model->window = platform;
    for (const char* title : {"one", "two", "three"}) window.model->setWindowTitle(title);
    ASSERT_TRUE(runUntil([&] { return platform->titleChanges > 0; }));
    spin(200);
    EXPECT_EQ(platform->titleChanges, 1);
    EXPECT_EQ(platform->currentTitle, "three");
    window.model->setWindowTitle("three");
    spin(200);
    EXPECT_EQ(platform->titleChanges, 1);
    // A title shown at once drops the one still settling.
    window.model->setWindowTitle("four");
    window.model->showWindowTitle("five");
    EXPECT_EQ(platform->currentTitle, "five");
    spin(200);
    EXPECT_EQ(platform->currentTitle, "five");
    EXPECT_EQ(platform->titleChanges, 2);

    window.model->toggleSurface(BrowserSurface::projects);
    EXPECT_EQ(window.model->surface.get(), BrowserSurface::projects);
    EXPECT_FALSE(window.tab("a")->selection.isSelected.get());
    EXPECT_TRUE(window.tab("a")->hiddenSince);
    window.model->toggleSurface(BrowserSurface::history);
    EXPECT_EQ(window.model->surface.get(), BrowserSurface::history);
    EXPECT_EQ(window.model->zoomTarget(), nullptr);
    window.model->openLocation();
    EXPECT_EQ(window.model->surface.get(), BrowserSurface::browse);
    EXPECT_TRUE(window.model->addressFocusPending);
    EXPECT_TRUE(window.tab("a")->selection.isSelected.get());
    EXPECT_FALSE(window.tab("a")->hiddenSince);

    Window privateWindow("a", {}, "a", BrowsingMode::private_);
    privateWindow.model->toggleSurface(BrowserSurface::projects);
    EXPECT_EQ(privateWindow.model->surface.get(), BrowserSurface::browse);
}

TEST(WindowModel, TabChangesRaiseTheRevisionOnceAndSelectionAnimatesThreeTimesASecond) {
    Window window("a b c d e", {}, "a");
    auto revision = window.model->tabsRevision.get();
    for (int i = 0; i < 20; ++i) window.tab("b")->reportChange();
    EXPECT_EQ(window.model->tabsRevision.get(), revision);
    ASSERT_TRUE(runUntil([&] { return window.model->tabsRevision.get() != revision; }));
    spin(80);
    EXPECT_EQ(window.model->tabsRevision.get(), revision + 1);

    double clock = window.model->mediaClock() + 5;
    window.model->mediaClock = [&] { return clock; };
    window.model->selectionAnimation = [] { return std::any(1); };
    std::vector<bool> animated;
    for (const char* name : {"b", "c", "d", "e"}) {
        window.model->select(window.tab(name));
        animated.push_back(window.model->selectionMark.animation.has_value());
        clock += 0.1;
    }
    EXPECT_EQ(animated, (std::vector<bool>{true, true, true, false}));
    clock += 1.5;
    window.model->select(window.tab("a"));
    EXPECT_TRUE(window.model->selectionMark.animation.has_value());
}

TEST(WindowModel, SavesAreRequestedOnlyWhereTheyCount) {
    SavingWindow normal("a b");
    ASSERT_EQ(normal.window->layout(), " | a b");
    normal.window->model->setTabLayout(TabLayout::vertical);
    EXPECT_EQ(normal.writesAfterQuiet(), 0) << "an unchanged layout writes the preference, not the session";
    EXPECT_EQ(Window::preferences().get<std::string>("VeskTabLayout", ""), "vertical");
    normal.window->model->moveGroup("no-such-group", 1);
    normal.window->model->move("no-such-tab", TabDestination::loose(0));
    EXPECT_EQ(normal.writesAfterQuiet(), 0);
    normal.window->model->togglePin(normal.window->tab("b"));
    normal.window->model->select(normal.window->tab("a"));
    EXPECT_EQ(normal.writesAfterQuiet(), 1);

    SavingWindow privateWindow("a b", BrowsingMode::private_);
    auto& model = *privateWindow.window->model;
    EXPECT_EQ(privateWindow.window->layout(), " | -") << "a private window starts empty";
    model.newTab(std::string("example.com"));
    model.togglePin(model.active());
    model.setSidebarVisible(false);
    model.newTab();
    EXPECT_EQ(privateWindow.writesAfterQuiet(), 0);
    Window::preferences().remove("VeskTabLayout");
}

}  // namespace
}  // namespace vesk::testing

namespace vesk::testing {
namespace {

TEST(WindowModel, PrivateWindowsPassNoPageOnToTheRestOfTheApplication) {
    for (auto mode : {BrowsingMode::normal, BrowsingMode::private_}) {
        Window window("a", {}, "a", mode);
        auto tab = window.model->active();
        int events = 0, kept = 0, sent = 0;
        window.model->pageEvents.connect([&](const TabPointer&, PageEvent) { ++events; });
        window.model->keepPassage = [&](const TabPointer&) { ++kept; };
        window.model->sendElementHandler = [&](const TabPointer&, const PagePoint&) { ++sent; };
        tab->pageEvents(PageEvent::finished);
        tab->keepPassageRequested();
        tab->sendElementToTask({10, 20});
        const int expected = mode == BrowsingMode::normal ? 1 : 0;
        EXPECT_EQ(std::make_tuple(events, kept, sent), std::make_tuple(expected, expected, expected));
        EXPECT_EQ(tab->isPrivate, mode == BrowsingMode::private_);
    }
}

}  // namespace
}  // namespace vesk::testing

namespace vesk::testing {
namespace {

TEST(WindowModel, AFailedDownloadIsToldInItsTab) {
    Window window("a b", {}, "a");
    window.model->downloadDidFail(window.id("b"), "report.pdf", "The disk is full.");
    window.model->downloadDidFail(std::string("no-such-tab"), "other.zip", "Gone.");
    window.model->downloadDidFail(std::nullopt, "other.zip", "Gone.");
    ASSERT_TRUE(window.tab("b")->notice.get());
    EXPECT_EQ(window.tab("b")->notice.get()->message, "report.pdf did not finish downloading. The disk is full.");
    EXPECT_FALSE(window.tab("a")->notice.get());
}

TEST(WindowModel, PrivateWindowsTakeTheirChromeAndNeverSave) {
    Window normal("a", {}, "a");
    auto model = BrowserModel::makePrivate(normal.session, &Window::preferences(), TabLayout::horizontal, false);
    EXPECT_EQ(model->mode(), BrowsingMode::private_);
    EXPECT_EQ(model->tabLayout.get(), TabLayout::horizontal);
    EXPECT_FALSE(model->sidebarVisible.get());
    EXPECT_EQ(model->session(), normal.session);
    Window::preferences().remove("VeskTabLayout");
}

}  // namespace
}  // namespace vesk::testing

namespace vesk::testing {
namespace {

TEST(WindowModel, APrivateWindowsTabsShareATrustStoreThatTeachesNormalWindowsNothing) {
    for (auto mode : {BrowsingMode::normal, BrowsingMode::private_}) {
        const bool normal = mode == BrowsingMode::normal;
        const std::string learned = normal ? "learned-in-normal.example" : "learned-in-private.example";
        SiteTrust::shared()->noteStrictTransportSecurity("max-age=600", "known-everywhere.example");
        Window window("a", {}, "a", mode);
        auto first = window.model->active();
        auto opened = window.model->openLink("https://b.example/", first, false);
        ASSERT_EQ(opened->siteTrust, first->siteTrust);
        EXPECT_EQ(opened->siteTrust == SiteTrust::shared(), normal);

        opened->siteTrust->noteStrictTransportSecurity("max-age=600", learned);
        EXPECT_TRUE(first->siteTrust->isStrict(learned));
        EXPECT_EQ(SiteTrust::shared()->isStrict(learned), normal);
        EXPECT_TRUE(opened->siteTrust->isStrict("known-everywhere.example"));
    }
}

TEST(WindowModel, APrivateWindowSeesTheSessionsSitePermissionsAndKeepsItsOwn) {
    const SiteOrigin site{"http", "127.0.0.1", 8080};
    Window normal("a");
    Window privateWindow("a", {}, "a", BrowsingMode::private_, normal.session);
    ASSERT_EQ(normal.model->permissions(), normal.session->permissions());
    EXPECT_EQ(privateWindow.model->permissions()->parent(), normal.session->permissions());
    EXPECT_EQ(privateWindow.model->permissions()->file(), std::nullopt);

    normal.model->permissions()->set(PermissionDecision::allow, {PermissionKind::camera}, site);
    EXPECT_EQ(privateWindow.model->permissions()->decision(PermissionKind::camera, site), PermissionDecision::allow);
    privateWindow.model->permissions()->set(PermissionDecision::deny, {PermissionKind::camera}, site);
    EXPECT_EQ(privateWindow.model->permissions()->decision(PermissionKind::camera, site), PermissionDecision::deny);
    EXPECT_EQ(normal.model->permissions()->decision(PermissionKind::camera, site), PermissionDecision::allow);
}

}  // namespace
}  // namespace vesk::testing

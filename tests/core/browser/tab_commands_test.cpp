#include <gtest/gtest.h>

#include "core/search/typed_address.h"
#include "window_fixture.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using testing::Window;

TEST(TabNotices, ANewNoticeReplacesTheShownOneAndOutlivesItsTimer) {
    Window window("a");
    auto tab = window.tab("a");
    tab->noticeLifetime = 50ms;
    tab->post(TabNotice::make("first"));
    tab->noticeLifetime = 10s;
    tab->post(TabNotice::make("second"));
    testing::spin(200);
    ASSERT_TRUE(tab->notice.get());
    EXPECT_EQ(tab->notice.get()->message, "second") << "the first notice's timer must not remove its successor";

    tab->noticeLifetime = 10s;
    tab->actionNoticeLifetime = 50ms;
    tab->post(TabNotice::make("with a button", TabNotice::Reload{}));
    EXPECT_TRUE(testing::runUntil([&] { return !tab->notice.get(); }, 2000)) << "a notice with a button has its own time";

    tab->post(TabNotice::make("kept"));
    tab->load("https://b.example/", VisitTransition::typed);
    EXPECT_FALSE(tab->notice.get()) << "a load clears the notice";
}

TEST(TabNotices, ButtonsAreTitledByTheirAction) {
    const std::pair<std::optional<TabNotice::Action>, std::optional<std::string>> cases[] = {
        {std::nullopt, std::nullopt},
        {TabNotice::Reload{}, "Reload"},
        {TabNotice::OpenExternally{"mailto:a@example.com", "Mail"}, "Open in Mail"},
        {TabNotice::OpenInApp{"https://a.example/", "/usr/share/applications/other.desktop", "Other"}, "Open in Other"},
    };
    for (const auto& [action, title] : cases) EXPECT_EQ(TabNotice::make("x", action).actionTitle(), title);
}

TEST(TabNotices, PerformingTheActionClearsTheNoticeFirst) {
    Window window("a");
    auto tab = window.tab("a");
    auto page = window.page("a");
    std::vector<std::pair<std::string, std::optional<std::string>>> opened;
    tab->openOutside = [&](const std::string& url, const std::optional<std::string>& app) { opened.emplace_back(url, app); };

    bool clearedBeforeReload = false;
    page->onReload = [&] { clearedBeforeReload = !tab->notice.get(); };
    tab->post(TabNotice::make("stopped", TabNotice::Reload{}));
    tab->performNoticeAction();
    EXPECT_EQ(page->reloads, 1);
    EXPECT_TRUE(clearedBeforeReload);

    tab->post(TabNotice::make("mail", TabNotice::OpenExternally{"mailto:a@example.com", "Mail"}));
    tab->performNoticeAction();
    tab->post(TabNotice::make("other", TabNotice::OpenInApp{"https://a.example/", "/apps/other.desktop", "Other"}));
    tab->performNoticeAction();
    using Opened = std::vector<std::pair<std::string, std::optional<std::string>>>;
    EXPECT_EQ(opened, (Opened{{"mailto:a@example.com", std::nullopt}, {"https://a.example/", "/apps/other.desktop"}}));
    EXPECT_FALSE(tab->notice.get());

    tab->post(TabNotice::make("no button"));
    tab->performNoticeAction();
    EXPECT_TRUE(tab->notice.get()) << "a notice without an action stays";
    EXPECT_EQ(page->reloads, 1);
}

TEST(TabLoading, TypedTextAndTitles) {
    Window window("- a");
    auto blank = window.model->tabs.get()[0];
    auto page = window.page("a");
    auto tab = window.tab("a");
    tab->navigate("   ");
    ASSERT_TRUE(tab->notice.get());
    EXPECT_EQ(tab->notice.get()->message, "Enter a web address, or words to search for.");
    EXPECT_TRUE(page->loads.empty()) << "the tab keeps its page";

    blank->title.set("New tab");
    blank->navigate("news.example");
    EXPECT_EQ(blank->title.get(), "news.example") << "a new tab is titled by the host at once";
    tab->navigate("other.example");
    EXPECT_EQ(tab->title.get(), "a") << "other titles wait for the page";
}

TEST(TabLoading, LocalFilesStayInTheirFolder) {
    Window window("a");
    auto tab = window.tab("a");
    window.page("a");
    tab->title.set("New tab");
    tab->loadLocalFile("file:///a/b/./index%20page.html");
    EXPECT_EQ(tab->localFileAccess, "file:///a/b/");
    EXPECT_EQ(tab->localFileRequest, "file:///a/b/index%20page.html");
    EXPECT_EQ(tab->requestedURL.get(), "file:///a/b/index%20page.html");
    EXPECT_EQ(tab->title.get(), "index page.html");

    const std::pair<const char*, bool> cases[] = {
        {"file:///a/b/c.html", true},      {"file:///a/b/d/e.html", true}, {"file:///a/b/c.html#part", true},
        {"file:///a/b/../b/c.html", true}, {"file:///a/bc.html", false},   {"file:///a/b/../c.html", false},
        {"https://a.example/a/b/c.html", false}, {"file://elsewhere/a/b/c.html", false}, {"file:///a/b%00/c.html", false},
    };
    for (const auto& [url, shown] : cases) EXPECT_EQ(tab->mayShowLocalFile(url), shown) << url;

    auto child = tab->openTab("file:///a/b/d/e.html");
    ASSERT_TRUE(child);
    EXPECT_EQ(child->localFileAccess, "file:///a/b/");
    EXPECT_EQ(child->localFileRequest, "file:///a/b/d/e.html");
    auto stranger = tab->openTab("file:///a/c.html");
    ASSERT_TRUE(stranger);
    EXPECT_FALSE(stranger->localFileAccess) << "an address outside the folder gets no access";

    tab->loadLocalFile("https://a.example/");
    EXPECT_EQ(tab->localFileAccess, "file:///a/b/") << "only file addresses load as local files";
}

TEST(TabLoading, RetryLoadsWhatFailedElseWhatWasAsked) {
    struct Case {
        const char* name;
        std::optional<std::string> failed;
        std::optional<std::string> requested;
        std::string shown;
        std::vector<std::string> loads;
    };
    const Case cases[] = {
        {"a failure", "https://gone.example/", "https://asked.example/", "https://shown.example/", {"https://gone.example/"}},
        {"a request", std::nullopt, "https://asked.example/", "https://shown.example/", {"https://asked.example/"}},
        {"the address", std::nullopt, std::nullopt, "https://shown.example/", {"https://shown.example/"}},
        {"nothing", std::nullopt, std::nullopt, "", {}},
        {"a local file", "file:///a/b/c.html", std::nullopt, "", {"file:///a/b/c.html"}},
    };
    for (const auto& c : cases) {
        Window window("a");
        auto tab = window.tab("a");
        auto page = window.page("a");
        if (c.failed) tab->pageFailure.set(PageFailure{*c.failed, "failed"});
        tab->requestedURL.set(c.requested);
        tab->url.set(c.shown);
        tab->retry();
        EXPECT_EQ(page->loads, c.loads) << c.name;
    }
    Window window("a");
    auto tab = window.tab("a");
    window.page("a");
    tab->pageFailure.set(PageFailure{"file:///a/b/c.html", "failed"});
    tab->retry();
    EXPECT_EQ(tab->localFileAccess, "file:///a/b/") << "a failed local file is retried as a local file";
}

TEST(TabLoading, AgentTabsLoadThroughTheAgentsPage) {
    auto page = std::make_shared<testing::FakePage>();
    BrowserTab tab(BackgroundAgentTab{"T", "task", "https://start.example/", "Start", page});
    tab.navigate("next.example");
    tab.load("https://other.example/", VisitTransition::link);
    EXPECT_EQ(page->loads, (std::vector<std::string>{"https://next.example", "https://other.example/"}));
    page->refusal = "Only HTTP(S) URLs without embedded credentials are allowed.";
    tab.navigate("https://ann:secret@next.example/");
    ASSERT_TRUE(tab.notice.get());
    EXPECT_EQ(tab.notice.get()->message, "Only HTTP(S) URLs without embedded credentials are allowed.");
    EXPECT_EQ(tab.url.get(), "https://start.example/") << "the agent's page stays";
    tab.loadLocalFile("file:///a/b/c.html");
    EXPECT_FALSE(tab.localFileAccess);
}

SiteIconPointer icon(const std::string& png) { return std::make_shared<const SiteIcon>(SiteIcon{png}); }

TEST(TabIcons, ATabShowsTheStoredIconOfItsAddressAtOnce) {
    Window window("-");
    window.icons = {{"a.example", icon("A")}, {"b.example", icon("B")}};
    auto adopted = std::make_shared<BrowserTab>(SavedTab{newUUID(), "https://a.example/page", "A", false});
    window.model->adopt(adopted);
    ASSERT_TRUE(adopted->favicon.get()) << "a tab added to a window shows its host's icon before it loads";
    EXPECT_EQ(adopted->favicon.get()->png, "A");

    auto shown = std::make_shared<BrowserTab>(SavedTab{newUUID(), "https://b.example/", "B", false});
    shown->favicon.set(icon("page's own"));
    window.model->adopt(shown);
    EXPECT_EQ(shown->favicon.get()->png, "page's own") << "an icon already shown is kept";

    struct Case {
        std::string to;
        std::optional<std::string> icon;
    };
    // Every change of address from https://a.example/page, in order.
    const Case cases[] = {
        {"https://a.example/other", "A"},   // same host: the icon stays
        {"https://b.example/", "B"},        // another host: its stored icon
        {"https://c.example/", std::nullopt},  // a host without one: none
        {"about:blank", std::nullopt},
        {"https://a.example/", "A"},
    };
    for (const auto& step : cases) {
        adopted->urlChangedAt = Date{};
        adopted->url.set(step.to);
        auto shownIcon = adopted->favicon.get();
        EXPECT_EQ(shownIcon ? std::optional<std::string>(shownIcon->png) : std::nullopt, step.icon) << step.to;
        EXPECT_NE(adopted->urlChangedAt, Date{}) << "every change of address is stamped: " << step.to;
    }
    adopted->urlChangedAt = Date{};
    adopted->url.set("https://a.example/");
    EXPECT_EQ(adopted->urlChangedAt, Date{}) << "setting the same address changes nothing";
}

TEST(TabSleep, ASleepingTabKeepsWhatItShowsAndWakesWhenItLoads) {
    Window window("a b", {}, "a");
    auto tab = window.tab("b");
    EXPECT_TRUE(tab->isHibernated());
    EXPECT_FALSE(tab->isDiscarded.get()) << "a restored tab not yet shown is not asleep";
    window.page("b");
    tab->favicon.set(icon("B"));
    tab->setZoom(1.5);
    tab->progress.set(0.4);
    std::vector<bool> seen;
    auto watch = tab->isDiscarded.observe([&] { seen.push_back(tab->isDiscarded.get()); });
    tab->hibernate();
    tab->hibernate();
    EXPECT_FALSE(tab->webView);
    EXPECT_EQ(tab->zoom.get(), 1.0);
    EXPECT_EQ(tab->progress.get(), 0.0);
    EXPECT_EQ(tab->title.get(), "b");
    EXPECT_EQ(tab->url.get(), "https://b.example/");
    ASSERT_TRUE(tab->favicon.get());
    EXPECT_EQ(tab->favicon.get()->png, "B");
    tab->load("https://b.example/next", VisitTransition::typed);
    EXPECT_TRUE(tab->webView);
    EXPECT_EQ(seen, (std::vector<bool>{true, false})) << "views follow the tab going to sleep and waking";
    watch.disconnect();

    auto page = std::make_shared<testing::FakePage>();
    BrowserTab agentTab(BackgroundAgentTab{"T", "task", "https://agent.example/", "Agent", page});
    auto source = window.tab("a");
    window.page("a");
    source->isSourceView = true;
    for (BrowserTab* awake : {&agentTab, source.get()}) {
        awake->hibernate();
        EXPECT_TRUE(awake->webView) << awake->title.get() << " never sleeps";
        EXPECT_FALSE(awake->isDiscarded.get()) << awake->title.get();
    }
}

}  // namespace
}  // namespace vesk

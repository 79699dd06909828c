#include <gtest/gtest.h>

#include "core/base/identifiers.h"
#include "core/browser/window_fixture.h"
#include "core/cardscreen/card_page.h"
#include "core/cardscreen/card_rules.h"
#include "core/cardscreen/take_over.h"

namespace vesk {
namespace {

using testing::Window;

// Counts the states a card page publishes.
struct Recorder {
    explicit Recorder(CardPage& page) : page(page) {
        connection = page.state.observe([this] { ++published; });
    }
    ~Recorder() { connection.disconnect(); }
    CardPage& page;
    int published = 0;
    sigc::connection connection;
};

TEST(CardPage, FollowsTheSelectionAndDropsRepeats) {
    Window window("- a b", {}, "a");
    CardPage page(*window.model);
    EXPECT_EQ(page.state.get().tab, window.tab("a")) << "the current selection is followed at once";
    EXPECT_EQ(page.state.get().title, "a");
    EXPECT_FALSE(page.state.get().isEmptyStartTab);
    Recorder recorder(page);

    // Another tab with the same title still publishes: the tab object differs.
    window.tab("b")->title.set("a");
    window.model->select(window.tab("a"));
    EXPECT_EQ(recorder.published, 0);
    auto b = window.model->tabs.get()[2];
    window.model->select(b);
    EXPECT_EQ(recorder.published, 1);
    EXPECT_EQ(page.state.get().tab, b);

    // While a page loads, address and loading alone publish nothing; a title does.
    b->loading.set(true);
    b->url.set("https://b.example/next");
    b->loading.set(false);
    EXPECT_EQ(recorder.published, 1);
    b->title.set("Next");
    EXPECT_EQ(recorder.published, 2);
    b->pageFailure.set(PageFailure{"https://b.example/next", "refused", -1004, false, std::nullopt});
    EXPECT_EQ(recorder.published, 3);
    ASSERT_TRUE(page.state.get().failure);
    EXPECT_EQ(page.state.get().failure->code, -1004);

    // No selection, or a selected id that matches no tab: the empty state, published once.
    window.model->selected.set(std::nullopt);
    EXPECT_EQ(page.state.get(), CardPageState{});
    EXPECT_EQ(recorder.published, 4);
    window.model->selected.set("no-such-tab");
    EXPECT_EQ(recorder.published, 4);
    // A tab left behind no longer reaches the card.
    b->title.set("Elsewhere");
    EXPECT_EQ(recorder.published, 4);
}

TEST(CardPage, EmptyStartTabs) {
    // A blank tab is an empty start tab until it is pinned, loads, is asked to load or fails.
    struct Case {
        std::string name;
        std::function<void(BrowserTab&)> change;
        bool empty;
    };
    const std::vector<Case> cases{
        {"blank", [](BrowserTab&) {}, true},
        {"pinned", [](BrowserTab& tab) { tab.pinned.set(true); }, false},
        {"loading", [](BrowserTab& tab) { tab.loading.set(true); }, false},
        {"requested", [](BrowserTab& tab) { tab.requestedURL.set("https://typed.example/"); }, false},
        {"failed",
         [](BrowserTab& tab) {
             tab.pageFailure.set(PageFailure{"https://x.example/", "", -1003});
         },
         false},
        {"addressed", [](BrowserTab& tab) { tab.url.set("https://x.example/"); }, false},
    };
    for (const auto& c : cases) {
        Window window("-", {}, "-");
        CardPage page(*window.model);
        Recorder recorder(page);
        c.change(*window.model->active());
        EXPECT_EQ(page.state.get().isEmptyStartTab, c.empty) << c.name;
        EXPECT_EQ(recorder.published, c.empty ? 0 : 1) << c.name;
    }

    // A blank tab an agent drives is never a start tab.
    auto browser = std::make_shared<AgentTabFeed>();
    browser->tabs.set({{newUUID(), "task", "", "", nullptr}});
    Window window("a", {}, "a");
    window.model->attachBackgroundBrowser(browser, [](const std::string&) { return true; });
    window.model->select(window.model->tabs.get().front()->agentOwner ? window.model->tabs.get().front()
                                                                      : window.model->tabs.get().back());
    CardPage page(*window.model);
    ASSERT_TRUE(page.state.get().tab && page.state.get().tab->agentOwner);
    EXPECT_FALSE(page.state.get().isEmptyStartTab);
}

TEST(CardFocus, MirrorsTheWindowValuesWithoutRepeats) {
    Window window("a", {}, "a");
    CardFocus focus(*window.model);
    int surfaces = 0, finds = 0, marks = 0;
    auto c1 = focus.surface.observe([&] { ++surfaces; });
    auto c2 = focus.showFind.observe([&] { ++finds; });
    auto c3 = focus.bookmarks.observe([&] { ++marks; });
    window.model->surface.set(BrowserSurface::projects);
    window.model->surface.set(BrowserSurface::projects);
    window.model->showFind.set(true);
    window.model->bookmarks.set({Bookmark{"1", "A", "https://a.example/"}});
    window.model->bookmarks.update([](auto&) {});
    EXPECT_EQ(focus.surface.get(), BrowserSurface::projects);
    EXPECT_TRUE(focus.showFind.get());
    EXPECT_EQ(focus.bookmarks.get().size(), 1u);
    EXPECT_EQ(surfaces, 1);
    EXPECT_EQ(finds, 1);
    EXPECT_EQ(marks, 1) << "an unchanged list is dropped";
    EXPECT_EQ(focus.page().state.get().title, "a");
    c1.disconnect();
    c2.disconnect();
    c3.disconnect();
}

TEST(CardRules, WindowTitlesAndWhatCoversThePage) {
    using card_rules::PageCover;
    auto tab = std::make_shared<BrowserTab>(SavedTab::fresh());
    PageFailure refused{"http://localhost:3000/", "refused", -1004};
    PageFailure certificate{"https://self.example/", "bad", -1202, false, CertificateProblem{"self.example"}};
    struct Case {
        std::string name;
        BrowserSurface surface;
        CardPageState state;
        BrowsingMode mode;
        std::string title;
        bool showsWeb;
        PageCover cover;
    };
    auto normal = BrowsingMode::normal;
    auto priv = BrowsingMode::private_;
    const std::vector<Case> cases{
        {"no tab", BrowserSurface::browse, {}, normal, "Vesk", false, PageCover::nothing},
        {"blank",
         BrowserSurface::browse,
         {tab, true, std::nullopt, "New tab"},
         normal,
         "Vesk",
         false,
         PageCover::startPage},
        {"blank private",
         BrowserSurface::browse,
         {tab, true, std::nullopt, ""},
         priv,
         "Private Browsing",
         false,
         PageCover::privateStartPage},
        {"page", BrowserSurface::browse, {tab, false, std::nullopt, "Docs"}, normal, "Docs", true, PageCover::nothing},
        {"untitled page",
         BrowserSurface::browse,
         {tab, false, std::nullopt, ""},
         normal,
         "Vesk",
         true,
         PageCover::nothing},
        {"untitled private",
         BrowserSurface::browse,
         {tab, false, std::nullopt, ""},
         priv,
         "Private Browsing",
         true,
         PageCover::nothing},
        {"failed",
         BrowserSurface::browse,
         {tab, false, refused, "localhost"},
         normal,
         "localhost",
         false,
         PageCover::stoppedServer},
        {"failed private",
         BrowserSurface::browse,
         {tab, false, refused, "localhost"},
         priv,
         "localhost",
         false,
         PageCover::pageError},
        {"certificate private",
         BrowserSurface::browse,
         {tab, false, certificate, "self"},
         priv,
         "self",
         false,
         PageCover::certificateError},
        {"projects",
         BrowserSurface::projects,
         {tab, false, std::nullopt, "Docs"},
         normal,
         "Projects — Vesk",
         false,
         PageCover::nothing},
        {"history",
         BrowserSurface::history,
         {tab, false, std::nullopt, "Docs"},
         priv,
         "History — Vesk",
         false,
         PageCover::nothing},
    };
    auto stopped = [](const PageFailure& failure) { return failure.url.starts_with("http://localhost"); };
    for (const auto& c : cases) {
        EXPECT_EQ(card_rules::windowTitle(c.surface, c.state, c.mode), c.title) << c.name;
        EXPECT_EQ(card_rules::showsWeb(c.surface, c.state), c.showsWeb) << c.name;
        EXPECT_EQ(card_rules::pageCover(c.state, c.mode, stopped), c.cover) << c.name;
    }
    // Without a stopped-server lookup a refused local page gets the plain error page.
    EXPECT_EQ(card_rules::pageCover({tab, false, refused, ""}, normal), PageCover::pageError);
}

TEST(CardRules, FindStatus) {
    struct Case {
        std::optional<FindStatus> status;
        std::string text;
        std::string shown;
    };
    const std::vector<Case> cases{
        {std::nullopt, "cat", ""},
        {FindStatus{"cat", 12, 3, false}, "cat", "3 of 12"},
        {FindStatus{"cat", 12, 3, false}, "cats", ""},
        {FindStatus{"cat", 12, 3, false}, "", ""},
        {FindStatus{"cat", 0, 0, false}, "cat", "No matches"},
        {FindStatus{"cat", 9999, 1, true}, "cat", "1 of 9999+"},
    };
    for (const auto& c : cases) EXPECT_EQ(card_rules::findStatusText(c.status, c.text), c.shown) << c.shown;
}

TEST(CardRules, AgentBannerSentences) {
    using card_rules::TextRun;
    struct Case {
        std::optional<std::string> owner;
        std::optional<std::string> agentName;
        std::optional<std::string> projectPath;
        bool hasAgentTab;
        bool ended;
        std::vector<TextRun> runs;
    };
    const std::string question = " is using this tab to answer your question";
    const std::vector<Case> cases{
        {"Fix the build",
         "Codex",
         "/p",
         true,
         false,
         {{"Codex", true}, {" is using this tab for "}, {"Fix the build", true}}},
        {"Fix the build",
         std::nullopt,
         "/p",
         true,
         false,
         {{"The agent", true}, {" is using this tab for "}, {"Fix the build", true}}},
        {"Fix the build", "Codex", std::nullopt, true, false, {{"Codex", true}, {question}}},
        {"Fix the build", std::nullopt, std::nullopt, false, false, {{"The agent", true}, {question}}},
        {std::nullopt, "Claude Code", "/p", true, false, {{"Claude Code", true}, {question}}},
        {"Fix the build", "Codex", "/p", true, true, {{"Codex", true}, {" finished with this tab"}}},
    };
    for (const auto& c : cases) {
        BrowserTab tab(SavedTab::fresh());
        tab.agentOwner = c.owner;
        if (c.hasAgentTab)
            tab.agentTab.set(BackgroundAgentTab{"T", c.owner.value_or(""), "", "", nullptr, std::nullopt, false, false,
                                                c.agentName, c.projectPath});
        tab.agentTaskEnded.set(c.ended);
        auto runs = card_rules::agentBannerSentence(tab);
        EXPECT_EQ(runs, c.runs) << card_rules::plainText(runs);
    }
}

TEST(CardTakeOver, GreetsTheTakenTabForTwoSeconds) {
    auto browser = std::make_shared<AgentTabFeed>();
    browser->tabs.set({{newUUID(), "task", "https://agent.example/", "agent", nullptr},
                       {newUUID(), "other", "https://other.example/", "other", nullptr}});
    Window window("a", {}, "a");
    window.model->attachBackgroundBrowser(browser, [](const std::string&) { return true; });
    CardTakeOver takeOver;
    EXPECT_EQ(takeOver.takeOver(*window.model, window.tab("a")), nullptr) << "the user's own tab is not taken over";
    EXPECT_EQ(takeOver.yoursNow.get(), std::nullopt);

    auto first = takeOver.takeOver(*window.model, window.tab("agent"));
    ASSERT_TRUE(first);
    EXPECT_EQ(takeOver.yoursNow.get(), first->id());
    testing::spin(1200);
    auto second = takeOver.takeOver(*window.model, window.tab("other"));
    ASSERT_TRUE(second);
    // The first greeting's end finds another id and leaves it.
    testing::spin(1000);
    EXPECT_EQ(takeOver.yoursNow.get(), second->id());
    EXPECT_TRUE(testing::runUntil([&] { return !takeOver.yoursNow.get(); }, 3000));

    // A card gone before the greeting ends is left alone.
    auto third = std::make_unique<CardTakeOver>();
    browser->tabs.update([](auto& list) {
        list.push_back({newUUID(), "late", "https://late.example/", "late", nullptr});
    });
    ASSERT_TRUE(third->takeOver(*window.model, window.tab("late")));
    third.reset();
    testing::spin(2300);
}

}  // namespace
}  // namespace vesk

// The walk-through's view in a window of its own, moved by its buttons as a user would.

#include <gtest/gtest.h>

#include <gdkmm/clipboard.h>
#include <gtkmm/linkbutton.h>
#include <gtkmm/window.h>

#include "core/agents/agent_runtime.h"
#include "core/release/update_feed.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/brand/mark_motion.h"
#include "ui/design/window_root.h"
#include "ui/onboarding/onboarding_steps.h"
#include "ui/onboarding/onboarding_view.h"

namespace vesk {
namespace {

using testing::runUntil;
using testing::showsLabel;

class FakeRegistry : public DefaultAppRegistry {
public:
    std::optional<Handler> shown;
    std::optional<std::string> refusal;
    std::optional<Handler> handler(const std::string&) override { return shown; }
    std::optional<std::string> makeDefault(const std::string& identifier, const std::string&) override {
        if (!refusal) shown = Handler{identifier, "Vesk"};
        return refusal;
    }
};

Gtk::Button* buttonLabelled(Gtk::Widget& root, const std::string& title) {
    for (auto* button : testing::all<Gtk::Button>(root)) {
        if (button->get_visible() && showsLabel(*button, title)) return button;
    }
    return nullptr;
}

void click(Gtk::Button* button) {
    ASSERT_TRUE(button);
    g_signal_emit_by_name(button->gobj(), "clicked");
}

AgentProviderStatus readyClaude() {
    AgentProviderStatus status{AgentProvider::claude};
    status.installation = CLIInstallation{AgentProvider::claude, "/usr/local/bin/claude", CLIVersion::parse("9.0.0"), "9.0.0"};
    status.authentication = AgentAuthentication{true, "Signed in as dev@example.com"};
    return status;
}

class OnboardingViewTest : public ::testing::Test {
protected:
    testing::TempFolder folder;
    AgentRuntime runtime{std::vector<CLIInstallation>{}, std::nullopt, AgentRuntime::Environment{}, folder / "home"};
    FakeRegistry* registry = new FakeRegistry;
    DefaultBrowser defaultBrowser{std::unique_ptr<DefaultAppRegistry>(registry), std::string("app.vesk.Vesk.desktop")};
    OnboardingModel model{OnboardingPlan::fresh(), std::nullopt, true};
    Gtk::Window window;
    OnboardingView* view = nullptr;
    int finished = 0;

    void SetUp() override {
        registry->shown = DefaultAppRegistry::Handler{"firefox.desktop", "Firefox"};
        model.onFinish = [this] { ++finished; };
        auto* root = Gtk::make_managed<VeskWindowRoot>([this] {
            view = Gtk::make_managed<OnboardingView>(model, OnboardingServices{runtime, defaultBrowser, {}});
            return view;
        });
        window.set_child(*root);
        OnboardingView::installKeys(window);
        window.present();
        ASSERT_TRUE(runUntil([&] { return view && view->get_mapped(); }));
    }
    void TearDown() override { window.unset_child(); }

    Gtk::Widget& shown() { return *view->area().shown(); }
    // Moves to the step at `index` by the primary button and waits for its screen to settle.
    void walkTo(int index) {
        while (model.index.get() < index) click(&view->primary());
        ASSERT_TRUE(runUntil([&] { return !view->area().moving(); }));
    }
    // Waits for the agents step's own check to end.
    void waitForCheck() {
        ASSERT_TRUE(runUntil([&] {
            auto* again = buttonLabelled(shown(), "Check Again");
            return again && again->is_sensitive();
        }, 10000));
    }
};

TEST_F(OnboardingViewTest, ThePrimaryButtonWalksAllSixStepsAndFinishesOnce) {
    struct Case {
        OnboardingStep step;
        const char* primary;
        bool back;
        const char* marks;
        const char* title;
    };
    const Case cases[] = {
        {OnboardingStep::welcome, "Get Started", false, "Step 1 of 6", "Welcome to Vesk"},
        {OnboardingStep::agents, "Continue", true, "Step 2 of 6", "Connect Claude Code or Codex"},
        {OnboardingStep::browsing, "Continue", true, "Step 3 of 6", "Bring your bookmarks and history"},
        {OnboardingStep::defaultBrowser, "Continue", true, "Step 4 of 6", "Make Vesk your default browser"},
        {OnboardingStep::privacy, "Continue", true, "Step 5 of 6", "What stays on this computer"},
        {OnboardingStep::done, "Start Browsing", true, "Step 6 of 6", "Vesk is ready"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.title);
        ASSERT_EQ(model.step(), each.step);
        EXPECT_TRUE(showsLabel(view->primary(), each.primary));
        EXPECT_EQ(view->back().get_visible(), each.back);
        ASSERT_TRUE(view->marks());
        EXPECT_EQ(view->marks()->spokenLabel(), each.marks);
        EXPECT_TRUE(showsLabel(shown(), each.title));
        click(&view->primary());
        EXPECT_TRUE(runUntil([&] { return !view->area().moving(); }));
        EXPECT_EQ(testing::all<Gtk::Widget>(view->area()).size() - 1, testing::all<Gtk::Widget>(shown()).size())
            << "the old screen is gone once the new one has settled";
    }
    EXPECT_TRUE(model.isFinished());
    EXPECT_EQ(finished, 1);
    click(&view->primary());
    EXPECT_EQ(finished, 1);
}

TEST_F(OnboardingViewTest, TheTitleTakesTheFocusAfterAStepChangeAndBackReturnsFromTheLeft) {
    walkTo(2);
    ASSERT_TRUE(runUntil([&] { return view->title() && view->title()->has_focus(); }));
    EXPECT_TRUE(showsLabel(*view->title(), "Bring your bookmarks and history"));
    click(&view->back());
    EXPECT_EQ(model.direction.get(), OnboardingModel::Direction::back);
    EXPECT_EQ(model.step(), OnboardingStep::agents);
    EXPECT_TRUE(view->area().moving()) << "the screen slides in";
    ASSERT_TRUE(runUntil([&] { return !view->area().moving(); }));
}

TEST_F(OnboardingViewTest, TheWelcomeMarkPlaysOnceInAFreshWalk) {
    auto* mark = testing::first<VeskMarkInMotion>(shown());
    ASSERT_TRUE(mark);
    EXPECT_TRUE(runUntil([&] { return mark->playing() || mark->finished(); }));
    walkTo(1);
    click(&view->back());
    ASSERT_TRUE(runUntil([&] { return !view->area().moving(); }));
    auto* again = testing::first<VeskMarkInMotion>(shown());
    ASSERT_TRUE(again);
    testing::spin(100);
    EXPECT_FALSE(again->playing());
    EXPECT_EQ(again->currentFrame(), vesk_mark_motion::rest);
}

TEST_F(OnboardingViewTest, AToolThatIsNotInstalledShowsItsCommandsAndCopyPutsTheWholeCommandOnTheClipboard) {
    walkTo(1);
    waitForCheck();
    auto& screen = shown();
    EXPECT_TRUE(showsLabel(screen, "Not installed"));
    EXPECT_TRUE(showsLabel(screen, "Run these in a terminal, then choose Check Again."));
    EXPECT_TRUE(showsLabel(screen, AgentSetup::kNodeRequirement));
    const std::string command = "npm install -g @anthropic-ai/claude-code";
    ASSERT_TRUE(showsLabel(screen, command));
    EXPECT_TRUE(showsLabel(screen, "claude auth login"));
    click(buttonLabelled(screen, "Copy"));
    std::optional<std::string> pasted;
    window.get_clipboard()->read_text_async([&](const Glib::RefPtr<Gio::AsyncResult>& result) {
        pasted = window.get_clipboard()->read_text_finish(result);
    });
    ASSERT_TRUE(runUntil([&] { return pasted.has_value(); }));
    EXPECT_EQ(*pasted, command);
    EXPECT_TRUE(runUntil([&] { return buttonLabelled(shown(), "Copied"); }));
    EXPECT_TRUE(runUntil([&] { return !buttonLabelled(shown(), "Copied"); }, 3000)) << "back to Copy after 1.2 s";
}

TEST_F(OnboardingViewTest, ASignInMadeMeanwhileRetitlesTheAgentsCardAndTheLastScreen) {
    walkTo(1);
    waitForCheck();
    runtime.providers.set({{AgentProvider::claude, readyClaude()}});
    EXPECT_TRUE(runUntil([&] { return showsLabel(shown(), "Claude Code is ready"); }));
    EXPECT_TRUE(runUntil([&] { return showsLabel(shown(), "Ready"); }));
    walkTo(5);
    EXPECT_TRUE(showsLabel(shown(), "Projects: every project your agents work in, on one map."));
    EXPECT_FALSE(showsLabel(shown(), "Sign in to Claude Code or Codex any time in Settings \u203A Agents."));
    runtime.providers.set({});
    EXPECT_TRUE(runUntil([&] { return showsLabel(shown(), "Sign in to Claude Code or Codex any time in Settings \u203A Agents."); }));
    EXPECT_TRUE(showsLabel(shown(), "History: every page you visit, by day."));
}

TEST_F(OnboardingViewTest, TheDefaultBrowserCardFollowsTheDesktopAndARefusal) {
    walkTo(3);
    EXPECT_TRUE(runUntil([&] { return showsLabel(shown(), "Firefox is your default browser."); }));
    registry->refusal = "xdg-settings failed";
    click(buttonLabelled(shown(), "Make Default Browser"));
    EXPECT_TRUE(runUntil([&] { return !defaultBrowser.failure().get() ? false : showsLabel(shown(), *defaultBrowser.failure().get()); }));
    registry->refusal.reset();
    click(buttonLabelled(shown(), "Make Default Browser"));
    EXPECT_TRUE(runUntil([&] { return showsLabel(shown(), "Vesk is your default browser."); }));
    EXPECT_FALSE(buttonLabelled(shown(), "Make Default Browser"));
    registry->shown.reset();
    defaultBrowser.refresh();
    EXPECT_TRUE(runUntil([&] { return showsLabel(shown(), "No default browser is set."); }));
}

TEST_F(OnboardingViewTest, ThePrivacyLinksReadTermsThenPrivacyOnTheProductsHost) {
    walkTo(4);
    std::vector<std::pair<std::string, std::string>> links;
    for (auto* link : testing::all<Gtk::LinkButton>(shown())) links.emplace_back(link->get_label(), link->get_uri());
    const std::string host = update_feed::kProductDomain;
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0], std::pair(host + "/privacy", "https://" + host + "/privacy.html"));
    EXPECT_EQ(links[1], std::pair(std::string("Terms"), "https://" + host + "/terms.html"));
    EXPECT_EQ(links[2], std::pair(std::string("Privacy"), "https://" + host + "/privacy.html"));
    EXPECT_TRUE(showsLabel(shown(), "To " + host));
    auto texts = testing::labelTexts(shown());
    EXPECT_EQ(std::count(texts.begin(), texts.end(), " \u00B7 "), 1);
}

}  // namespace
}  // namespace vesk

/*
 * Checks that a private window starts from the normal windows' site permissions, keeps its own
 * answers to itself and lets go of its tabs and requests when it ends. The tests build a session
 * that does not save, open a private model on it, show a page in its tab and then send a capture
 * request through that tab's handler. The model turns an undecided request into an alert on
 * PromptingWindow, which keeps the completion until a test answers it or the model ends the alert.
 * Answers arrive in a vector, so an empty one means that the request is still waiting.
 */
#include <gtest/gtest.h>

#include "window_fixture.h"

namespace vesk::testing {
namespace {

using enum PermissionKind;

const SiteOrigin kMeet{"https", "meet.example", 0};

// A window whose platform side shows prompts and records them.
struct PromptingWindow : FakeWindow {
    bool visible = true;
    std::vector<PermissionAlert> alerts;
    // The completion of the alert that is open now; empty when none is.
    PermissionAlertEnded ended;
    bool isVisible() const override { return visible; }
    bool beginPermissionAlert(const PermissionAlert& alert, PermissionAlertEnded end) override {
        alerts.push_back(alert);
        ended = std::move(end);
        return true;
    }
    void endPermissionAlert() override {
        // Empties the member before calling, so the completion runs once even if the call leads
        // back here, and a new alert begun during the call keeps its own completion.
        if (auto end = std::exchange(ended, nullptr)) end(PermissionAlertResponse::other, false);
    }
};

std::shared_ptr<BrowserModel> privateWindow(const std::shared_ptr<BrowserSession>& session) {
    return BrowserModel::makePrivate(session, &Window::preferences(), TabLayout::horizontal, false,
                                     [](BrowserTab&) { return std::make_shared<FakePage>(); });
}

// The tab shows a page at `url`, as its web view reports.
void show(const TabPointer& tab, const std::string& url) {
    tab->materialize(false);
    tab->url.set(url);
}

// Asks for `kinds` from the tab's page; the answers go to `answers`.
void ask(const TabPointer& tab, std::vector<PermissionKind> kinds, std::vector<bool>& answers) {
    // A failed ASSERT leaves just this helper, not the test that called it; the test then goes on
    // with no answer added.
    ASSERT_TRUE(tab->mediaCaptureHandler);
    // The callback holds a reference to the vector, which must live until the request is answered.
    tab->mediaCaptureHandler(MediaCaptureAsk{tab->id(), kMeet, std::nullopt, std::move(kinds)},
                             [&answers](bool allow) { answers.push_back(allow); });
}

TEST(PrivateSession, DecisionsComeFromTheSessionAndStayInTheWindow) {
    auto session = BrowserSession::make(BrowserSession::Contents{.file = {Window::unsavedSessionPath()}, .saves = false});
    session->permissions()->set(PermissionDecision::allow, {camera}, kMeet);
    auto first = privateWindow(session);
    EXPECT_EQ(first->tabLayout.get(), TabLayout::horizontal);
    EXPECT_FALSE(first->sidebarVisible.get());
    // The window has a store of its own that falls back on the session's for what it has not
    // decided itself. That is how the camera's allow reaches it.
    EXPECT_EQ(first->permissions()->parent(), session->permissions());
    std::vector<bool> answers;
    show(first->tabs.get().front(), "https://meet.example/room");
    ask(first->tabs.get().front(), {camera}, answers);
    EXPECT_EQ(answers, std::vector<bool>{true}) << "the normal windows' allow holds without asking";

    // The deny goes into the window's own store and hides the allow there. The session's store
    // keeps its allow, which the next private window then sees.
    first->permissions()->set(PermissionDecision::deny, {camera}, kMeet);
    EXPECT_EQ(first->permissions()->decision(camera, kMeet), PermissionDecision::deny);
    EXPECT_EQ(session->permissions()->decision(camera, kMeet), PermissionDecision::allow);
    first->endPrivateSession();
    auto next = privateWindow(session);
    EXPECT_EQ(next->permissions()->decision(camera, kMeet), PermissionDecision::allow);
}

TEST(PrivateSession, EndingAnswersPromptsAndLetsGoOfTabs) {
    auto session = BrowserSession::make(BrowserSession::Contents{.file = {Window::unsavedSessionPath()}, .saves = false});
    auto model = privateWindow(session);
    auto frame = std::make_shared<PromptingWindow>();
    model->window = frame;
    auto tab = model->tabs.get().front();
    show(tab, "https://meet.example/room");
    std::vector<bool> answers;
    // Two kinds in one request make one alert that names both, and later one answer, not two.
    ask(tab, {camera, microphone}, answers);
    ASSERT_EQ(frame->alerts.size(), 1u);
    EXPECT_EQ(frame->alerts.front().message, "Allow meet.example to use your camera and microphone?");
    model->newTab();
    TabPointer other;
    // Picks out the new tab as the one that is not the first.
    for (const auto& each : model->tabs.get()) {
        if (each != tab) other = each;
    }
    ASSERT_TRUE(other);
    other->url.set("https://other.example/");
    model->close(other);
    ASSERT_EQ(model->closedTabCount(), 1);
    ASSERT_TRUE(answers.empty()) << "the other tab's close leaves this tab's request waiting";

    // Ending must answer what still waits: the page gets a single false, and the alert's
    // completion is used up on the way.
    model->endPrivateSession();
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(frame->ended) << "the alert is gone";
    EXPECT_TRUE(model->tabs.get().empty());
    EXPECT_FALSE(model->selected.get());
    EXPECT_EQ(model->closedTabCount(), 0);
    EXPECT_FALSE(tab->webView);

    Window normal("a b");
    normal.model->endPrivateSession();
    EXPECT_EQ(normal.model->tabs.get().size(), 2u) << "a normal window keeps everything";
}

TEST(PrivateSession, AlertsWaitForAVisibleWindowOnTheBrowsingSurface) {
    auto session = BrowserSession::make(BrowserSession::Contents{.file = {Window::unsavedSessionPath()}, .saves = false});
    auto model = privateWindow(session);
    auto frame = std::make_shared<PromptingWindow>();
    // The request is made while the window cannot be seen, so it is kept without an alert and
    // without an answer.
    frame->visible = false;
    model->window = frame;
    auto first = model->tabs.get().front();
    show(first, "https://meet.example/");
    std::vector<bool> answers;
    ask(first, {camera}, answers);
    EXPECT_TRUE(frame->alerts.empty());
    frame->visible = true;
    // The window is visible now, but the new tab becomes the selected one, so the first tab's
    // request goes on waiting until that tab is selected again.
    model->newTab();
    EXPECT_TRUE(frame->alerts.empty()) << "the selected tab asks nothing";
    model->select(first);
    ASSERT_EQ(frame->alerts.size(), 1u);
    frame->ended(PermissionAlertResponse::allow, true);
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(model->permissions()->decision(camera, kMeet), PermissionDecision::allow);
    EXPECT_EQ(session->permissions()->decision(camera, kMeet), PermissionDecision::ask) << "a private window's answer stays its own";
}

}  // namespace
}  // namespace vesk::testing

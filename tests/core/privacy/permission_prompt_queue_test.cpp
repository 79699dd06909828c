/*
 * Checks how asks from pages become waiting requests, how these are shown as alerts in a window,
 * and how one answer reaches everyone who asked. An ask goes to the queue, which answers it from
 * the store if it can; otherwise the request waits, and an alert appears once its tab is selected
 * in a browsing window. The fake window keeps the callback of the alert, and the test ends it by
 * hand. Answers are recorded in order as a name with yes or no, so the tests check both outcome
 * and sequence.
 */
#include <gtest/gtest.h>

#include "core/privacy/permission_prompt_queue.h"

namespace vesk {
namespace {

using enum PermissionKind;
using Response = PermissionAlertResponse;

// Port 0 stands for the default port of the scheme, so the alert texts show no port for these two,
// while 8080 is shown.
const SiteOrigin kMeet{"https", "meet.example", 0};
const SiteOrigin kChat{"https", "chat.example", 0};
const SiteOrigin kLocal{"http", "127.0.0.1", 8080};

// A window with tabs "a" and "b" showing meet.example; alerts are kept until the test ends them.
struct FakeWindow : PermissionPromptWindow {
    bool browsing = true;
    std::optional<std::string> selected = "a";
    std::vector<PermissionPromptTab> tabs{{"a", true, "https://meet.example/room"}, {"b", true, "https://meet.example/other"}};
    // Grows with each alert begun and is not shortened when one ends, so its size counts
    // presentations.
    std::vector<PermissionAlert> shown;
    // Holds a callback exactly while an alert is up, which is what alertUp reports.
    PermissionAlertEnded ended;

    bool showsBrowsing() const override { return browsing; }
    std::optional<std::string> selectedTabID() const override { return selected; }
    std::vector<PermissionPromptTab> promptTabs() const override { return tabs; }
    bool beginPermissionAlert(const PermissionAlert& alert, PermissionAlertEnded end) override {
        shown.push_back(alert);
        ended = std::move(end);
        return true;
    }
    // Ending from the queue's side counts as neither allow nor deny, so the request behind the
    // alert keeps waiting.
    void endPermissionAlert() override { answer(Response::other, false); }
    bool alertUp() const { return static_cast<bool>(ended); }
    void answer(Response response, bool remember) {
        // The callback is moved out and the member cleared before the call, because the queue may
        // begin the next alert from within it. Clearing afterwards would wipe out the new alert's
        // callback. With no alert up this does nothing.
        auto end = std::move(ended);
        ended = nullptr;
        if (end) end(response, remember);
    }
};

class PromptQueue : public ::testing::Test {
protected:
    // Asks and records the answers under `name`.
    void ask(const std::string& name, std::vector<PermissionKind> kinds, const SiteOrigin& origin = kMeet,
             std::string tab = "a", std::optional<SiteOrigin> top = std::nullopt) {
        queue->handle(MediaCaptureAsk{std::move(tab), origin, top, std::move(kinds)},
                      [this, name](bool allow) { answers.push_back(name + (allow ? " yes" : " no")); });
    }
    // Returns a copy, since responding changes the list the id comes from. An index past the end
    // throws.
    std::string requestID(std::size_t index) const { return queue->requests.get().at(index).id; }

    std::shared_ptr<PermissionStore> store = PermissionStore::make();
    std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
    // Uses store and window, so it has to be declared after both: members are initialised in the
    // order of declaration.
    std::shared_ptr<PermissionPromptQueue> queue = [this] {
        auto made = PermissionPromptQueue::make(store);
        made->setWindow(window);
        return made;
    }();
    std::vector<std::string> answers;
};

TEST_F(PromptQueue, DecidedAsksAreAnsweredAtOnce) {
    store->set(PermissionDecision::allow, {camera}, kMeet);
    store->set(PermissionDecision::deny, {microphone}, kChat);
    ask("empty", {});
    ask("allowed camera", {camera});
    ask("denied microphone", {microphone}, kChat);
    // One undecided kind is enough to ask, and the alert then names both kinds, including the
    // camera that is already allowed.
    ask("camera allowed, microphone undecided", {camera, microphone});
    EXPECT_EQ(answers, (std::vector<std::string>{"empty no", "allowed camera yes", "denied microphone no"}));
    ASSERT_EQ(queue->requests.get().size(), 1u);
    EXPECT_EQ(window->shown.at(0).message, "Allow meet.example to use your camera and microphone?");
}

TEST_F(PromptQueue, AlertTextsAndRememberedAllow) {
    ask("framed", {camera}, kLocal, "a", kMeet);
    ASSERT_EQ(window->shown.size(), 1u);
    // Refers into the vector of shown alerts, so it is good only until another alert is added.
    const PermissionAlert& alert = window->shown.front();
    EXPECT_EQ(alert.message, "Allow 127.0.0.1:8080 to use your camera?");
    EXPECT_EQ(alert.informative, "It is part of the page on meet.example. You can change this in Settings \u203a Privacy.");
    EXPECT_EQ(alert.rememberTitle, "Remember for 127.0.0.1:8080");
    window->answer(Response::allow, true);
    EXPECT_EQ(answers, std::vector<std::string>{"framed yes"});
    EXPECT_EQ(store->decision(camera, kLocal), PermissionDecision::allow);
    // The decision belongs to the asking origin, not to the page around it. The same frame in
    // another tab and on another site is therefore answered without a second alert.
    ask("again", {camera}, kLocal, "b", kChat);
    EXPECT_EQ(answers.back(), "again yes");
    EXPECT_EQ(window->shown.size(), 1u);
}

TEST_F(PromptQueue, AnAnswerOnDownloadsIsAlwaysKept) {
    ask("first", {automaticDownloads});
    ask("second", {automaticDownloads});
    ASSERT_EQ(queue->requests.get().size(), 1u);
    // The last argument asks not to remember, yet the deny is stored; for other kinds it would
    // leave the store untouched, as the next test shows for the camera.
    queue->respond(requestID(0), false, false);
    EXPECT_EQ(answers, (std::vector<std::string>{"first no", "second no"}));
    EXPECT_EQ(store->decision(automaticDownloads, kMeet), PermissionDecision::deny);
    ask("later", {automaticDownloads});
    EXPECT_EQ(answers.back(), "later no");
    EXPECT_TRUE(queue->requests.get().empty());
}

TEST_F(PromptQueue, AnEqualAskJoinsTheWaitingRequest) {
    ask("first", {camera});
    ask("second", {camera});
    ask("other tab", {camera}, kMeet, "b");
    ASSERT_EQ(queue->requests.get().size(), 2u);
    // The request of tab b waits without an alert because tab a is selected.
    EXPECT_EQ(window->shown.size(), 1u);
    window->answer(Response::deny, false);
    EXPECT_EQ(answers, (std::vector<std::string>{"first no", "second no"}));
    EXPECT_EQ(store->decision(camera, kMeet), PermissionDecision::ask);
    // The joined request has gone, so the one from the other tab has moved up to index 0.
    const std::string other = requestID(0);
    queue->respond(other, true, false);
    // A second response to the same id finds no request and must not call the asker again.
    queue->respond(other, true, false);
    EXPECT_EQ(answers.back(), "other tab yes");
    EXPECT_EQ(answers.size(), 3u);
}

TEST_F(PromptQueue, ARememberedAnswerSettlesWhatItDecides) {
    struct Case {
        const char* name;
        bool allow;
        std::vector<std::string> answers;
        std::size_t stillWaiting;
    };
    // Allowing the camera settles only the first ask, since the pair still lacks a microphone
    // decision: 3 of 4 wait. Denying it settles the pair too, as one denied kind denies the whole:
    // 2 wait. The other site is untouched even though it is framed in the same page.
    const std::vector<Case> cases{
        {"allowing the camera leaves the microphone and the pair waiting", true, {"camera yes"}, 3},
        {"denying the camera denies the pair, not the microphone or the other site", false,
         {"camera no", "pair no"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store is needed, or the answer remembered in the first case would settle the
        // asks of the second at once.
        store = PermissionStore::make();
        queue = PermissionPromptQueue::make(store);
        queue->setWindow(window);
        // The window is shared by both cases and still holds the callback of the earlier queue's
        // alert.
        window->ended = nullptr;
        answers.clear();
        ask("camera", {camera});
        ask("microphone", {microphone});
        ask("pair", {camera, microphone}, kMeet, "b");
        ask("other site", {camera}, kChat, "b", kMeet);
        queue->respond(requestID(0), c.allow, true);
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(queue->requests.get().size(), c.stillWaiting);
    }
}

TEST_F(PromptQueue, AlertsWaitForTheWindow) {
    window->browsing = false;
    ask("camera", {camera});
    EXPECT_TRUE(window->shown.empty());
    window->browsing = true;
    window->selected = "b";
    // The test changes the window's fields directly, so the queue has to be told to look again.
    queue->presentNextAlert();
    EXPECT_TRUE(window->shown.empty()) << "the selected tab asks nothing";
    window->selected = "a";
    queue->presentNextAlert();
    ASSERT_EQ(window->shown.size(), 1u);
    // Remember has no effect here: the outcome is no decision, so nobody is answered and the same
    // request is shown anew.
    window->answer(Response::other, true);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(window->shown.size(), 2u) << "a request whose alert ends otherwise is asked again";
}

TEST_F(PromptQueue, InlinePromptsShowNoAlert) {
    queue->setPresentsInline(true);
    ask("camera", {camera});
    EXPECT_TRUE(window->shown.empty());
    queue->setPresentsInline(false);
    ASSERT_EQ(window->shown.size(), 1u);
    // Switching to inline takes the alert down but keeps its request. It must not be presented
    // again as in the test above, because inline prompts now stand in for alerts.
    queue->setPresentsInline(true);
    EXPECT_FALSE(window->alertUp());
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(queue->requests.get().size(), 1u);
}

TEST_F(PromptQueue, PruningAndCancellingAnswerNo) {
    struct Case {
        const char* name;
        std::function<void(FakeWindow&, PermissionPromptQueue&)> change;
        std::vector<std::string> answers;
    };
    // What counts is the origin of the tab's page. When it changes, the framed ask falls as well,
    // although its own origin is another; a new path on the same origin changes nothing.
    const std::vector<Case> cases{
        {"same origin, other path", [](FakeWindow& w, auto& q) { w.tabs[0].url = "https://meet.example/next"; q.prune(); }, {}},
        {"another site", [](FakeWindow& w, auto& q) { w.tabs[0].url = "https://chat.example/"; q.prune(); },
         {"top no", "framed no"}},
        {"a page that is no web origin", [](FakeWindow& w, auto& q) { w.tabs[0].url = "about:blank"; q.prune(); },
         {"top no", "framed no"}},
        {"asleep", [](FakeWindow& w, auto& q) { w.tabs[0].hasPage = false; q.prune(); }, {"top no", "framed no"}},
        {"gone", [](FakeWindow& w, auto& q) { w.tabs.erase(w.tabs.begin()); q.prune(); }, {"top no", "framed no"}},
        {"closed", [](FakeWindow&, auto& q) { q.cancel("a"); }, {"top no", "framed no"}},
        {"window closed", [](FakeWindow&, auto& q) { q.cancelAll(); }, {"top no", "framed no", "b no"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *window = FakeWindow{};
        // The store is carried over on purpose or not at no cost: if cancelling stored a deny, the
        // asks of the following case, including the one from tab b, would be answered at once and
        // fail the comparison.
        queue = PermissionPromptQueue::make(store);
        queue->setWindow(window);
        answers.clear();
        ask("top", {camera});
        ask("framed", {microphone}, kLocal, "a", kMeet);
        ask("b", {camera}, kMeet, "b");
        c.change(*window, *queue);
        EXPECT_EQ(answers, c.answers);
        // Tab a stays selected throughout, so its alert must vanish together with its last
        // request, and the request of tab b never takes its place.
        EXPECT_EQ(window->alertUp(), !queue->requestsForTab("a").empty());
    }
}

}  // namespace
}  // namespace vesk

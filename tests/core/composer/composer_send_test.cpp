// The send on its own, over a real router and hub and a note that only records what it is asked:
// a question waits for the router and comes back when undone or when its route fails, a dispatched
// route launches its slip, and a task with nowhere to go opens the picker.
#include "core/composer/composer_send.h"

#include <gtest/gtest.h>

#include "core/agents/fake_tools.h"
#include "core/browser/window_fixture.h"
#include "core/composer/part_workspace.h"
#include "core/routing/fake_client.h"
#include "core/workspace/workspace_model.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::runUntil;

// A note that records what the send asks of it and clears itself as the composer does.
struct RecordingNote : ComposerSend::Host, ComposerAccess::Host, HeldTaskQueue::Host {
    Published<std::string>& text;
    int cleared = 0;
    std::vector<std::pair<std::string, std::optional<std::string>>> reopened;  // the draft and the reason
    std::vector<std::string> announced;

    explicit RecordingNote(Published<std::string>& field) : text(field) {}

    ProjectRouter::Request sendRequest() override {
        ProjectRouter::Request request;
        request.text = request.draft = text.get();
        return request;
    }
    bool readingHoldsSend(bool) override { return false; }
    void clearAfterSend() override {
        ++cleared;
        text.set("");
    }
    void reopenNote(const ComposerSentTask& sent, const std::optional<std::string>& message) override {
        reopened.emplace_back(sent.draft.text, message);
        text.set(sent.draft.text);
    }
    void announce(const std::string& message) override { announced.push_back(message); }
    void undoWindowEnded() override {}

    const AgentThread* accessThread() const override { return nullptr; }
    std::optional<std::string> chosenProject() const override { return std::nullopt; }
    bool asksAboutPage() const override { return false; }
    std::optional<std::string> shownProject() const override { return std::nullopt; }

    std::optional<AgentProject> heldProject(const std::string&) const override { return std::nullopt; }
    bool noteIsEmpty() const override { return text.get().empty(); }
    void heldStarted(const std::string&, const ComposerSentTask&) override {}
    void heldFailed(const ComposerSentTask&, const std::string&) override {}
    void heldReleased(const ComposerSentTask&, bool) override {}
    void reachChanged() override {}
};

class ComposerSendTest : public ::testing::Test {
protected:
    fake_tools::Harness h;
    testing::FakeClient client;
    Preferences preferences{h.temp / "preferences.json"};
    std::unique_ptr<WorkspaceModel> workspace = testing::partWorkspace(h, preferences, client);
    testing::Window window{"docs", {}, "docs"};
    std::weak_ptr<BrowserModel> front = window.model;

    Published<std::string> text;
    Published<ComposerDestination> destination;
    Published<std::vector<ComposerChip>> chips;
    Published<std::vector<RouteCandidate>> candidates;
    Published<ComposerPresentation> presentation{ComposerPresentation::floating};
    Published<bool> offline{false};
    Published<bool> waiting{false};
    Published<bool> opensThread{false};
    Published<bool> pickerOpen{false};
    Published<std::int64_t> focusRequest{0};
    ComposerTiming timing{.sendWait = 0.05};
    std::shared_ptr<AtWorkRows> tray = std::make_shared<AtWorkRows>();
    std::function<bool()> reduceMotion = [] { return true; };
    ComposerSend::Clock clock = [] { return now(); };

    RoutePreview preview{workspace->router()};
    ComposerRoute route{{text, destination, candidates, waiting, offline, preview, front},
                        workspace->composerWorkspace()};
    ComposerDrafts drafts;
    SendFlightCenter flight;
    RecordingNote note{text};
    ComposerAccess access{note, {workspace->access(), preferences, workspace->anywhere()}};
    HeldTaskQueue held{note,
                       {workspace->router(), workspace->projectLibrary(), workspace->anywhere(),
                        workspace->inputFilter(), h.temp / "Held", workspace->error()},
                       clock};
    ComposerSend send{
        note,
        {text, destination, chips, candidates, presentation, offline, waiting, opensThread, pickerOpen, focusRequest,
         preview, route, drafts, flight, timing, tray, reduceMotion, clock},
        {workspace->router(), workspace->hub(), workspace->composerWorkspace().actions, workspace->inputFilter(),
         workspace->allowWebsiteInteraction(), workspace->targetThreadID(), workspace->error(), access, held}};

    // A question about the page, sent: the router works out its answer.
    void askAboutThePage(bool openThread) {
        text.set("what does this page say");
        destination.set(ComposerDestination::page());
        ASSERT_TRUE(route.canSend());
        send.send(openThread);
        ASSERT_EQ(note.cleared, 1);
        ASSERT_TRUE(send.lastSend().get());
        ASSERT_TRUE(send.awaiting());
    }
};

TEST_F(ComposerSendTest, AnUndoneQuestionStopsTheRouterAndComesBackOnce) {
    askAboutThePage(false);
    EXPECT_TRUE(workspace->router().pending());
    EXPECT_TRUE(send.undoSend());
    EXPECT_FALSE(workspace->router().pending());
    EXPECT_FALSE(send.awaiting());
    EXPECT_EQ(send.lastSend().get(), std::nullopt);
    ASSERT_EQ(note.reopened.size(), 1u);
    EXPECT_EQ(note.reopened[0].first, "what does this page say");
    EXPECT_EQ(note.reopened[0].second, std::nullopt);
    EXPECT_FALSE(send.undoSend()) << "nothing is left to undo";
    EXPECT_EQ(note.reopened.size(), 1u);
}

TEST_F(ComposerSendTest, ARouteThatFailsBringsTheDraftBackWithItsReason) {
    askAboutThePage(false);
    send.routeFailed("The router could not be reached.");
    ASSERT_EQ(note.reopened.size(), 1u);
    EXPECT_EQ(note.reopened[0].second, "The router could not be reached.");
    EXPECT_FALSE(send.awaiting());
    EXPECT_EQ(send.lastSend().get(), std::nullopt) << "a task back in the note cannot be undone";
    send.routeFailed("again");
    EXPECT_EQ(note.reopened.size(), 1u) << "a later failure reopens nothing";
}

TEST_F(ComposerSendTest, ADispatchedRouteLaunchesItsSlipAndOpensItsThreadWhenAsked) {
    askAboutThePage(true);
    send.routeDispatched("thread-1");
    EXPECT_EQ(note.announced, std::vector<std::string>{"Sent to This page"});
    ASSERT_TRUE(flight.acknowledgment.get()) << "a question is acknowledged where it was asked";
    EXPECT_EQ(flight.acknowledgment.get()->projectName, "This page");
    EXPECT_FALSE(send.awaiting());
    ASSERT_TRUE(send.lastSend().get());
    EXPECT_EQ(send.lastSend().get()->threadID, "thread-1");
    EXPECT_EQ(flight.undoableThreadID.get(), "thread-1");
    EXPECT_EQ(workspace->hub().selectedThreadID.get(), "thread-1");
    EXPECT_FALSE(opensThread.get());
    send.routeDispatched("thread-2");
    EXPECT_EQ(note.announced.size(), 1u) << "a thread started elsewhere launches nothing";
}

TEST_F(ComposerSendTest, ATaskWithNowhereToGoOpensThePickerAndWaitsForTheChoice) {
    text.set("fix the export button");
    offline.set(true);
    send.send(false);
    EXPECT_TRUE(pickerOpen.get()) << "offline, the router cannot pick";
    EXPECT_EQ(note.cleared, 0);
    EXPECT_TRUE(send.takeChoice());
    EXPECT_FALSE(send.takeChoice()) << "the choice is taken once";

    pickerOpen.set(false);
    offline.set(false);
    send.send(false);
    EXPECT_TRUE(waiting.get()) << "the router is asked and the send waits for it";
    ASSERT_TRUE(runUntil([&] { return !waiting.get(); }));
    EXPECT_TRUE(pickerOpen.get()) << "no route came in time";
    EXPECT_TRUE(send.takeChoice());
    EXPECT_EQ(note.cleared, 0);
}

}  // namespace
}  // namespace vesk

// The route preview over a real router: which text and attachments its answer is still for, what the note shows
// while a newer answer is worked out, its debounce, and that it drops only its own routing.
#include "core/composer/route_preview.h"

#include <gtest/gtest.h>

#include "core/routing/fake_client.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::runUntil;

// Members are built in the order they are declared, and later ones take earlier ones: the filter
// takes the detector, the router the client and the library, the preview the router. Keep that
// order when adding one. The catalog is made by a callback that reads `projects` when it is
// called, not when the router is built.
class Preview : public ::testing::Test {
protected:
    testing::TempFolder library;
    testing::FakeClient client;
    SensitivePageDetector detector;
    ModelInputFilter filter{detector};
    std::vector<AgentProject> projects{project("alpha")};
    ProjectRouter router{client, library.path(), [this] { return ProjectRoutingCatalog(projects, 200); }};
    RoutePreview preview{router};
    ComposerChip docs = attached(ComposerChip::page("https://docs.example/", "Docs"));

    // Both are set on the router before a test body runs, so no request can start without them.
    void SetUp() override {
        router.inputFilter = &filter;
        router.anywhere = ProjectRouter::catchAllProject(library / "Anywhere");
    }

    // The path doubles as the project's id: route() names "/home/u/alpha" in its answer and must
    // match what is made here.
    static AgentProject project(const std::string& name) {
        AgentProject p;
        p.path = "/home/u/" + name;
        p.name = name;
        p.modifiedAt = now();
        p.isAvailable = true;
        return p;
    }
    // Works on its own copy of the chip. A chip that does not pass through here counts as merely
    // offered, which the matching cases below rely on.
    static ComposerChip attached(ComposerChip chip) {
        chip.attached = true;
        return chip;
    }
    static ProjectRouter::Request request(const std::string& text) {
        ProjectRouter::Request r;
        r.text = text;
        return r;
    }
    // Returns once the client has received a new call, so that route() has one to answer. The
    // count is taken before the start, since calls from earlier asks stay in the list.
    void ask(const std::string& text, const std::vector<ComposerChip>& chips) {
        std::size_t before = client.calls.size();
        preview.start(request(text), chips);
        ASSERT_TRUE(runUntil([&] { return client.calls.size() > before; }));
    }
    // Answers the newest call and waits for the router to publish the result. An ASSERT in a
    // helper leaves the helper alone, so the test body would still go on after a failure here.
    void route() {
        client.answer(client.calls.size() - 1,
                      R"({"mode":"project","project_id":"/home/u/alpha","confidence":0.9,"reason":"Because.",)"
                      R"("candidates":[],"title":"Export"})");
        ASSERT_TRUE(runUntil([&] { return std::holds_alternative<ProjectRouter::Routed>(router.state.get()); }));
    }
};

// One request serves all cases, and it is left unanswered: what a preview is for is settled when
// it starts, not when its answer comes.
TEST_F(Preview, MatchesTheTextInItsNormalFormOverTheSamePage) {
    ask("Fix the export button", {docs});
    struct Case {
        const char* name;
        std::string text;
        std::vector<ComposerChip> chips;
        bool matches;
    };
    // Case and runs of white space do not count, so "fix  the\nEXPORT button " is still the same
    // text. Of the chips, the attached ones count: an extra selection or a missing page breaks the
    // match, an offered page does not.
    const Case cases[] = {
        {"the same text", "Fix the export button", {docs}, true},
        {"case and spacing aside", "fix  the\nEXPORT button ", {docs}, true},
        {"other words", "Fix the export", {docs}, false},
        {"a selection attached too",
         "Fix the export button",
         {docs, attached(ComposerChip::selection("Export", std::nullopt))},
         false},
        {"the page taken off", "Fix the export button", {}, false},
        {"an offered page is not part of it",
         "Fix the export button",
         {docs, ComposerChip::page("https://b.example/", "B")},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(preview.matches(c.text, c.chips), c.matches);
    }
}

TEST_F(Preview, KeepsShowingTheLastAnswerWhileANewerOneRunsUnlessASendWaits) {
    ask("Fix the export button", {});
    route();
    // Without settling, the preview would have no earlier answer to show once the second request
    // puts the router back to routing.
    preview.settle(router.state.get());
    ask("Fix the export button styles", {});
    EXPECT_TRUE(std::holds_alternative<ProjectRouter::Routed>(preview.displayed(false))) << "the settled answer";
    EXPECT_TRUE(std::holds_alternative<ProjectRouter::Routing>(preview.displayed(true)))
        << "a waiting send sees the router";
    // Clearing also forgets the settled answer, so the last check no longer finds a routed state.
    preview.clear();
    EXPECT_FALSE(router.isRouting()) << "the preview's routing is cancelled";
    EXPECT_FALSE(std::holds_alternative<ProjectRouter::Routed>(preview.displayed(false)));
}

// The request goes straight to the router, as a send does, so the preview does not own it. It
// neither matches its text nor may cancel it.
TEST_F(Preview, ClearingLeavesARoutingThatIsNotAPreview) {
    ProjectRouter::Pending sending;
    sending.request = request("Fix the export button");
    sending.destination = ProjectRouter::Destination::automatic();
    router.start(std::move(sending));
    ASSERT_TRUE(router.isRouting());
    EXPECT_FALSE(preview.holds());
    EXPECT_FALSE(preview.matches("Fix the export button", {}));
    preview.clear();
    EXPECT_TRUE(router.isRouting());
}

TEST_F(Preview, ASecondScheduleReplacesTheFirstAndDropsTheRunningPreview) {
    ask("Fix the export button", {});
    int started = 0;
    // Scheduling cancels the running preview at once, before the delay has passed. The callback
    // itself waits for the event loop, even with a delay of zero, which is why the second call can
    // still replace it.
    preview.schedule(std::chrono::milliseconds(0), [&] { ++started; });
    EXPECT_FALSE(router.isRouting()) << "a newer text drops the preview being worked out";
    EXPECT_TRUE(preview.isScheduled());
    preview.schedule(std::chrono::milliseconds(0), [&] { ++started; });
    // The condition never holds, so this just lets the loop run long enough for both callbacks,
    // had the first one survived.
    runUntil([] { return false; }, 50);
    EXPECT_EQ(started, 1);
}

}  // namespace
}  // namespace vesk

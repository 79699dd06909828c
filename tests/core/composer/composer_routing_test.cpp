// The note's routing on its own, over a real router and a note that only records: when it asks
// the router, what a routed or failed answer does to a send waiting for it, and the user's choice
// of project by number, by cycling and after a send that found no route.
#include "core/composer/composer_routing.h"

#include <gtest/gtest.h>

#include "core/composer/note_parts.h"

namespace vesk {
namespace {

using ComposerRoutingTest = testing::NoteParts;

// `schedulePreview()` only sets the preview going, so the test looks at whether one is scheduled
// and needs no answer from the router.
TEST_F(ComposerRoutingTest, AsksTheRouterOnlyAboutALongEnoughTaskItMayPick) {
    struct Case {
        const char* name;
        std::string text;
        ComposerDestination destination;
        ComposerPresentation shown;
        bool offline;
        bool asks;
    };
    // The first row is the one that asks. Each row after it changes a single thing, whether the
    // text, the destination, the network or the presentation, so a failure points at one
    // condition.
    const Case cases[] = {
        {"a task of three words", "fix the export", ComposerDestination::automatic(), ComposerPresentation::floating,
         false, true},
        {"a task of two words", "fix export", ComposerDestination::automatic(), ComposerPresentation::floating, false,
         false},
        {"a chosen project", "fix the export", ComposerDestination::project(named("alpha").path),
         ComposerPresentation::floating, false, false},
        {"offline", "fix the export", ComposerDestination::automatic(), ComposerPresentation::floating, true, false},
        {"the start page's note", "fix the export", ComposerDestination::automatic(), ComposerPresentation::startPage,
         false, false},
    };
    // All four fields are written on each pass, so no row inherits a value from the row before.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        text.set(each.text);
        destination.set(each.destination);
        presentation.set(each.shown);
        offline.set(each.offline);
        routing.schedulePreview(false);
        EXPECT_EQ(preview.isScheduled(), each.asks);
        // One row's scheduled preview must not be counted as the next one's.
        routing.cancelPreview();
    }
}

TEST_F(ComposerRoutingTest, ARoutedAnswerShowsItsCandidatesAndAFailureOpensThePickerToSend) {
    text.set("fix the export button");
    send.send(false);
    ASSERT_TRUE(waiting.get()) << "the send waits for the router";
    AgentProject alpha = named("alpha"), beta = named("beta");
    // The answer is handed over directly, so the outcome does not depend on what the real router
    // would reply. The routed project becomes the first candidate with its reason, and the
    // alternates follow.
    routing.routerChanged(ProjectRouter::Routed{.project = alpha,
                                                .reason = "Its code has the export button.",
                                                .alternates = {RouteCandidate{beta, "It has a button too."}}});
    EXPECT_EQ(candidates.get(), (std::vector<RouteCandidate>{{alpha, "Its code has the export button."},
                                                             {beta, "It has a button too."}}));
    EXPECT_EQ(note.announced, std::vector<std::string>{"To alpha. Its code has the export button."});
    EXPECT_FALSE(waiting.get()) << "the route shows before the task goes";

    routing.cancelPreview();
    // The text is still in the note, and this second send waits as the first did. Only the answer
    // differs.
    send.send(false);
    ASSERT_TRUE(waiting.get());
    routing.routerChanged(ProjectRouter::Failed{"The router could not be reached."});
    EXPECT_FALSE(waiting.get());
    EXPECT_TRUE(pickerOpen.get());
    // `takeChoice()` also uses the choice up, so a second call here would give false.
    EXPECT_TRUE(send.takeChoice()) << "the project picked next sends the task";
    // Neither answer took the text out of the note, through two sends.
    EXPECT_EQ(note.cleared, 0);
}

TEST_F(ComposerRoutingTest, CyclingWalksTheCandidatesFromTheChosenOne) {
    std::vector<RouteCandidate> list;
    for (const char* name : {"alpha", "beta", "gamma"}) list.push_back({named(name), ""});
    candidates.set(list);
    struct Case {
        std::optional<std::string> from;  // none: the router picks
        bool forward;
        std::string to;
    };
    // The walk goes round at both ends: forward from gamma gives alpha, backward from alpha gives
    // gamma. With no project chosen, forward starts at the first candidate and backward at the
    // last.
    const Case cases[] = {
        {std::nullopt, true, "alpha"}, {std::nullopt, false, "gamma"}, {"alpha", true, "beta"},
        {"alpha", false, "gamma"},     {"gamma", true, "alpha"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE((each.from ? *each.from : "the router") + (each.forward ? " forward" : " backward"));
        destination.set(each.from ? ComposerDestination::project(named(*each.from).path)
                                  : ComposerDestination::automatic());
        // Opened again for each row, so that the check below shows `cycle()` closing it.
        pickerOpen.set(true);
        routing.cycle(each.forward);
        EXPECT_EQ(destination.get(), ComposerDestination::project(named(each.to).path));
        EXPECT_FALSE(pickerOpen.get());
    }
}

TEST_F(ComposerRoutingTest, APickedProjectSendsOnlyATaskThatWaitedForTheChoice) {
    // Read before anything is chosen, because a choice empties the recent list.
    auto pickable = route.pickable();
    ASSERT_FALSE(pickable.empty());
    text.set("fix the export button");
    // Numbers count from 1, so 0 and one past the size are the nearest that name no project. Both
    // leave the destination with the router.
    routing.pick(0);
    routing.pick(static_cast<int>(pickable.size()) + 1);
    EXPECT_EQ(destination.get(), ComposerDestination::automatic()) << "no project has that number";

    routing.pick(1);
    EXPECT_EQ(destination.get(), ComposerDestination::project(pickable[0].path));
    EXPECT_EQ(note.cleared, 0) << "a choice alone sends nothing";

    // From here the next choice also sends. Without this call `choose()` would only set the
    // destination, as `pick(1)` did above.
    send.awaitChoice();
    routing.choose(named("beta"));
    EXPECT_EQ(note.cleared, 1) << "the task that waited went to the project chosen";
    EXPECT_TRUE(send.lastSend().get());
    // `choose()` has used up the wait, so a later choice does not send again.
    EXPECT_FALSE(send.takeChoice());
}

}  // namespace
}  // namespace vesk

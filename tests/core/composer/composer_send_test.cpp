// The send on its own, over a real router and hub and a note that only records what it is asked:
// a question waits for the router and comes back when undone or when its route fails, a dispatched
// route launches its slip, and a task with nowhere to go opens the picker.
#include "core/composer/composer_send.h"

#include <gtest/gtest.h>

#include "core/composer/note_parts.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::runUntil;

class ComposerSendTest : public testing::NoteParts {
protected:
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

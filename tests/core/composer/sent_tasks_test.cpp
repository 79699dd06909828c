// The sends the note still holds, on their own: the undo window and what ends it, which send a
// started thread belongs to, and a pending send taken only once.
#include "core/composer/sent_tasks.h"

#include <gtest/gtest.h>

#include "support/testing.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using testing::runUntil;

// `undoable` comes before `sends` because the ledger is built with it and publishes the undoable
// thread there. `ended` counts the callbacks of windows that ran out.
class SentTasksTest : public ::testing::Test {
protected:
    Published<std::optional<std::string>> undoable;
    SentTasks sends{undoable};
    int ended = 0;

    SentTasks::Pending pending(const std::string& id, const std::string& text) {
        ComposerSentTask sent;
        sent.id = id;
        sent.draft.text = text;
        return {sent, ComposerSendContext{sent.draft, std::nullopt, false, text}, NoteFrame{}};
    }
    // The default window of ten seconds is far longer than a test, so a window ends by itself just
    // where a short one is given.
    void add(const std::string& id, bool undoable, std::chrono::milliseconds window = 10s) {
        sends.add(pending(id, id + " text"), undoable, window, [this] { ++ended; });
    }
};

// Three lifetimes are kept apart here: the last send, its undo window and the pending task, which
// outlives the window.
TEST_F(SentTasksTest, TheLastUndoableSendStaysUntilItsWindowEnds) {
    add("a", true, 50ms);
    ASSERT_TRUE(sends.last.get());
    EXPECT_EQ(sends.last.get()->id, "a");
    ASSERT_TRUE(runUntil([&] { return !sends.last.get(); }, 2000));
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(sends.find("a")) << "the task stays pending after its undo window";

    add("b", true, 50ms);
    add("c", false);
    EXPECT_FALSE(sends.last.get()) << "a send that cannot be undone ends the last one's window";
    // Waits three times b's window of 50 ms, so a timer left behind by "c" would have raised the
    // count to 2.
    testing::runUntil([] { return false; }, 150);
    EXPECT_EQ(ended, 1) << "an ended window does not run again";
}

TEST_F(SentTasksTest, AStartedThreadBelongsToTheLastSendOnlyWhenItIsItsOwn) {
    struct Case {
        const char* name;
        std::optional<std::string> sentID;
        std::optional<std::string> thread;  // the last send's thread after
    };
    // No send id means the router started the thread, which is taken as the last send's. A
    // different id leaves both the send and the published thread empty.
    const Case cases[] = {
        {"the router's dispatch of the last send", std::nullopt, "t1"},
        {"the last send's own start", "a", "t1"},
        {"another send's start", "other", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Adding "a" again starts over with no thread, so the third case does not see the "t1" of
        // the second.
        add("a", true);
        sends.started("t1", c.sentID);
        ASSERT_TRUE(sends.last.get());
        EXPECT_EQ(sends.last.get()->threadID, c.thread);
        EXPECT_EQ(undoable.get(), c.thread) << "the flight shows the thread that can be undone";
    }
    // The first thread a send gets is final: the later "t2" is ignored.
    sends.started("t1", "a");
    sends.started("t2", "a");
    EXPECT_EQ(sends.last.get()->threadID, std::optional<std::string>("t1")) << "a started thread stays";
}

// Adding "b" makes it the last send, so ending a's undo changes nothing visible. Both stay pending
// until they are taken or forgotten.
TEST_F(SentTasksTest, APendingSendIsTakenOnceAndEndingTheWindowKeepsIt) {
    add("a", true);
    add("b", true);
    sends.endUndo("a");
    ASSERT_TRUE(sends.last.get()) << "only its own send's window ends";
    sends.endUndo("b");
    EXPECT_FALSE(sends.last.get());
    auto taken = sends.take("a");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->context.text, "a text");
    EXPECT_FALSE(sends.take("a"));
    sends.forget("b");
    EXPECT_FALSE(sends.find("b"));

    sends.await("c");
    // Another id does not end the wait for "c".
    sends.stopAwaiting("d");
    EXPECT_EQ(sends.awaiting(), std::optional<std::string>("c"));
    sends.stopAwaiting("c");
    EXPECT_EQ(sends.awaiting(), std::nullopt);

    add("e", true, 50ms);
    // Clearing stops the timer but leaves the last send published. The count stays 0 because
    // ending a window by hand runs no callback either.
    sends.clear();
    testing::runUntil([] { return false; }, 150);
    EXPECT_TRUE(sends.last.get()) << "a cleared ledger's window no longer ends";
    EXPECT_EQ(ended, 0);
}

}  // namespace
}  // namespace vesk

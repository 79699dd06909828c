/*
 * Drives TranscriptReducer with short event sequences and compares the item list that results. The
 * reducer edits the list in place, so later apply calls in a test build on what earlier ones left,
 * and their order matters. Text, thinking and tool events find their item by id, and whether they
 * extend it, replace it or add a new one depends on the event and on what the list already holds.
 * The optional date is the moment of the event and ends up as the start or finish time of tool
 * steps.
 */
#include "core/transcripts/transcript_reducer.h"

#include "support/testing.h"

namespace vesk {
namespace {

using Event = AgentStreamEvent;
using Items = std::vector<TranscriptItem>;

// Two different moments, so a check can tell which apply call supplied a time.
const Date T1 = dateFromSecondsSince2001(10);
const Date T2 = dateFromSecondsSince2001(20);

// Sets just the id, name and status; a test that needs a preview or a finish time adds it itself.
ToolCall step(std::string id, ToolCall::Status status, std::string name = "Bash") {
    ToolCall call;
    call.id = std::move(id);
    call.name = std::move(name);
    call.status = status;
    return call;
}

// One date covers the whole batch, so a test that needs two moments makes two calls.
void apply(Items& items, std::initializer_list<Event> events, std::optional<Date> at = std::nullopt) {
    for (const auto& event : events) TranscriptReducer::apply(event, items, at);
}

TEST(TranscriptReducer, TextAppendsReplacesAndStreams) {
    Items items;
    // An empty first chunk must not open a message, or a blank one would show before any text
    // arrives.
    apply(items, {Event::text("a", "", true)});
    EXPECT_TRUE(items.empty());
    // With the flag true the text is a chunk and is appended: "H" then "i" gives "Hi", still
    // streaming.
    apply(items, {Event::text("a", "H", true), Event::text("a", "i", true)});
    EXPECT_EQ(items, (Items{AssistantMessage{"a", "Hi", true}}));
    // With the flag false the text is the whole message, so it replaces "Hi" instead of giving
    // "HiHello", and streaming ends.
    apply(items, {Event::text("a", "Hello", false)});
    EXPECT_EQ(items, (Items{AssistantMessage{"a", "Hello", false}}));
    // A whole text replaces even when it is empty. Thinking notes differ, as the next test shows.
    apply(items, {Event::text("a", "", false)});
    EXPECT_EQ(items, (Items{AssistantMessage{"a", "", false}}));

    // When two messages share an id, the chunk goes to the later one, and a finished message turns
    // back to streaming.
    Items twins{AssistantMessage{"a", "first", false}, AssistantMessage{"a", "second", false}};
    apply(twins, {Event::text("a", "!", true)});
    EXPECT_EQ(twins, (Items{AssistantMessage{"a", "first", false}, AssistantMessage{"a", "second!", true}}));
}

TEST(TranscriptReducer, EmptyWholeThinkingKeepsTheNote) {
    Items items;
    // The empty whole note comes first and adds no item; the two chunks then join as "Hm" + "m".
    apply(items, {Event::thinking("t", "", false), Event::thinking("t", "Hm", true), Event::thinking("t", "m", true)});
    EXPECT_EQ(items, (Items{ThinkingNote{"t", "Hmm"}}));
    // An empty whole note is ignored, so thinking that has already streamed in is not wiped. Only
    // a whole note with text replaces it.
    apply(items, {Event::thinking("t", "", false)});
    EXPECT_EQ(items, (Items{ThinkingNote{"t", "Hmm"}}));
    apply(items, {Event::thinking("t", "Whole", false)});
    EXPECT_EQ(items, (Items{ThinkingNote{"t", "Whole"}}));
}

TEST(TranscriptReducer, ToolStepsMergeByCallIdWithTimes) {
    Items items;
    // A step without a name falls back to "tool", with the summary "Tool". The named one keeps its
    // empty summary.
    ToolCall anonymous = step("x", ToolCall::Status::running, "");
    ToolCall named = step("y", ToolCall::Status::done);
    // The second step is already done when first seen, so T1 becomes both its start and its
    // finish. The running one has no finish yet.
    apply(items, {Event::tool(anonymous), Event::tool(named)}, T1);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].toolCall()->name, "tool");
    EXPECT_EQ(items[0].toolCall()->summary, "Tool");
    EXPECT_EQ(items[1].toolCall()->summary, "");
    EXPECT_EQ(items[1].toolCall()->startedAt, T1);
    EXPECT_EQ(items[1].toolCall()->finishedAt, T1);
    EXPECT_FALSE(items[0].toolCall()->finishedAt);

    // The same id with no name merges into the first item instead of adding a third. The start
    // stays T1, and going from running to failed sets the finish to T2.
    ToolCall result = step("x", ToolCall::Status::failed, "");
    result.resultPreview = "boom";
    apply(items, {Event::tool(result)}, T2);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].toolCall()->status, ToolCall::Status::failed);
    EXPECT_EQ(items[0].toolCall()->startedAt, T1);
    EXPECT_EQ(items[0].toolCall()->finishedAt, T2);
    EXPECT_EQ(items[0].toolCall()->resultPreview, "boom");

    // A step that had already stopped gets no finish time here.
    Items stopped{step("z", ToolCall::Status::done)};
    apply(stopped, {Event::tool(step("z", ToolCall::Status::done))}, T2);
    EXPECT_FALSE(stopped[0].toolCall()->finishedAt);
    // A finish time the report brings wins.
    Items reported{step("r", ToolCall::Status::running)};
    ToolCall finished = step("r", ToolCall::Status::done);
    finished.finishedAt = T1;
    apply(reported, {Event::tool(finished)}, T2);
    EXPECT_EQ(reported[0].toolCall()->finishedAt, T1);
}

TEST(TranscriptReducer, FinalTextNoticesAndErrors) {
    Items items;
    // Empty final text adds nothing, but an empty error still gets an item. The number in an id is
    // the item's index when it was added: "n0", then "e1".
    apply(items, {Event::finalText(""), Event::notice("note"), Event::error("")});
    EXPECT_EQ(items, (Items{TranscriptItem::notice({"n0", "note"}), TranscriptItem::error({"e1", ""})}));
    apply(items, {Event::finalText("Done.")});
    EXPECT_EQ(items.back(), TranscriptItem(AssistantMessage{"result", "Done.", false}));
    // The list already ends with an assistant message, so more final text does not add a fourth
    // item.
    apply(items, {Event::finalText("Again.")});
    EXPECT_EQ(items.size(), 3u);

    // Even an empty assistant message counts as the answer, so the final text adds no second one.
    Items withEmpty{AssistantMessage{"a", "", false}};
    apply(withEmpty, {Event::finalText("Done.")});
    EXPECT_EQ(withEmpty.size(), 1u);
}

TEST(TranscriptReducer, EndedClosesOpenStepsAndMessages) {
    ChangeSet changes;
    // The message and the steps at indexes 1 and 2 are open. The failed step, the note and the
    // change set, at 3 to 5, must come through untouched.
    Items base{AssistantMessage{"a", "x", true}, step("s1", ToolCall::Status::running),
               step("s2", ToolCall::Status::running), step("s3", ToolCall::Status::failed),
               ThinkingNote{"t", "hm"}, changes};
    struct Case {
        Event end;
        std::optional<Date> at;
        ToolCall::Status status;
    } cases[] = {{Event::ended(true), T2, ToolCall::Status::done},
                 {Event::ended(false), T2, ToolCall::Status::failed},
                 {Event::ended(true), std::nullopt, ToolCall::Status::done},
                 {Event::stopped(), T2, ToolCall::Status::stopped}};
    for (const auto& c : cases) {
        // The reducer changes the list it is given, so each case starts from a fresh copy.
        Items items = base;
        apply(items, {c.end}, c.at);
        ASSERT_EQ(items.size(), base.size());
        EXPECT_FALSE(items[0].assistantText()->isStreaming);
        for (int i : {1, 2}) {
            EXPECT_EQ(items[i].toolCall()->status, c.status);
            // In the case without a date the steps still close, but they carry no finish time.
            EXPECT_EQ(items[i].toolCall()->finishedAt, c.at);
        }
        EXPECT_EQ(items[3], base[3]);
        EXPECT_EQ(items[4], base[4]);
        EXPECT_EQ(items[5], base[5]);
    }
}

// A step the user stopped is not a failed step, even when the killed command then reports failing.
TEST(TranscriptReducer, AStoppedStepStaysStoppedWhenItsEndArrives) {
    Items items{step("s1", ToolCall::Status::running)};
    // The stop is applied first, so the failure that follows meets a stopped step and does not
    // change its status.
    apply(items, {Event::stopped(), Event::tool(step("s1", ToolCall::Status::failed))});
    EXPECT_EQ(items[0].toolCall()->status, ToolCall::Status::stopped);
    // A report of success is different: it does move a stopped step to done.
    apply(items, {Event::tool(step("s1", ToolCall::Status::done))});
    EXPECT_EQ(items[0].toolCall()->status, ToolCall::Status::done);
}

// Retry notices: each retry updates the one notice; after anything else a new one starts.
TEST(TranscriptReducer, RetryNoticesReplaceEachOtherUntilSomethingElseComes) {
    Items items;
    // The second retry changes the text but keeps the id "retry0", so the item stays the same one
    // in the list.
    apply(items, {Event::retrying("Retrying: a, attempt 1 of 10"), Event::retrying("Retrying: a, attempt 2 of 10")});
    EXPECT_EQ(items, (Items{TranscriptItem::notice({"retry0", "Retrying: a, attempt 2 of 10"})}));
    // The note in between ends the first run of retries. The next retry is added at index 2 as
    // "retry2", and "retry0" keeps its last text.
    apply(items, {Event::notice("note"), Event::retrying("Retrying: b, attempt 1 of 5")});
    EXPECT_EQ(items, (Items{TranscriptItem::notice({"retry0", "Retrying: a, attempt 2 of 10"}), TranscriptItem::notice({"n1", "note"}),
                            TranscriptItem::notice({"retry2", "Retrying: b, attempt 1 of 5"})}));
    EXPECT_TRUE(items[0].notice()->isRetry());
    EXPECT_FALSE(items[1].notice()->isRetry());
}

}  // namespace
}  // namespace vesk

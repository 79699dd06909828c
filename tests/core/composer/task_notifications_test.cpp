// Which finished turns notify, with which words.
#include <gtest/gtest.h>

#include "core/composer/task_notifications.h"

namespace vesk {
namespace {

using Notice = TaskNotifications::Notice;

// The turn's id comes from the thread's, so two calls with the same id describe one turn at two
// moments. The comparison of running with completed depends on that.
AgentThread thread(const std::string& id, AgentTurn::Status status, std::vector<TranscriptItem> items = {}) {
    AgentThread made;
    made.id = id;
    made.title = "Export invoices";
    AgentTurn turn;
    turn.id = id + "-turn";
    turn.status = status;
    turn.items = std::move(items);
    made.turns.push_back(turn);
    return made;
}

// The input is the raw text of the call, so a test can pass JSON or something that is not JSON.
TranscriptItem call(const std::string& name, const std::string& input) {
    ToolCall tool;
    tool.id = "t";
    tool.name = name;
    tool.inputPreview = input;
    return TranscriptItem(tool);
}

TranscriptItem said(const std::string& text) { return TranscriptItem(AssistantMessage{"m", text, false}); }

const TaskNotifications::Name name = [](const AgentThread&) { return std::string("app"); };

TEST(TaskNotifications, OnlyTheSameTurnGoingFromRunningToCompletedNotifies) {
    // No baseline means a first look: nothing is announced, but the states are returned to compare
    // with next time.
    auto [first, baseline] = TaskNotifications::notices(std::nullopt, {thread("A", AgentTurn::Status::running)}, name);
    EXPECT_TRUE(first.empty()) << "the first look only sets the baseline";
    struct Case {
        AgentTurn::Status now;
        AgentTurn::Origin origin;
        bool notifies;
    };
    // The last case completes like the first but comes from the log, and that alone keeps it
    // quiet.
    const Case cases[] = {{AgentTurn::Status::completed, AgentTurn::Origin::vesk, true},
                          {AgentTurn::Status::failed, AgentTurn::Origin::vesk, false},
                          {AgentTurn::Status::cancelled, AgentTurn::Origin::vesk, false},
                          {AgentTurn::Status::interrupted, AgentTurn::Origin::vesk, false},
                          {AgentTurn::Status::completed, AgentTurn::Origin::log, false}};
    for (const auto& c : cases) {
        AgentThread later = thread("A", c.now);
        later.turns.back().origin = c.origin;
        // Each case compares with the same baseline, so none depends on the one before.
        auto [list, seen] = TaskNotifications::notices(baseline, {later}, name);
        EXPECT_EQ(list.size(), c.notifies ? 1u : 0u);
        // The new state is recorded also when there is no notice, so a failed turn is not seen as
        // running at the next look.
        EXPECT_EQ(seen.at("A").status, c.now);
    }
    auto [unseen, _] = TaskNotifications::notices(baseline, {thread("B", AgentTurn::Status::completed)}, name);
    EXPECT_TRUE(unseen.empty()) << "a turn never seen running";
}

TEST(TaskNotifications, WordsOfEachKind) {
    // Gives a completed turn the items and, for a count other than zero, the denials. The result
    // is dereferenced unchecked, so use it for turns that do have a notice.
    auto notice = [](std::vector<TranscriptItem> items, std::int64_t denials = 0) {
        AgentThread made = thread("A", AgentTurn::Status::completed, std::move(items));
        if (denials) {
            AgentUsage usage;
            usage.permissionDenials = denials;
            made.turns.back().usage = usage;
        }
        return *TaskNotifications::notice(made, made.turns.back(), "app");
    };
    // An open question takes its words from the call's JSON input and needs the user, although the
    // turn itself is completed.
    EXPECT_EQ(notice({call("AskUserQuestion", R"({"questions":[{"question":"Which format?"}]})")}),
              (Notice{"A", Notice::Kind::needsYou, "app asks", "Which format?"}));
    // Input that cannot be parsed falls back to what was said before: its first line with text,
    // trimmed and without the final period.
    EXPECT_EQ(notice({said("\n\t Pick one of two.\nmore"), call("AskUserQuestion", "not json")}).body, "Pick one of two");
    // Denied permissions put the number to allow after the thread's title; one is written in the
    // singular.
    EXPECT_EQ(notice({}, 3), (Notice{"A", Notice::Kind::needsYou, "app needs your approval", "Export invoices · 3 actions to allow"}));
    EXPECT_EQ(notice({}, 1).body, "Export invoices · 1 action to allow");
    ChangeSet one;
    // Empty entries will do, as the words depend on how many files changed and not on which.
    one.files.resize(1);
    EXPECT_EQ(notice({TranscriptItem(one)}), (Notice{"A", Notice::Kind::done, "app", "Export invoices is done · 1 file changed"}));
    one.files.resize(2);
    EXPECT_EQ(notice({TranscriptItem(one)}).body, "Export invoices is done · 2 files changed");
    EXPECT_EQ(notice({}).body, "Export invoices is done");
    EXPECT_EQ(TaskNotifications::firstLine(std::nullopt), "the agent exited");
}

// The flag picks the callback, and each click reaches one of the two. An empty thread id reaches
// neither, so T1 and T2 are the sole entries.
TEST(TaskNotifications, AClickOpensTheThreadAndAnswerOpensItsReply) {
    TaskNotifications notifications;
    std::vector<std::string> opened, answered;
    notifications.openThread = [&](const std::string& id) { opened.push_back(id); };
    notifications.answer = [&](const std::string& id) { answered.push_back(id); };
    notifications.respond("T1", false);
    notifications.respond("T2", true);
    notifications.respond("", false);
    EXPECT_EQ(opened, std::vector<std::string>{"T1"});
    EXPECT_EQ(answered, std::vector<std::string>{"T2"});
}

}  // namespace
}  // namespace vesk

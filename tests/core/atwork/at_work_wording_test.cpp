// How rows are worded for seals and screen readers: plain status, tooltip, spoken status and label.

#include <tuple>

#include <gtest/gtest.h>

#include "core/atwork/at_work_rows.h"
#include "core/atwork/at_work_wording.h"

namespace vesk {
namespace {

using State = AtWorkRow::State;
using at_work_rows::row;

// Each state goes into a row and is worded twice, for the eye and for the ear. The spoken wording
// is compared whole at the fixed moment 1030, where the running row has no full minute behind it,
// so its status carries no duration.
TEST(AtWorkRowView, StatusLinesAndSpokenStatusByState) {
    const Calendar utc{"UTC"};
    struct Case {
        State state;
        std::string plain, spoken;
    };
    // An unknown count and a count of zero differ: doneWith(std::nullopt) says only "Done", while
    // doneWith(0) says "0 files changed". The seen form keeps "min" for 1 and 3 alike, but the
    // spoken form must switch from "minute" to "minutes".
    const Case cases[] = {
        {State::runningWith("Running ls"), "Running ls", "running, Running ls"},
        {State::quietFor(1), "No activity for 1 min", "no activity for 1 minute"},
        {State::quietFor(3), "No activity for 3 min", "no activity for 3 minutes"},
        {State::waiting(1, 0), "Needs your answer", "needs your answer"},
        {State::waiting(0, 2), "Needs your approval", "needs your approval"},
        {State::doneWith(1), "Done · 1 file changed", "done, 1 file changed"},
        {State::doneWith(0), "Done · 0 files changed", "done, 0 files changed"},
        {State::doneWith(std::nullopt), "Done", "done"},
        {State::doneWith(std::nullopt, 2), "Done · 2 steps failed", "done, 2 steps failed"},
        {State::failedWith("the agent exited"), "Failed · the agent exited", "failed, the agent exited"},
        {State::stopped(dateFromUnixSeconds(1000 + 3600)), "Stopped at ", "stopped by you"},
        {State{}, "Starting", "starting"},
    };
    for (const Case& c : cases) {
        const AtWorkRow r = row(c.state);
        // rfind from position 0 can match only at the start, so 0 means the line begins with the
        // expected words and a mismatch gives npos. A longer line passes, which the stopped row
        // needs because its time follows the prefix.
        EXPECT_EQ(AtWorkRowView::statusLine(r, utc).rfind(c.plain, 0), 0u) << AtWorkRowView::statusLine(r, utc);
        EXPECT_EQ(AtWorkRowView::spokenStatus(r, dateFromUnixSeconds(1030)), c.spoken);
    }
    // The prefix check above would also pass with no time at all, so the length is checked here
    // without fixing how the time is written.
    EXPECT_GT(AtWorkRowView::statusLine(row(State::stopped(dateFromUnixSeconds(1000))), utc).size(),
              std::string("Stopped at ").size()) << "the short time follows";
}

// Durations are cut down to whole minutes from the start at 1000: 59 seconds give no duration, 61
// give 1 minute, and 150 give 2 minutes with the other 30 seconds dropped.
TEST(AtWorkRowView, RunningForWholeMinutes) {
    const AtWorkRow r = row(State::runningWith("ls"), 1000);
    EXPECT_EQ(AtWorkRowView::spokenStatus(r, dateFromUnixSeconds(1059)), "running, ls");
    EXPECT_EQ(AtWorkRowView::spokenStatus(r, dateFromUnixSeconds(1061)), "running for 1 minute, ls");
    EXPECT_EQ(AtWorkRowView::spokenStatus(r, dateFromUnixSeconds(1150)), "running for 2 minutes, ls");
}

// The tooltip joins its parts with " · " and the spoken label with ", ". The label also takes the
// spoken status, hence "done" in lower case.
TEST(AtWorkRowView, HelpAndSpokenLabelJoinProjectTitleAgentAndStatus) {
    AtWorkRow r = row(State::doneWith(1));
    EXPECT_EQ(AtWorkRowView::help(r), "vesk · Fix the tray · Claude Code · Done · 1 file changed");
    EXPECT_EQ(AtWorkRowView::spokenLabel(r, dateFromUnixSeconds(2000)), "vesk, Fix the tray, Claude Code, done, 1 file changed");
    r.model = "claude-sonnet-4-5";
    EXPECT_NE(AtWorkRowView::help(r).find("Claude Code · "), std::string::npos);
    EXPECT_NE(AtWorkRowView::spokenLabel(r, dateFromUnixSeconds(2000)).find("Claude Code, "), std::string::npos);
}

TEST(TasksQuitQuestion, CountsTheTasks) {
    EXPECT_EQ(tasksQuitQuestion(1), "1 task is at work. Quit anyway?");
    EXPECT_EQ(tasksQuitQuestion(2), "2 tasks are at work. Quit anyway?");
    // What quitting stops agrees with the count the question asks about.
    const std::tuple<int, int, const char*> details[] = {
        {1, 0, "Quitting stops it."},
        {2, 0, "Quitting stops them."},
        {0, 1, "Quitting stops it."},
        {0, 3, "Quitting stops them."},
        {1, 1, "Quitting stops it and 1 download."},
        {2, 4, "Quitting stops them and 4 downloads."},
    };
    // With tasks present the pronoun follows the tasks alone and downloads are added by number: 2
    // and 4 give "them and 4 downloads". With no tasks the pronoun stands for the downloads, so 0
    // and 3 give just "them".
    for (const auto& [tasks, downloads, detail] : details) EXPECT_EQ(quitStopsDetail(tasks, downloads), detail);
}

}  // namespace
}  // namespace vesk

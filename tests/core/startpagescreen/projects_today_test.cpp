/*
 * Checks how agent threads and projects become the rows of a start page: threads that wait for the
 * user, threads that finished today and recent projects, plus the counts and names in the facts.
 * The tests date threads in seconds before a fixed kNow and use a UTC calendar, so results do not
 * depend on the clock or time zone. A thread's last turn decides its row, and the busy set keeps a
 * thread out of both lists. The rows are capped, while the facts count over the full list of
 * threads.
 */
#include "core/startpagescreen/projects_today.h"
#include "core/startpagescreen/start_texts.h"

#include <gtest/gtest.h>

#include "start_fixtures.h"

namespace vesk {
namespace {

using namespace start_fixtures;
using Status = AgentTurn::Status;

const Calendar kCalendar = Calendar::utc();
// A finished thread counts as today's only if it ended after this point, eight hours before kNow.
const Date kMidnight = Calendar::utc().startOfDay(kNow);  // kNow is 08:00

ProjectsToday make(const std::vector<AgentThread>& threads, const std::set<std::string>& busy = {},
                   const std::vector<AgentProject>& projects = {}, const std::set<std::string>& available = {}) {
    // The first callback returns each folder unchanged, so each path stands for its own project.
    // The second makes a name that is easy to recognise in a row, as in "in /p/shop".
    return ProjectsToday::make(
        threads, busy, projects, available,
        [](const std::string& folder) { return std::optional<std::string>(folder); },
        [](const AgentThread& t) { return "in " + t.projectPath; }, kNow, kCalendar);
}

// Serves waiting, finished and recent rows alike, since it needs nothing of a row but an id.
std::vector<std::string> ids(const auto& rows) {
    std::vector<std::string> result;
    for (const auto& row : rows) result.push_back(row.id);
    return result;
}

// Each thread tests one reason to be in or out. A question waits for less than 24 hours, so
// asked23h stays and asked24h goes. doneYesterday ended a minute before midnight. failedLast has a
// completed turn, but the failed one after it decides. logged is left out for the origin of its
// last turn, page for its kind, and noTurns and unfinished have no end time to go by. Waiting rows
// come newest first: denied at 100 seconds, then asked23h.
TEST(ProjectsToday, SortsThreadsIntoWaitingAndFinished) {
    auto logged = thread("log", {turn(Status::completed, ago(10))});
    logged.turns.back().origin = AgentTurn::Origin::log;
    auto page = thread("page", {turn(Status::completed, ago(10))});
    page.kind = AgentThread::Kind::page;
    const std::vector<AgentThread> threads{
        thread("asked23h", {turn(Status::completed, ago(23 * 3600), {ask(R"({"question":"Which?"})")})}),
        thread("asked24h", {turn(Status::completed, ago(24 * 3600), {ask("{}")})}),
        thread("denied", {turn(Status::completed, ago(100), {}, 1)}),
        thread("doneToday", {turn(Status::completed, ago(300))}),
        thread("doneYesterday", {turn(Status::completed, kMidnight - std::chrono::duration<double>(60))}),
        thread("failedLast", {turn(Status::completed, ago(10)), turn(Status::failed, ago(5))}),
        thread("busy", {turn(Status::completed, ago(10))}),
        thread("noTurns", {}),
        thread("unfinished", {turn(Status::completed, std::nullopt)}),
        logged,
        page,
    };
    // "elsewhere" matches no thread, so it adds nothing to the count of two running.
    auto today = make(threads, {"busy", "page", "elsewhere"});
    EXPECT_EQ(ids(today.waiting), (std::vector<std::string>{"denied", "asked23h"}));
    EXPECT_EQ(ids(today.finished), std::vector<std::string>{"doneToday"});
    EXPECT_EQ(today.running, 2) << "busy threads of every kind count";
    const auto& denied = today.waiting[0];
    EXPECT_EQ(denied.questions, 0);
    EXPECT_EQ(denied.approvals, 1);
    EXPECT_EQ(denied.agent, "Claude Code");
    EXPECT_EQ(denied.projectName, "in /p/shop");
    EXPECT_EQ(today.waiting[1].question, "Which?");

    // Questions take precedence over approvals: with two asks and three denials in one turn, the
    // denials are reported as 0.
    auto both = make({thread("both", {turn(Status::completed, ago(5), {ask("{}"), ask("{}")}, 3)})});
    ASSERT_EQ(both.waiting.size(), 1u);
    EXPECT_EQ(both.waiting[0].questions, 2);
    EXPECT_EQ(both.waiting[0].approvals, 0);
}

TEST(ProjectsToday, FinishedRowsCarryTheChangeSetUnlessUndone) {
    ChangeSet changes;
    changes.files.resize(3);
    changes.additions = 12;
    changes.deletions = 4;
    // Copied before the undo date is set, so the two change sets differ in that date alone.
    ChangeSet undone = changes;
    undone.undoneAt = ago(1);
    auto today = make({thread("kept", {turn(Status::completed, ago(10), {changes})}),
                       thread("undone", {turn(Status::completed, ago(20), {undone})}),
                       thread("none", {turn(Status::completed, ago(30))})});
    ASSERT_EQ(today.finished.size(), 3u);
    EXPECT_EQ(today.finished[0].files, 3);
    EXPECT_EQ(today.finished[0].additions, 12);
    EXPECT_EQ(today.finished[0].deletions, 4);
    // Undoing a change set does not remove the row; it then shows the same as a turn that had no
    // change set.
    for (int i : {1, 2}) {
        EXPECT_FALSE(today.finished[i].files);
        EXPECT_EQ(today.finished[i].additions + today.finished[i].deletions, 0);
    }
}

// A finished row's mark reads as the tray's does: failed steps or refused edits are no checkmark.
TEST(ProjectsToday, AFinishedRowWithFailedStepsIsMarkedFailed) {
    // The kind makes the difference below: a failed shell call counts as a failed step, while a
    // failed file change stands for a refused edit and is not counted among the steps.
    auto failing = [](std::string id, ToolCall::Kind kind) {
        ToolCall call;
        call.id = std::move(id);
        call.kind = kind;
        call.name = kind == ToolCall::Kind::shell ? "Bash" : "Write";
        call.summary = "step";
        if (kind == ToolCall::Kind::fileChange) call.files.push_back({"/p/a.txt", std::nullopt});
        call.status = ToolCall::Status::failed;
        return TranscriptItem(call);
    };
    auto today =
        make({thread("clean", {turn(Status::completed, ago(10))}),
              thread("steps", {turn(Status::completed, ago(20),
                                    {failing("1", ToolCall::Kind::shell), failing("2", ToolCall::Kind::shell)})}),
              thread("refused", {turn(Status::completed, ago(30), {failing("3", ToolCall::Kind::fileChange)})})});
    ASSERT_EQ(ids(today.finished), (std::vector<std::string>{"clean", "steps", "refused"}));
    EXPECT_EQ(today.finished[0].tone, TaskTone::done);
    EXPECT_EQ(today.finished[1].failedSteps, 2);
    EXPECT_EQ(today.finished[1].tone, TaskTone::failed);
    EXPECT_EQ(today.finished[2].tone, TaskTone::failed);
    // The tone is failed but the text still says Done, because the turn itself completed and only
    // steps within it failed.
    EXPECT_EQ(StartTexts::changes(today.finished[1], true), " \u00B7 Done \u00B7 2 steps failed");
    EXPECT_EQ(today.finished[2].failedSteps, 0) << "a task whose edits were refused failed; it is not done";
    EXPECT_EQ(StartTexts::changes(today.finished[2], true), " \u00B7 Failed");
}

TEST(ProjectsToday, KeepsTwoWaitingThreeFinishedAndFourRecentProjects) {
    std::vector<AgentThread> threads;
    // Ages grow with i, here and in the next loop, so w0 and f0 are the newest and the last of
    // each kind is the one cut off.
    for (int i = 0; i < 3; ++i)
        threads.push_back(thread("w" + std::to_string(i), {turn(Status::completed, ago(100 + i), {}, 1)},
                                 "/p/w" + std::to_string(i)));
    for (int i = 0; i < 4; ++i)
        threads.push_back(
            thread("f" + std::to_string(i), {turn(Status::completed, ago(10 + i))}, "/p/f" + std::to_string(i)));
    std::vector<AgentProject> projects;
    std::set<std::string> available;
    for (const auto* path : {"/p/w0", "/p/w2", "/p/f0", "/p/f3", "/p/a", "/p/b", "/p/c", "/p/gone"}) {
        AgentProject project;
        project.path = path;
        project.name = std::string(path).substr(3);
        // Read before the push, the size gives ages of 0, 1, 2 seconds and so on, so the projects
        // run from newest to oldest.
        project.modifiedAt = ago(static_cast<double>(projects.size()));
        projects.push_back(project);
        if (project.path != "/p/gone") available.insert(path);
    }
    // Of the eight projects, /p/gone is not available, which leaves a count of seven. /p/w0 and
    // /p/f0 already show in the rows above, so the recent list starts at /p/w2, and its limit of
    // four cuts off /p/c.
    auto today = make(threads, {}, projects, available);
    EXPECT_EQ(ids(today.waiting), (std::vector<std::string>{"w0", "w1"}));
    EXPECT_EQ(ids(today.finished), (std::vector<std::string>{"f0", "f1", "f2"}));
    EXPECT_EQ(today.projectCount, 7);
    // The third waiting and fourth finished threads were not shown, so their projects may recur.
    EXPECT_EQ(ids(today.recent), (std::vector<std::string>{"/p/w2", "/p/f3", "/p/a", "/p/b"}));
}

// In the first case the newer ask is truncated JSON, so the earlier one is used, with its text
// trimmed. A list entry with no question lets the top-level one through, but a blank question in
// the list does not, and the result is empty. A number as the question or a bare array gives none
// either.
TEST(ProjectsToday, QuestionReadsTheNewestAskThatParses) {
    const std::pair<std::vector<TranscriptItem>, std::optional<std::string>> cases[] = {
        {{ask(R"({"questions":[{"question":"  Earlier?\n"}]})"), ask(R"({"questions":[{"question":"Trunc)")},
         "Earlier?"},
        {{ask(R"({"questions":[{"header":"x"}],"question":"Top?"})")}, "Top?"},
        {{ask(R"({"questions":[{"question":"  "}],"question":"Top?"})")}, std::nullopt},
        {{ask(R"({"question":7})"), ask("[1]")}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [items, question] : cases) EXPECT_EQ(ProjectsToday::question(items), question);
}

// Texts are compared with the name trimmed and without regard to case, so " garden " repeats
// Garden. A blank description is passed over, and a readme that contains the name but says more is
// kept. A session title that says something new comes before the readme.
TEST(ProjectsToday, RecentDetailSkipsTextsThatOnlyRepeatTheName) {
    AgentProject project;
    project.name = "Garden";
    AgentSession session;
    session.title = " garden ";
    project.sessions.push_back(session);
    EXPECT_EQ(ProjectsToday::recentDetail(project), "");
    project.metadata = ProjectMetadata{};
    project.metadata->description = "  ";
    project.metadata->readme = "A Garden planner\n";
    EXPECT_EQ(ProjectsToday::recentDetail(project), "A Garden planner");
    project.sessions.front().title = "Fix the beds";
    EXPECT_EQ(ProjectsToday::recentDetail(project), "Fix the beds");
}

TEST(StartFacts, CountsEveryWaitingThreadAndNamesTheLatest) {
    std::vector<AgentThread> threads;
    // Here the ages shrink with i: w4 is the newest at 996 seconds, so the latest waiting thread
    // cannot be mistaken for the first in the list.
    for (int i = 0; i < 5; ++i)
        threads.push_back(thread("w" + std::to_string(i), {turn(Status::completed, ago(1000 - i), {}, 1)}));
    threads.push_back(thread("old question", {turn(Status::completed, ago(30 * 3600), {ask("{}")})}));
    threads.push_back(thread("yesterday", {turn(Status::completed, kMidnight - std::chrono::duration<double>(3600))}));
    threads.push_back(thread("done early", {turn(Status::completed, ago(600))}));
    threads.push_back(thread("done late", {turn(Status::completed, ago(60))}));
    // Ends at the same moment as the thread before it; the one listed first is expected to win.
    threads.push_back(thread("done late too", {turn(Status::completed, ago(60))}));
    auto pageBusy = thread("page busy", {turn(Status::running, std::nullopt)});
    pageBusy.kind = AgentThread::Kind::page;
    pageBusy.turns[0].startedAt = ago(5);
    threads.push_back(pageBusy);
    threads.push_back(thread("busy same start", {turn(Status::running, std::nullopt)}));
    // The same start as the page thread sets up another tie, which again goes to the one listed
    // first.
    threads.back().turns[0].startedAt = ago(5);
    threads.push_back(thread("busy no turns", {}));
    const std::set<std::string> busy{"page busy", "busy same start", "busy no turns"};
    auto name = [](const AgentThread& t) { return "name " + t.id; };
    auto today = ProjectsToday::make(threads, busy, {}, {}, {}, name, kNow, kCalendar);
    auto facts = ProjectsToday::facts(4, 2, threads, busy, today, name, kNow, kCalendar);
    EXPECT_EQ(facts.tabs, 4);
    EXPECT_EQ(facts.groups, 2);
    EXPECT_EQ(facts.atWork, 3);
    // Five are counted although the rows show only two. The question asked 30 hours ago is too old
    // to count.
    EXPECT_EQ(facts.waiting, 5);
    EXPECT_EQ(today.waiting.size(), 2u);
    EXPECT_EQ(facts.waitingThread, "w4");
    EXPECT_EQ(facts.runningThread, "page busy");
    ASSERT_TRUE(facts.lastFinished);
    EXPECT_EQ(*facts.lastFinished, (StartFacts::Finished{"done late", "name done late", ago(60)}));

    // threads[6] is "yesterday". The other thread has no turn and so no start time, yet it is
    // named as running when no busy thread has one.
    auto lone = ProjectsToday::facts(0, 0, {thread("busy no turns", {}), threads[6]}, {"busy no turns"}, today, name,
                                     kNow, kCalendar);
    EXPECT_EQ(lone.runningThread, "busy no turns");
    EXPECT_FALSE(lone.lastFinished) << "finished yesterday";
}

}  // namespace
}  // namespace vesk

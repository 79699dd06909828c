/*
 * Checks how a project's threads and the agents' own session logs merge into one sectioned list,
 * and how each entry's status line and the project's count line are worded. Threads are picked by
 * the project their folder resolves to, sessions already opened as threads are dropped, and the
 * remainder is grouped by status and ordered by time. The builders place times relative to a fixed
 * noon in UTC, so ages, weekdays and months come out the same on each run.
 */
#include "core/threadsscreen/thread_list.h"

#include "support/testing.h"

namespace vesk {
namespace {

using Kind = ThreadStatus::Kind;
using Mark = ThreadList::Mark;

const Calendar kUTC{"UTC"};
// Thursday 2026-12-17 12:00 UTC.
const Date kNow = Date(std::chrono::duration<double>(1'797'508'800.0));

Date ago(double seconds) { return kNow - std::chrono::duration<double>(seconds); }

// Starts 200 s and ends 100 s before kNow whatever the status, so a running turn reads 3:20
// elapsed.
AgentTurn turn(AgentTurn::Status status, std::vector<TranscriptItem> items = {}) {
    AgentTurn made;
    made.id = "T";
    made.status = status;
    made.startedAt = ago(200);
    made.finishedAt = ago(100);
    made.items = std::move(items);
    return made;
}

TranscriptItem call(const std::string& name) {
    ToolCall tool;
    tool.id = "call";
    tool.name = name;
    tool.status = ToolCall::Status::done;
    return TranscriptItem(tool);
}

AgentThread thread(const std::string& id, Date updated, std::vector<AgentTurn> turns = {},
                   const std::string& folder = "/work/app", AgentThread::Kind kind = AgentThread::Kind::project) {
    AgentThread made;
    made.id = id;
    made.kind = kind;
    made.title = "Thread " + id;
    made.projectPath = folder;
    made.provider = AgentProvider::claude;
    made.updatedAt = updated;
    made.turns = std::move(turns);
    return made;
}

AgentSession session(const std::string& id, AgentProvider provider, Date modified, std::optional<Date> started = {}) {
    AgentSession made;
    made.provider = provider;
    made.sessionID = id;
    made.title = "Session " + id;
    made.modifiedAt = modified;
    made.startedAt = started;
    return made;
}

// The nested root is tried before its parent, so /work/app/packages/ui/lib belongs to
// /work/app/packages/ui and not to /work/app. The added slash keeps a sibling such as /work/app2
// from matching, and a folder under no root gives nullopt.
std::optional<std::string> projectOf(const std::string& folder) {
    for (const char* root : {"/work/app/packages/ui", "/work/app", "/work/other"}) {
        std::string prefix = root;
        if (folder == prefix || folder.starts_with(prefix + "/")) return prefix;
    }
    return std::nullopt;
}

// Flattens each section to a string such as "Running: RUN", so one comparison covers titles,
// grouping and order.
std::vector<std::string> layout(const std::vector<ThreadList::Section>& sections) {
    std::vector<std::string> out;
    for (const auto& section : sections) {
        std::string line = section.title + ":";
        for (const auto& entry : section.entries) line += " " + entry.id();
        out.push_back(line);
    }
    return out;
}

TEST(ThreadList, SortsThreadsAndUnopenedSessionsIntoSections) {
    AgentThread opened = thread("OPENED", ago(50), {turn(AgentTurn::Status::completed)});
    // Written in capitals while the session has abc-1: the match ignores letter case but needs the
    // same provider, so the Claude session disappears and the Codex one stays.
    opened.cliSessionID = "ABC-1";
    std::vector<AgentThread> threads{
        thread("RUN", ago(5), {turn(AgentTurn::Status::running)}),
        thread("ASK", ago(10), {turn(AgentTurn::Status::completed, {call("AskUserQuestion")})}),
        thread("SUB", ago(300), {}, "/work/app/src"),
        opened,
        thread("PAGE", ago(1), {}, "/work/app", AgentThread::Kind::page),
        thread("ELSEWHERE", ago(1), {}, "/work/other"),
        thread("NESTED", ago(1), {}, "/work/app/packages/ui/lib"),
        thread("TIE", ago(300)),
    };
    std::set<std::string> busy{"RUN"};
    std::vector<AtWorkRow> tray;
    AgentProject project;
    project.path = "/work/app";
    project.name = "app";
    project.sessions = {session("abc-1", AgentProvider::claude, ago(40), ago(9'000'000)),  // opened as a thread
                        session("abc-1", AgentProvider::codex, ago(300)),                  // same id, other agent
                        session("old", AgentProvider::claude, ago(4000))};
    ThreadList::Sources sources{threads, busy, tray, projectOf};
    // PAGE is left out for its kind, ELSEWHERE and NESTED because projectOf gives them another
    // root. Earlier runs from newest to oldest: 50 s, three entries at 300 s, then 4000 s. At
    // equal age the two threads come before the session.
    EXPECT_EQ(layout(ThreadList::sections("/work/app", &project, sources)),
              (std::vector<std::string>{"Running: RUN", "Needs you: ASK", "Earlier: OPENED SUB TIE codex:abc-1 claude:old"}));
    // RUN, ASK, SUB, OPENED and TIE; sessions are not part of this count.
    EXPECT_EQ(ThreadList::threads("/work/app", sources).size(), 5u);
    // A folder with no threads and no project gives no sections at all, rather than empty ones.
    EXPECT_EQ(layout(ThreadList::sections("/work/nowhere", nullptr, sources)), std::vector<std::string>{});
}

TEST(ThreadList, StatusLines) {
    ChangeSet three;
    three.files = {ChangeSet::File{"a"}, ChangeSet::File{"b"}, ChangeSet::File{"c"}};
    ChangeSet one;
    one.files = {ChangeSet::File{"a"}};
    ChangeSet undone = one;
    undone.undoneAt = ago(60);
    struct Case {
        AgentThread thread;
        bool busy;
        std::optional<AtWorkRow::State> tray;
        Mark mark;
        std::string text;
    };
    // Ages come from updatedAt, not from the turn's finish 100 s ago: D at 300 s reads 5 min ago,
    // and F at 86,400 s falls on the previous UTC day. Elapsed time comes from the turn's start,
    // and in C the tray's quiet state replaces it. A has no turns, so its line is just the agent's
    // name.
    std::vector<Case> cases{
        {thread("A", ago(30)), false, {}, Mark::none, "Claude Code"},
        {thread("B", ago(30), {turn(AgentTurn::Status::running)}), true, {}, Mark::activity, "Running · 3:20"},
        {thread("C", ago(30), {turn(AgentTurn::Status::running)}), true, AtWorkRow::State::quietFor(12), Mark::quietRing,
         "No activity for 12 min"},
        {thread("D", ago(300), {turn(AgentTurn::Status::completed, {TranscriptItem(three)})}), false, {}, Mark::ok,
         "Done · 3 files changed · 5 min ago"},
        {thread("E", ago(300), {turn(AgentTurn::Status::completed, {TranscriptItem(one)})}), false, {}, Mark::ok,
         "Done · 1 file changed · 5 min ago"},
        {thread("F", ago(86'400), {turn(AgentTurn::Status::completed)}), false, {}, Mark::ok, "Done · Yesterday"},
        {thread("G", ago(30), {turn(AgentTurn::Status::completed, {call("AskUserQuestion")})}), false, {}, Mark::needsYou,
         "Needs your answer"},
        {thread("H", ago(7200), {turn(AgentTurn::Status::failed)}), false, {}, Mark::bad, "Failed · 2 h"},
        {thread("I", ago(30), {turn(AgentTurn::Status::completed, {TranscriptItem(undone)})}), false, {}, Mark::undone,
         "Changes undone · now"},
    };
    for (const auto& each : cases) {
        ThreadList::Entry entry{each.thread, ThreadStatus::of(each.thread, each.busy, each.tray), std::nullopt};
        auto line = ThreadList::statusLine(entry, kNow, kUTC);
        EXPECT_EQ(line.mark, each.mark) << each.thread.id;
        EXPECT_EQ(line.text, each.text) << each.thread.id;
    }
    // An entry without a thread takes its agent and time from the session: 120 s gives 2 min.
    ThreadList::Entry fromLog{std::nullopt, {}, session("s", AgentProvider::codex, ago(120))};
    EXPECT_EQ(ThreadList::statusLine(fromLog, kNow, kUTC).text, "Codex · 2 min ago");
}

TEST(ThreadList, CountsLineCountsEverySessionSinceTheEarliestMonth) {
    AgentProject project;
    project.path = "/work/app";
    project.modifiedAt = ago(10);
    EXPECT_EQ(ThreadList::countsLine(0, nullptr, kUTC), "0 threads");
    EXPECT_EQ(ThreadList::countsLine(1, &project, kUTC), "1 thread");
    // Started in March; modified in November without a start.
    project.sessions = {session("a", AgentProvider::codex, ago(200), Date(std::chrono::duration<double>(1'773'000'000.0))),
                        session("b", AgentProvider::claude, Date(std::chrono::duration<double>(1'794'000'000.0)))};
    EXPECT_EQ(ThreadList::countsLine(1, &project, kUTC), "1 thread · 2 sessions since March");
    // The session with the March start remains, so the count turns singular and the month stays.
    project.sessions.pop_back();
    EXPECT_EQ(ThreadList::countsLine(2, &project, kUTC), "2 threads · 1 session since March");
}

}  // namespace
}  // namespace vesk

/*
 * Checks how AtWorkModel turns agent threads into rows with a state, an order and short texts. The
 * AtWorkRows tests call its static functions on hand-built threads and a fixed present, so the
 * results follow from the inputs alone. The AtWorkModelTest fixture puts the model over a real
 * AgentHub with a fake launcher: a test starts a run, changes its items or ends it, and waits for
 * the rows to follow. There the model reads its time from a clock that moves only when a test
 * advances it, while waits for queued work and timers take real time.
 */
#include "core/atwork/at_work.h"

#include <gtest/gtest.h>

#include "core/threads/hub_fakes.h"
#include "support/testing.h"

namespace vesk {
namespace {

using State = AtWorkRow::State;
using Status = AgentTurn::Status;
using namespace std::chrono_literals;

// Passed to rowsFrom as the present, and ago() counts back from it, so an age such as 61 s is
// exact however long the test takes.
const Date kNow = dateFromUnixSeconds(1'800'000'000);
Date ago(double seconds) { return kNow - std::chrono::duration<double>(seconds); }

ToolCall call(ToolCall::Kind kind, std::string name, std::string summary, std::vector<std::string> files = {}) {
    ToolCall c;
    // Two calls with the same name and summary get the same id. Two question() items in one turn
    // therefore share one, and they must still count as two.
    c.id = name + summary;
    c.kind = kind;
    c.name = std::move(name);
    c.summary = std::move(summary);
    for (auto& path : files) c.files.push_back({path, std::nullopt});
    return c;
}
TranscriptItem question() { return call(ToolCall::Kind::other, "AskUserQuestion", "Which colour?"); }
TranscriptItem thinking() { return ThinkingNote{"t", "hm"}; }
// The argument serves as the summary and so as part of the id: "1" gives "Write1". A turn whose
// file changes are all like this ends as failed, while failed shell commands leave it done with a
// count of failed steps.
TranscriptItem refusedWrite(std::string id) {
    ToolCall c = call(ToolCall::Kind::fileChange, "Write", id, {"/p/hello.txt"});
    c.status = ToolCall::Status::failed;
    return c;
}
TranscriptItem failedCommand(std::string id) {
    ToolCall c = call(ToolCall::Kind::shell, "Bash", id);
    c.status = ToolCall::Status::failed;
    return c;
}
TranscriptItem errorItem(std::string text) { return TranscriptItem::error({"e", std::move(text)}); }

// Makes a thread with a single turn. The project path and title come from the id, so "A" gives
// "/p/A" and "Task A", which later tests expect in the row. A turn still running passes {} for
// finished.
AgentThread thread(std::string id, Status status, Date started, std::optional<Date> finished,
                   std::vector<TranscriptItem> items = {}) {
    AgentThread t;
    t.id = std::move(id);
    t.projectPath = "/p/" + t.id;
    t.title = "Task " + t.id;
    AgentTurn turn;
    turn.id = "turn-" + t.id;
    turn.status = status;
    turn.startedAt = started;
    turn.finishedAt = finished;
    turn.items = std::move(items);
    turn.model = "turn-model";
    t.turns.push_back(std::move(turn));
    return t;
}

// The tests fill this by position, so the order of the fields matters: in the cases below the
// fourth braces hold lastEvent, and a thread missing from a map simply has no live value.
struct Inputs {
    std::vector<AgentThread> threads;
    std::set<std::string> busy;
    std::map<std::string, std::vector<TranscriptItem>> liveItems;
    std::map<std::string, Date> lastEvent;
    std::map<std::string, int> eventCounts;
    std::map<std::string, std::string> liveModels;
    std::vector<AtWorkRow> rows() const {
        return AtWorkModel::rowsFrom({threads, busy, liveItems, lastEvent, eventCounts, liveModels}, kNow,
                                     [](const AgentThread& t) { return "name " + t.id; });
    }
};

// Reads the first row alone, so it suits inputs with one thread. An empty result means that the
// thread gets no row, which is different from a row with the default State{}.
std::optional<State> stateOf(const Inputs& inputs) {
    auto rows = inputs.rows();
    if (rows.empty()) return std::nullopt;
    return rows.front().state;
}

TEST(AtWorkRows, StateOfOneThread) {
    // Denials count only when there is no question: two questions with one denial give waiting(2,
    // 0), and a denial alone gives waiting(0, 1).
    auto denied = [](AgentThread t, int count) {
        t.turns.back().usage = AgentUsage{};
        t.turns.back().usage->permissionDenials = count;
        return t;
    };
    // An answer turns a waiting row into a done one and shortens its stay. Unanswered, the
    // question still shows after 23 h; answered, the row is gone 660 s after the turn finished.
    auto answered = [](AgentThread t) {
        t.turns.back().answeredAt = kNow;
        return t;
    };
    // A turn that comes from the log gives no row, even when its thread is in the busy set.
    auto fromLog = [](AgentThread t) {
        t.turns.back().origin = AgentTurn::Origin::log;
        return t;
    };
    struct Case {
        const char* what;
        Inputs inputs;
        std::optional<State> expected;
    };
    // Quiet time is counted in whole minutes since the last event: 61 s gives quietFor(1) and 150
    // s gives quietFor(2). Without an event the turn's start is used, so 70 s gives quietFor(1). A
    // turn 3 s old keeps State{} although it already has items; at 30 s the step shows. Rows of
    // ended turns are dropped with age: a done turn is there at 300 s, a stopped one is gone at
    // 660 s, and an open question lasts past 23 h but not 25 h. A running turn outside the busy
    // set has no row.
    Case cases[] = {
        {"no turns", {{AgentThread{.id = "A"}}, {"A"}}, std::nullopt},
        {"from the log, busy", {{fromLog(thread("A", Status::running, ago(30), {}))}, {"A"}}, std::nullopt},
        {"busy 3 s with items", {{thread("A", Status::running, ago(3), {}, {thinking()})}, {"A"}}, State{}},
        {"last change 61 s ago",
         {{thread("A", Status::running, ago(120), {})}, {"A"}, {}, {{"A", ago(61)}}},
         State::quietFor(1)},
        {"last change 150 s ago",
         {{thread("A", Status::running, ago(120), {})}, {"A"}, {}, {{"A", ago(150)}}},
         State::quietFor(2)},
        {"no last event, 70 s", {{thread("A", Status::running, ago(70), {})}, {"A"}}, State::quietFor(1)},
        {"30 s, thinking",
         {{thread("A", Status::running, ago(30), {}, {thinking()})}, {"A"}},
         State::runningWith("Thinking")},
        {"30 s, retrying the model call",
         {{thread("A", Status::running, ago(30), {},
                  {thinking(), TranscriptItem::notice({"retry1", "Retrying: overloaded, attempt 2 of 10"})})},
          {"A"}},
         State::runningWith("Retrying: overloaded, attempt 2 of 10")},
        {"live items win",
         {{thread("A", Status::running, ago(30), {}, {thinking()})}, {"A"}, {{"A", {AssistantMessage{"m", "x"}}}}},
         State::runningWith("Writing the answer")},
        {"two questions and a denial",
         {{denied(thread("A", Status::completed, ago(400), ago(300), {question(), question()}), 1)}},
         State::waiting(2, 0)},
        {"one denial", {{denied(thread("A", Status::completed, ago(400), ago(300)), 1)}}, State::waiting(0, 1)},
        {"done, no change set", {{thread("A", Status::completed, ago(400), ago(300))}}, State::doneWith(std::nullopt)},
        {"done, two steps failed",
         {{thread("A", Status::completed, ago(400), ago(300), {failedCommand("1"), failedCommand("2")})}},
         State::doneWith(std::nullopt, 2)},
        {"every edit refused",
         {{thread("A", Status::completed, ago(400), ago(300), {refusedWrite("1"), refusedWrite("2")})}},
         State::failedWith("No file changed: the task was Read only. Follow up with Can edit files.")},
        {"needs you after 23 h",
         {{thread("A", Status::completed, ago(90000), ago(23 * 3600), {question()})}},
         State::waiting(1, 0)},
        {"needs you after 25 h",
         {{thread("A", Status::completed, ago(95000), ago(25 * 3600), {question()})}},
         std::nullopt},
        {"answered",
         {{answered(thread("A", Status::completed, ago(400), ago(300), {question()}))}},
         State::doneWith(std::nullopt)},
        {"answered, 11 min",
         {{answered(thread("A", Status::completed, ago(700), ago(660), {question()}))}},
         std::nullopt},
        {"failed with a first line",
         {{thread("A", Status::failed, ago(100), ago(50), {errorItem("Disk full.\nmore")})}},
         State::failedWith("Disk full")},
        {"failed without error",
         {{thread("A", Status::failed, ago(100), ago(50))}},
         State::failedWith("the agent exited")},
        {"failed, blank first line",
         {{thread("A", Status::failed, ago(100), ago(50), {errorItem("   \nreal reason")})}},
         State::failedWith("the agent exited")},
        {"stopped by quitting", {{thread("A", Status::interrupted, ago(100), ago(50))}}, State::stopped(ago(50))},
        {"stopped by quitting 11 min ago", {{thread("A", Status::interrupted, ago(700), ago(660))}}, std::nullopt},
        {"cancelled 11 min ago", {{thread("A", Status::cancelled, ago(700), ago(660))}}, std::nullopt},
        {"cancelled", {{thread("A", Status::cancelled, ago(100), ago(50))}}, State::stopped(ago(50))},
        {"running, not busy", {{thread("A", Status::running, ago(100), ago(50))}}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(stateOf(c.inputs), c.expected) << c.what;
}

// The one reading every view takes of a state: done with failed steps looks failed.
TEST(AtWorkRows, EachStateHasOneTone) {
    const std::pair<State, TaskTone> cases[] = {
        {State{}, TaskTone::atWork},
        {State::runningWith("Running sleep"), TaskTone::atWork},
        {State::quietFor(2), TaskTone::quiet},
        {State::waiting(1, 0), TaskTone::needsYou},
        {State::doneWith(3), TaskTone::done},
        {State::doneWith(3, 2), TaskTone::failed},
        {State::failedWith("Disk full"), TaskTone::failed},
        {State::stopped(kNow), TaskTone::stopped},
    };
    for (const auto& [state, tone] : cases) EXPECT_EQ(state.tone(), tone) << static_cast<int>(state.kind);
}

// The project key of a page thread is the host of its address, "page" when it has no page, and
// empty when the address can't be read. Other threads use their project path.
TEST(AtWorkRows, FieldsKeysAndModels) {
    AgentThread page = thread("P", Status::completed, ago(100), ago(50));
    page.kind = AgentThread::Kind::page;
    page.page = PageReference{"https://docs.example.org/a?b", "Docs"};
    AgentThread noPage = page, badPage = page;
    // The copies need ids of their own because byID below is keyed by id; with "P" kept, one row
    // would replace another.
    noPage.id = "N";
    noPage.page.reset();
    badPage.id = "B";
    badPage.page->url = "not an address";
    AgentThread busy = thread("A", Status::running, ago(30), {});
    AgentThread busyNoLive = thread("C", Status::running, ago(20), {});

    // Only "A" has an event count and a live model. "C" is busy too but has no live model, so its
    // row falls back to the model of its turn.
    Inputs inputs{{page, noPage, badPage, busy, busyNoLive}, {"A", "C"}, {}, {}, {{"A", 4}}, {{"A", "live-model"}}};
    auto rows = inputs.rows();
    std::map<std::string, AtWorkRow> byID;
    for (auto& row : rows) byID[row.id] = row;
    EXPECT_EQ(byID["P"].projectKey, "docs.example.org");
    EXPECT_EQ(byID["N"].projectKey, "page");
    EXPECT_EQ(byID["B"].projectKey, "");
    EXPECT_EQ(byID["A"].projectKey, "/p/A");
    EXPECT_EQ(byID["A"].projectName, "name A");
    EXPECT_EQ(byID["A"].title, "Task A");
    EXPECT_EQ(byID["A"].eventCount, 4);
    EXPECT_EQ(byID["A"].model, "live-model");
    EXPECT_EQ(byID["C"].model, "turn-model") << "busy without a live model";
    EXPECT_EQ(byID["P"].model, "turn-model");
    EXPECT_EQ(byID["P"].finishedAt, ago(50));
}

TEST(AtWorkRows, DisplayOrderSharesTheFirstThreePlaces) {
    auto named = [](std::vector<const char*> ids) {
        std::vector<AtWorkRow> rows;
        for (auto id : ids) rows.push_back({.id = id});
        return rows;
    };
    auto ids = [](const std::vector<AtWorkRow>& rows) {
        std::string text;
        for (auto& row : rows) text += row.id + " ";
        return text;
    };
    // W rows claim the first three places, and R rows get what is left of them but stand in front.
    // With two of each, one place remains for R1, giving R1 W1 W2, then R2, then F1. With four W
    // rows nothing remains: W1 W2 W3 come first, then R1, then W4.
    EXPECT_EQ(ids(AtWorkModel::ordered(named({"R1", "R2"}), named({"W1", "W2"}), named({"F1"}))), "R1 W1 W2 R2 F1 ");
    EXPECT_EQ(ids(AtWorkModel::ordered(named({"R1"}), named({}), named({"F1"}))), "R1 F1 ");
    EXPECT_EQ(ids(AtWorkModel::ordered(named({"R1"}), named({"W1", "W2", "W3", "W4"}), named({}))), "W1 W2 W3 R1 W4 ");
    EXPECT_EQ(ids(AtWorkModel::ordered(named({}), named({"W1"}), named({"F1", "F2", "F3"}))), "W1 F1 F2 F3 ");

    // Sorted newest first; equal start times keep the threads' order.
    Inputs inputs{{thread("old", Status::running, ago(40), {}), thread("new", Status::running, ago(20), {}),
                   thread("same", Status::running, ago(20), {}),
                   thread("doneLate", Status::completed, ago(400), ago(10)),
                   thread("doneEarly", Status::completed, ago(400), ago(100))},
                  {"old", "new", "same"}};
    // "new" and "same" both started 20 s ago and stay in input order, ahead of "old" at 40 s
    // although it was listed first. The busy rows come before the finished ones.
    EXPECT_EQ(ids(inputs.rows()), "new same old doneLate doneEarly ");
}

TEST(AtWorkRows, StepsAndOverflow) {
    // An item without a step of its own is passed over: this notice leaves the step to the message
    // before it. When nothing names a step, as with an empty list or a lone error, the text is
    // "Reading the request".
    EXPECT_EQ(AtWorkModel::liveStep({AssistantMessage{"m", "x"}, TranscriptItem::notice({"n", "x"})}), "Writing the answer");
    EXPECT_EQ(AtWorkModel::liveStep({}), "Reading the request");
    EXPECT_EQ(AtWorkModel::liveStep({errorItem("x")}), "Reading the request");
    EXPECT_EQ(AtWorkModel::liveStep({ChangeSet{}}), "Checking the changes");
    // Read and edit steps take the path from the call's files, not its summary: "d.txt" is the
    // summary, yet the text says c/d.txt. A web address is cut to its host, while other web
    // summaries such as "cats" stay whole.
    std::pair<ToolCall, const char*> steps[] = {
        {call(ToolCall::Kind::read, "Read", "d.txt", {"/a/b/c/d.txt"}), "Reading c/d.txt"},
        {call(ToolCall::Kind::fileChange, "Edit", "x", {"/tmp/a"}), "Editing /tmp/a"},
        {call(ToolCall::Kind::shell, "Bash", "npm test"), "Running npm test"},
        {call(ToolCall::Kind::search, "Grep", "TODO"), "Searching for \u201CTODO\u201D"},
        {call(ToolCall::Kind::web, "WebFetch", "https://example.com/x"), "Reading example.com"},
        {call(ToolCall::Kind::web, "WebSearch", "cats"), "Reading cats"},
        {call(ToolCall::Kind::todo, "TodoWrite", "3 items"), "Planning \u00B7 3 items"},
        {call(ToolCall::Kind::agent, "Task", "a survey"), "Working on a survey"},
        {call(ToolCall::Kind::mcp, "open_tab", "Opening a tab"), "Opening a tab"},
    };
    for (auto& [c, expected] : steps) EXPECT_EQ(AtWorkModel::step(c), expected);

    // Searches read their input: the pattern quoted and the folder, or "files" for a bare wildcard.
    auto search = [](const char* name, const char* input) {
        // This summary appears in none of the inputs, so finding it in the text shows that the
        // step fell back from the input to the summary.
        ToolCall made = call(ToolCall::Kind::search, name, "raw summary");
        made.inputPreview = input;
        return made;
    };
    std::pair<ToolCall, const char*> searches[] = {
        {search("Glob", R"({"pattern": "*"})"), "Searching files"},
        {search("Glob", R"({"pattern": "**/*", "path": "/home/u/app/src"})"), "Searching files in app/src"},
        {search("Glob", R"({"pattern": "**/*.ts", "path": "/home/u/app/src"})"),
         "Searching for \u201C**/*.ts\u201D in app/src"},
        {search("Grep", R"({"pattern": "fn main", "glob": "*.rs"})"), "Searching for \u201Cfn main\u201D"},
        {search("Grep", R"({"pattern": "TODO", "path": "/tmp"})"), "Searching for \u201CTODO\u201D in /tmp"},
        {search("Grep", R"({"pattern": "a", "path": "/p)"), "Searching for \u201Craw summary\u201D"},
        {call(ToolCall::Kind::search, "Glob", ""), "Searching files"},
    };
    for (auto& [c, expected] : searches) EXPECT_EQ(AtWorkModel::step(c), expected) << c.inputPreview;
    // Keeps the last two parts of a longer path. A path with just two parts, such as /tmp/a, stays
    // as it is, leading slash included.
    EXPECT_EQ(AtWorkModel::shortPath("/projects/app/src/main.swift"), "src/main.swift");
    EXPECT_EQ(AtWorkModel::shortPath("/tmp/a"), "/tmp/a");
    EXPECT_EQ(AtWorkModel::questions({question(), thinking(), question()}), 2);

    auto rows = [](std::vector<State> states) {
        std::vector<AtWorkRow> list;
        for (auto& s : states) list.push_back({.state = s});
        return list;
    };
    State run = State::runningWith("x"), done = State::doneWith(1), ask = State::waiting(1, 0);
    // The label speaks of the rows after the third, so three rows or fewer give none. "At work" is
    // added when the hidden rows are all running, starting or quiet; one done row among them
    // leaves plain "1 more".
    EXPECT_EQ(AtWorkModel::overflowLabel(rows({run, run, run})), std::nullopt);
    EXPECT_EQ(AtWorkModel::overflowLabel(rows({run, run, run, done})), (AtWorkModel::Overflow{"1 more", false}));
    EXPECT_EQ(AtWorkModel::overflowLabel(rows({ask, ask, ask, run, State{}, State::quietFor(2)})),
              (AtWorkModel::Overflow{"3 more at work", false}));
    // Hidden waiting rows are named in the label and set its flag. The three waiting rows in the
    // check above sit in the visible places, so they left the flag false.
    EXPECT_EQ(AtWorkModel::overflowLabel(rows({run, run, run, ask, done, ask})),
              (AtWorkModel::Overflow{"3 more \u00B7 2 need you", true}));
    EXPECT_EQ(AtWorkModel::overflowLabel(rows({run, run, run, ask})), (AtWorkModel::Overflow{"1 more \u00B7 1 needs you", true}));
}

TEST(AtWorkRows, ElapsedAndFirstLine) {
    // Negative times show as 0:00 and fractions are cut, not rounded: 42.9 gives 0:42. From 3600 s
    // on the seconds are dropped, so 3725 s, which is 1 h 2 m 5 s, reads "1 h 2 m".
    std::pair<double, const char*> elapsed[] = {{-5, "0:00"}, {42.9, "0:42"}, {59.9, "0:59"}, {65, "1:05"}, {725, "12:05"},
                                                {3599, "59:59"}, {3600, "1 h 0 m"}, {3725, "1 h 2 m"}};
    for (auto [seconds, expected] : elapsed) EXPECT_EQ(AtWorkModel::elapsed(seconds), expected) << seconds;

    EXPECT_EQ(AtWorkModel::firstLine(std::nullopt), "the agent exited");
    // Empty lines are skipped before any trimming, then spaces and dots come off both ends of the
    // line found. That order is why a line of spaces is chosen in the next check and trims to
    // nothing, which gives the fallback text instead of a later line.
    EXPECT_EQ(AtWorkModel::firstLine("\n\n  Command failed.  \nmore"), "Command failed");
    EXPECT_EQ(AtWorkModel::firstLine("\n  \n  Command failed.  \nmore"), "the agent exited")
        << "the first non-empty line holds only spaces";
    // The Unicode line and paragraph separators end a line just as \r and \n do.
    EXPECT_EQ(AtWorkModel::firstLine("\r\n\u2028Broke.\u2029later"), "Broke");
    EXPECT_EQ(AtWorkModel::firstLine("..."), "the agent exited");
    EXPECT_EQ(AtWorkModel::firstLine("  ..exit 1..\n"), "exit 1");
}

// The model over a real hub whose runs the test drives.
class AtWorkModelTest : public ::testing::Test {
protected:
    AtWorkModelTest() {
        std::filesystem::create_directories(project);
        hub.load();
        // Loading may end after load() returns, so the wait comes before a test makes a model or
        // starts a thread.
        testing::runUntil([&] { return hub.isLoaded.get(); });
    }
    // The first announcer function builds the text, here "shop Fix it", and the second delivers it
    // into spoken. A model made with false has no announcer. The callbacks hold this, so a model
    // must not outlive the fixture; the tests keep theirs in local variables.
    std::unique_ptr<AtWorkModel> make(bool announcing) {
        std::optional<AtWorkModel::Announcer> announcer;
        if (announcing)
            announcer = AtWorkModel::Announcer{[](const AgentThread& t, const std::string& name) {
                                                   return std::optional<std::string>(name + " " + t.title);
                                               },
                                               [this](const std::string& text) { spoken.push_back(text); }};
        return std::make_unique<AtWorkModel>(hub, [](const AgentThread&) { return std::string("shop"); },
                                             [this] { return clock; }, announcer);
    }
    // Waits for the launcher because startThread returns the id before the run is sure to exist,
    // and launcher.last() needs one. The wait asks only for a non-empty list, so it fits the first
    // run of a test.
    std::string start() {
        auto id = hub.startThread(AgentHub::Destination::inProject(project), AgentProvider::claude, "Fix it", {});
        testing::runUntil([&] { return !launcher.started.empty(); });
        return id;
    }
    // Moves the model's clock but no timer. A test then calls refresh(), or waits for the model to
    // update by itself.
    void advance(double seconds) { clock = clock + std::chrono::duration<double>(seconds); }

    // Members are built in this order: the paths need temp, and hub takes launcher, store and
    // changes, so it must come after them and is destroyed before them.
    testing::TempFolder temp;
    std::filesystem::path project = temp / "shop";
    AgentThreadStore store{temp / "Threads"};
    testing::FakeLauncher launcher;
    testing::FakeChanges changes;
    AgentHub hub{launcher, store, changes, temp / "AgentAnalysis"};
    // Begins at the real time because the hub is not given this clock; the start time of a turn
    // has to lie close to it for ages in seconds to make sense.
    Date clock = vesk::now();
    std::vector<std::string> spoken;
};

TEST_F(AtWorkModelTest, EmptyHubHasNoRowsAndNoTimer) {
    auto model = make(true);
    // The condition is never true, so this waits out its whole limit and gives queued work the
    // chance to add a row or start a timer.
    testing::runUntil([] { return false; }, 50);
    EXPECT_TRUE(model->rows.get().empty());
    EXPECT_EQ(model->count.rows.get(), 0);
    EXPECT_FALSE(model->isTicking());
}

TEST_F(AtWorkModelTest, FollowsARunAndAnnouncesItsEndOnce) {
    auto model = make(true);
    auto quiet = make(false);
    int published = 0;
    auto counting = model->rows.observe([&] { ++published; });
    auto id = start();
    ASSERT_TRUE(testing::runUntil([&] { return model->count.rows.get() == 1; }));
    EXPECT_TRUE(model->isTicking());
    EXPECT_EQ(model->rowIndex(id), 0);
    EXPECT_EQ(model->rows.get()[0].state, State{});

    // Takes the row past its first 5 s; before that it would keep State{} whatever items the run
    // has.
    advance(10);
    auto run = launcher.last();
    // Twelve changes 100 ms apart take about 1.2 s, which spans two to three windows of 500 ms;
    // the bounds 2 and 4 leave room for timing. The id differs each time so that every set is a
    // real change.
    for (int i = 0; i < 12; ++i) {
        run->items.set({ThinkingNote{"t" + std::to_string(i), "x"}});
        testing::spin(100);
    }
    // Longer than one window, so the last change has been counted before the checks.
    testing::spin(600);
    EXPECT_GE(model->rows.get()[0].eventCount, 2);
    EXPECT_LE(model->rows.get()[0].eventCount, 4) << "one per 500 ms window, not one per change";
    EXPECT_EQ(model->rows.get()[0].state, State::runningWith("Thinking"));

    int before = published;
    model->refresh();
    EXPECT_EQ(published, before) << "equal rows publish nothing";

    launcher.finish(run, AgentRunStatus::completed);
    ASSERT_TRUE(testing::runUntil([&] { return model->rows.get()[0].state.kind == State::Kind::done; }));
    EXPECT_EQ(spoken, std::vector<std::string>{"shop Fix it"}) << "only the announcing model speaks, once";
    // Refreshing while the done row is still shown must not announce it again. The 700 s that
    // follow are past the age at which a finished row is dropped.
    model->refresh();
    advance(700);
    model->refresh();
    EXPECT_TRUE(model->rows.get().empty());
    EXPECT_FALSE(model->isTicking()) << "the last row stops the timer";
    EXPECT_EQ(spoken.size(), 1u);
}

// The tray reads "Starting" for 5 s, then the step the agent runs: not until the next tick.
TEST_F(AtWorkModelTest, AStartingRowRunsWhenItsFiveSecondsAreOver) {
    auto model = make(false);
    start();
    ASSERT_TRUE(testing::runUntil([&] { return model->count.rows.get() == 1; }));
    // The age is 4.8 s here and 5.2 s after the next step, on either side of the 5 s limit. The
    // 0.2 s to spare allows for a turn that starts slightly later than the fixture's clock.
    advance(4.8);
    model->refresh();
    ASSERT_EQ(model->rows.get()[0].state, State{});
    advance(0.4);
    // There is no refresh() after the second advance: the model has to change the row by its own
    // timing.
    EXPECT_TRUE(testing::runUntil([&] { return model->rows.get()[0].state.kind == State::Kind::running; }, 2000));
}

// Removing a thread takes its row away without the run having ended, and a vanished row must not
// be taken for a finished one.
TEST_F(AtWorkModelTest, ADeletedThreadIsNotAnnounced) {
    auto model = make(true);
    auto id = start();
    ASSERT_TRUE(testing::runUntil([&] { return model->count.rows.get() == 1; }));
    auto run = launcher.last();
    hub.remove(id);
    // Waits out the full limit so that a late announcement would be in spoken before the check.
    testing::runUntil([] { return false; }, 100);
    EXPECT_TRUE(spoken.empty());
}

}  // namespace
}  // namespace vesk

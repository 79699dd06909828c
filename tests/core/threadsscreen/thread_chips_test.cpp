/*
 * Checks how threads become chips in a bar and how a thread's last turn is put into words. Threads
 * are first filtered by age, selection and activity, then given a status, pigment and monogram,
 * and finally fitted into a width, with the rest grouped for a menu. Widths come from a measuring
 * function passed in by the caller, so the expected numbers can be worked out by hand without
 * fonts. The small builders supply threads, turns and chips with fixed times.
 */
#include "core/threadsscreen/thread_chips.h"

#include <map>

#include "core/threadsscreen/thread_announcer.h"
#include "support/testing.h"

namespace vesk {
namespace {

using Chip = ThreadChipsBar::Chip;
using Kind = ThreadStatus::Kind;

// Ages are measured back from this fixed instant, so results do not depend on the real clock.
const Date kNow = Date(std::chrono::duration<double>(800'000'000.0));

// Turns span 60 s, from 90 to 30 s before kNow, and a running one gets a finish time too. The ID
// is built from the item count, so two turns with equally many items share it.
AgentTurn turn(AgentTurn::Status status, std::vector<TranscriptItem> items = {}) {
    AgentTurn made;
    made.id = "T" + std::to_string(static_cast<int>(items.size()));
    made.status = status;
    made.startedAt = kNow - std::chrono::seconds(90);
    made.finishedAt = kNow - std::chrono::seconds(30);
    made.items = std::move(items);
    return made;
}

// The call is marked done, yet its question can still be open: under the name AskUserQuestion in a
// completed turn, it makes the thread count as waiting for the user.
TranscriptItem call(const std::string& name) {
    ToolCall tool;
    tool.id = "call-" + name;
    tool.name = name;
    tool.status = ToolCall::Status::done;
    tool.inputPreview = R"({"questions":[{"question":"Which one?"}]})";
    return TranscriptItem(tool);
}

AgentThread thread(const std::string& id, double ageSeconds, std::vector<AgentTurn> turns = {},
                   const std::string& folder = "/work/app") {
    AgentThread made;
    made.id = id;
    made.title = "Thread " + id;
    made.projectPath = folder;
    made.updatedAt = kNow - std::chrono::duration<double>(ageSeconds);
    made.turns = std::move(turns);
    return made;
}

// Chips whose widths are their labels' lengths in units of ten points.
double tens(const std::string& text) { return 10.0 * static_cast<double>(text.size()); }

// A chip reading `label` (its thread's title) for a thread of `name`.
Chip chip(const std::string& id, const std::string& label, Kind kind = Kind::idle, const std::string& name = "app") {
    AgentThread made = thread(id, 0);
    made.title = label;
    return Chip{made, name, ThreadStatus{kind}, SealPigment::ultramarine, "M"};
}

std::vector<std::string> ids(const std::vector<Chip>& chips) {
    std::vector<std::string> out;
    for (const auto& each : chips) out.push_back(each.thread.id);
    return out;
}

TEST(ThreadChips, KeepsTheShownBusyRecentAndWaitingThreads) {
    struct Case {
        const char* what;
        AgentThread thread;
        bool busy;
        bool selected;
        bool chipped;
    };
    AgentTurn asks = turn(AgentTurn::Status::completed, {call("AskUserQuestion")});
    // The day limit is strict: 86,399 s passes and 86,400 s does not. Past it, being selected,
    // busy or waiting for an answer is enough on its own, while a finished turn is not.
    std::vector<Case> cases{
        {"changed 86,399 s ago", thread("A", 86'399), false, false, true},
        {"changed exactly a day ago", thread("B", 86'400), false, false, false},
        {"old but shown", thread("C", 900'000), false, true, true},
        {"old but busy", thread("D", 900'000), true, false, true},
        {"old but waiting for an answer", thread("E", 900'000, {asks}), false, false, true},
        {"old and done", thread("F", 900'000, {turn(AgentTurn::Status::completed)}), false, false, false},
    };
    for (const auto& each : cases) {
        std::set<std::string> busy;
        if (each.busy) busy.insert(each.thread.id);
        auto selected = each.selected ? std::optional(each.thread.id) : std::nullopt;
        EXPECT_EQ(ThreadChipsBar::qualifies(each.thread, selected, busy, kNow), each.chipped) << each.what;
    }
}

TEST(ThreadChips, NamesStatusesPigmentsAndMonogramsFollowTheThreads) {
    // Thread C is 900,000 s old and neither busy nor selected, so it yields no chip and D lands at
    // index 2.
    std::vector<AgentThread> threads{thread("A", 10, {turn(AgentTurn::Status::completed, {call("AskUserQuestion")})}),
                                     thread("B", 20, {turn(AgentTurn::Status::running)}), thread("C", 900'000), thread("D", 30, {}, "/work/other")};
    std::set<std::string> busy{"B"};
    // B is busy and also has a tray row; the row refines running into quiet and supplies the 12
    // minutes.
    std::vector<AtWorkRow> tray{{.id = "B", .projectName = "app", .state = AtWorkRow::State::quietFor(12)}};
    auto name = [](const AgentThread& t) { return t.projectPath == "/work/app" ? std::string("app") : std::string("other"); };
    auto chips = ThreadChipsBar::chips({threads, busy, tray, name}, std::nullopt, kNow);
    ASSERT_EQ(ids(chips), (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_EQ(chips[0].status.kind, Kind::needsYou);
    EXPECT_EQ(chips[1].status.kind, Kind::quiet);
    EXPECT_EQ(chips[1].status.minutes, 12);
    // A and B share a folder, so the pigment cannot follow from the project alone.
    EXPECT_NE(chips[0].pigment, chips[1].pigment) << "neighbours of one project still differ";
    EXPECT_EQ(chips[0].monogram, chips[1].monogram) << "one name, one monogram";
    EXPECT_EQ(ThreadChipsBar::statusSuffix(chips[0].status), " · Needs you");
    // The suffix words a quiet thread as Running, without its minutes.
    EXPECT_EQ(ThreadChipsBar::statusSuffix(chips[1].status), " · Running");
    EXPECT_EQ(ThreadChipsBar::statusSuffix(chips[2].status), "");
}

TEST(ThreadChips, SealKeys) {
    AgentThread project = thread("A", 0, {}, "/work/app");
    AgentThread page = project;
    page.kind = AgentThread::Kind::page;
    EXPECT_EQ(ThreadChipsBar::key(project), "/work/app");
    EXPECT_EQ(ThreadChipsBar::key(page), "page");
    // A page is keyed by the host of its address, so path and query play no part. Without a page
    // reference the key is the fixed word page, and text that is no address gives an empty key.
    page.page = PageReference{"https://docs.example.org/a?b", "Docs"};
    EXPECT_EQ(ThreadChipsBar::key(page), "docs.example.org");
    page.page = PageReference{"not an address", "x"};
    EXPECT_EQ(ThreadChipsBar::key(page), "");
}

TEST(ThreadChips, FitKeepsAPrefixAndTheKeptChip) {
    // Widths: a label of n letters is 10n + 38 points; 13 more when the chip needs the user.
    std::vector<Chip> chips{chip("A", "aa"), chip("B", "bb"), chip("C", "cc"), chip("D", "dd")};  // 58 each
    // Two letters give 20 + 38 = 58, and the mark for needing the user adds 13.
    EXPECT_EQ(ThreadChipsBar::width(chip("N", "nn", Kind::needsYou), tens), 71);
    // Threads of one project read their titles; a thread without one reads its project.
    EXPECT_EQ(ThreadChipsBar::label(chip("T", "Fix the export", Kind::idle, "demo-project")), "Fix the export");
    EXPECT_EQ(ThreadChipsBar::label(chip("U", "", Kind::idle, "demo-project")), "demo-project");
    EXPECT_EQ(ThreadChipsBar::width(chip("U", "", Kind::idle, "app"), tens), 68);
    struct Case {
        double width;
        std::optional<std::string> keeping;
        std::vector<std::string> shown;
    };
    // Gaps of 4 points lie between chips, so four need 4 * 58 + 3 * 4 = 244, and 243 drops the
    // last. At 120 points A and B fit; keeping D costs B its place, and the result still follows
    // the input order.
    std::vector<Case> cases{
        {58 * 4 + 4 * 3, std::nullopt, {"A", "B", "C", "D"}},  // an exact fit
        {58 * 4 + 4 * 3 - 1, std::nullopt, {"A", "B", "C"}},
        {57, std::nullopt, {}},
        {57, "C", {"C"}},                                      // alone, even wider than the bar
        {58 * 2 + 4, "D", {"A", "D"}},
        {58 * 3 + 8, "B", {"A", "B", "C"}},                    // already among the fitted
        {58 * 2 + 4, "Z", {"A", "B"}},                         // no such chip
    };
    for (const auto& each : cases) {
        EXPECT_EQ(ids(ThreadChipsBar::fit(chips, each.width, each.keeping, tens)), each.shown)
            << each.width << " keeping " << each.keeping.value_or("-");
    }
}

TEST(ThreadChips, TheBarLeavesRoomForItsMenuAndGroupsTheRestByName) {
    auto named = [](const std::string& id, const std::string& name) { return chip(id, "t" + id + "x", Kind::idle, name); };
    std::vector<Chip> chips{named("A", "web"), named("B", "api"), named("C", "Web"), named("D", "api"), named("E", "zed")};
    // 68 points per chip of three letters.
    double bar = ThreadChipsBar::kReserved + 68 * 5 + 4 * 4;
    EXPECT_EQ(ThreadChipsBar::shown(chips, bar, "E", tens).size(), 5u) << "all fit: no room kept for the menu";
    // One point short, the bar must also hold the menu. Of the 355 points left after kReserved,
    // four chips use 4 * 68 + 3 * 4 = 284; E has to stay, so D is the one that moves to the menu.
    auto shown = ThreadChipsBar::shown(chips, bar - 1, "E", tens);
    EXPECT_EQ(ids(shown), (std::vector<std::string>{"A", "B", "C", "E"}));
    auto groups = ThreadChipsBar::overflow(chips, shown);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].first, "api");
    EXPECT_EQ(ids(groups[0].second), std::vector<std::string>{"D"});

    auto narrow = ThreadChipsBar::shown(chips, 100, "C", tens);
    EXPECT_EQ(ids(narrow), std::vector<std::string>{"C"});
    std::vector<std::string> names;
    // Groups come out sorted by name, not in chip order, where web would precede api. C is shown,
    // so its name Web forms no group here.
    for (const auto& [groupName, members] : ThreadChipsBar::overflow(chips, narrow)) {
        names.push_back(groupName + ":" + std::to_string(members.size()));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"api:2", "web:1", "zed:1"}));
}

TEST(ThreadAnnouncer, WordsTheLastTurn) {
    ChangeSet changes;
    changes.files = {ChangeSet::File{"a.txt"}, ChangeSet::File{"b.txt"}, ChangeSet::File{"c.txt"}};
    ChangeSet one;
    one.files = {ChangeSet::File{"a.txt"}};
    // The announcement takes the first line of the error and drops what follows the line break.
    AgentTurn failed = turn(AgentTurn::Status::failed, {TranscriptItem::error(TranscriptNote{"e", "Rate limit reached.\nRetry later"})});
    struct Case {
        std::vector<AgentTurn> turns;
        std::optional<std::string> text;
    };
    // No turn, or a running one, gives nothing to announce. An open question goes before done, a
    // failure without an error item falls back to a fixed reason, and cancelled and interrupted
    // share one text.
    std::vector<Case> cases{
        {{}, std::nullopt},
        {{turn(AgentTurn::Status::running)}, std::nullopt},
        {{turn(AgentTurn::Status::completed, {call("AskUserQuestion")})}, "app needs you."},
        {{turn(AgentTurn::Status::completed, {TranscriptItem(changes)})}, "app is done. 3 files changed."},
        {{turn(AgentTurn::Status::completed, {TranscriptItem(one)})}, "app is done. 1 file changed."},
        {{turn(AgentTurn::Status::completed)}, "app is done."},
        {{failed}, "app stopped: Rate limit reached."},
        {{turn(AgentTurn::Status::failed)}, "app stopped: the agent exited."},
        {{turn(AgentTurn::Status::cancelled)}, "app stopped."},
        {{turn(AgentTurn::Status::interrupted)}, "app stopped."},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(ThreadAnnouncer::text(thread("A", 0, each.turns), "app"), each.text);
    }
}

}  // namespace
}  // namespace vesk

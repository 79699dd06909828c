// The tray's rules without a display: height, styled status, landing and holding, the folded
// line's seals, the row menu and what it reads of the thread.

#include <gtest/gtest.h>

#include "core/atwork/at_work_rows.h"
#include "core/atwork/tray_rules.h"
#include "core/transcripts/transcript_item.h"

namespace vesk {
namespace {

using State = AtWorkRow::State;
using at_work_rows::row;
using Tone = tray_rules::StatusSegment::Tone;
using tray_rules::MenuItem;

// An open tray grows by 44 a row from 78, so three rows give 78 + 2 * 44 = 166. Four rows would
// give 210 but stop at 196, as twelve do. Folding gives 32 whatever the number of rows, except
// that no rows, or a negative count, give 0 folded or not.
TEST(AtWorkTray, HeightByRowsAndFolding) {
    struct Case {
        int rows;
        bool collapsed;
        double height;
    };
    const Case cases[] = {{0, false, 0},   {0, true, 0},    {-1, false, 0},   {1, false, 78}, {2, false, 122},
                          {3, false, 166}, {4, false, 196}, {12, false, 196}, {1, true, 32},  {12, true, 32}};
    for (const Case& c : cases) EXPECT_EQ(tray_rules::height(c.rows, c.collapsed), c.height) << c.rows << c.collapsed;
    EXPECT_EQ(tray_rules::accessibleLabel(1), "At work, 1 task");
    EXPECT_EQ(tray_rules::accessibleLabel(2), "At work, 2 tasks");
}

// A row that needs the user still counts as work, while one waiting for the network does not. Each
// kind is tried alone first, so a wrong one is named in the failure, and then all eight together,
// where the four counted kinds must add up.
TEST(AtWorkTray, TasksAtWorkCountWaitingButNotEndedOnes) {
    using Kind = State::Kind;
    const std::pair<Kind, bool> cases[] = {
        {Kind::starting, true}, {Kind::running, true}, {Kind::quiet, true},    {Kind::needsYou, true},
        {Kind::done, false},    {Kind::failed, false}, {Kind::stopped, false}, {Kind::waitingForNetwork, false}};
    std::vector<AtWorkRow> rows;
    int expected = 0;
    for (auto [kind, counts] : cases) {
        // Only the kind is changed on a default state, so the count may not depend on texts or
        // numbers that a real row of that kind would carry.
        State state;
        state.kind = kind;
        EXPECT_EQ(tray_rules::atWork({row(state)}), counts ? 1 : 0) << static_cast<int>(kind);
        rows.push_back(row(state));
        expected += counts;
    }
    EXPECT_EQ(tray_rules::atWork(rows), expected);
    EXPECT_EQ(tray_rules::atWork({}), 0);
}

// A status is split into segments whose text and tone must both match, in order. Separators belong
// to the segment that follows them, so joining the texts gives the line without any added spacing.
TEST(AtWorkTray, StyledStatusColoursItsLeadingWords) {
    using Segments = std::vector<tray_rules::StatusSegment>;
    const Calendar utc{"UTC"};
    EXPECT_EQ(tray_rules::styledStatus(row(State::doneWith(1)), false, utc),
              (Segments{{"Done", Tone::ok}, {" · 1 file changed", Tone::plain}}));
    EXPECT_EQ(tray_rules::styledStatus(row(State::doneWith(std::nullopt)), false, utc), (Segments{{"Done", Tone::ok}}));
    // Failed steps are not a green "Done".
    EXPECT_EQ(tray_rules::styledStatus(row(State::doneWith(std::nullopt, 2)), false, utc),
              (Segments{{"Done", Tone::bad}, {" · 2 steps failed", Tone::bad}}));
    // With both counts known, failed steps come before changed files. The failure turns "Done" and
    // its own segment bad, but the file count stays plain.
    EXPECT_EQ(tray_rules::styledStatus(row(State::doneWith(1, 1)), false, utc),
              (Segments{{"Done", Tone::bad}, {" · 1 step failed", Tone::bad}, {" · 1 file changed", Tone::plain}}));
    // The first number given to waiting counts questions and the second counts actions to allow.
    // Here 0 and 2 ask for approval, below 1 and 0 ask for an answer.
    EXPECT_EQ(tray_rules::styledStatus(row(State::waiting(0, 2)), false, utc),
              (Segments{{"Needs your approval", Tone::needsYou}, {" · 2 actions to allow", Tone::plain}}));
    EXPECT_EQ(tray_rules::styledStatus(row(State::waiting(1, 0)), false, utc),
              (Segments{{"Needs your answer", Tone::needsYou}, {" · 1 question", Tone::plain}}));
    EXPECT_EQ(tray_rules::styledStatus(row(State::failedWith("the agent exited")), false, utc),
              (Segments{{"Failed", Tone::bad}, {" · the agent exited", Tone::plain}}));
    // A quiet row has no coloured lead: the whole status is one plain segment.
    EXPECT_EQ(tray_rules::styledStatus(row(State::quietFor(1)), false, utc),
              (Segments{{"No activity for 1 min", Tone::plain}}));
    // Passing true adds a bare separator as a last plain segment, and passing false leaves the
    // status to end after its words.
    EXPECT_EQ(tray_rules::styledStatus(row(State{}), true, utc),
              (Segments{{"Starting", Tone::strong}, {" · ", Tone::plain}}));
    EXPECT_EQ(tray_rules::styledStatus(row(State{}), false, utc), (Segments{{"Starting", Tone::strong}}));
    // The row's own tooltip: two lines, the status plain.
    EXPECT_EQ(tray_rules::rowHelp(row(State::waiting(0, 2)), utc),
              "vesk · Fix the tray\nClaude Code · Needs your approval");
}

// The window includes both of its ends: 5000 and 5030.5 are fresh for a landing at 5000, while
// 4999.9 and 5030.6 are not. Without a landing time nothing is fresh and nothing is held.
TEST(AtWorkTray, LandingGreetsRowsStartedWithinItsWindowAndHoldsOnlyStartingRows) {
    const Date since = dateFromUnixSeconds(5000);
    EXPECT_TRUE(tray_rules::fresh(dateFromUnixSeconds(5000), since));
    EXPECT_TRUE(tray_rules::fresh(dateFromUnixSeconds(5030.5), since));
    EXPECT_FALSE(tray_rules::fresh(dateFromUnixSeconds(5030.6), since));
    EXPECT_FALSE(tray_rules::fresh(dateFromUnixSeconds(4999.9), since));
    EXPECT_FALSE(tray_rules::fresh(dateFromUnixSeconds(5000), std::nullopt));

    // Holding needs two things, a start no earlier than the landing and a state that is still
    // starting. The row from 4999 fails the first and the running row from 5001 fails the second.
    EXPECT_TRUE(tray_rules::held(row(State{}, 5000), since));
    EXPECT_FALSE(tray_rules::held(row(State{}, 4999), since));
    EXPECT_FALSE(tray_rules::held(row(State::runningWith("ls"), 5001), since));
    EXPECT_FALSE(tray_rules::held(row(State{}, 5001), std::nullopt));
}

// Two waiting rows lead to 0, and a third brings the answer to 3, the number of waiting rows
// rather than of all four. The third is added behind a running row, so the count may not stop at
// the first row that needs nobody. A row with two questions still counts once.
TEST(AtWorkTray, LeadingRowsWhenMoreThanTwoNeedTheUser) {
    std::vector<AtWorkRow> rows{row(State::waiting(1, 0)), row(State::waiting(0, 1)), row(State::runningWith("ls"))};
    EXPECT_EQ(tray_rules::leadingRows(rows), 0);
    rows.push_back(row(State::waiting(2, 0)));
    EXPECT_EQ(tray_rules::leadingRows(rows), 3);
}

TEST(AtWorkTray, FoldedLineDropsSealsFromTheEndUntilItFits) {
    // "At work" 50, seals 22, count 10: k seals need 20 + 50 + 30 + 10 + 22k + 8(k - 1).
    auto seals = [](int rows, double room) { return tray_rules::foldedSeals(rows, {room, 50, 22, 10}); };
    // Room for all nine is not enough to show them, since six seals are the most. With fewer rows
    // than that, the row count is the limit.
    EXPECT_EQ(seals(9, 1000), 6);
    EXPECT_EQ(seals(2, 1000), 2);
    // Six seals need 110 + 132 + 40 = 282, and that exact width is enough. One less drops to five,
    // which need only 252.
    EXPECT_EQ(seals(9, 110 + 6 * 22 + 5 * 8), 6);
    EXPECT_EQ(seals(9, 110 + 6 * 22 + 5 * 8 - 1), 5);
    // The first seal brings no gap, so it needs 110 + 22 = 132. At 131 none is left, and the line
    // shows no seals rather than a cut one.
    EXPECT_EQ(seals(9, 110 + 22), 1);
    EXPECT_EQ(seals(9, 110 + 21), 0);
    EXPECT_EQ(seals(0, 1000), 0);
}

TEST(AtWorkTray, MenuHoldsWhatTheRowAllowsInOrder) {
    using Items = std::vector<MenuItem>;
    // Opening the thread does not depend on a flag, so a row that allows nothing else still has a
    // menu.
    EXPECT_EQ(tray_rules::menu({}), Items{MenuItem::openThread});
    // The expected list fixes the order of the items as well as their presence. All flags are true
    // here, so their order in the argument cannot affect the result.
    EXPECT_EQ(tray_rules::menu({true, true, true, true, true, true, true}),
              (Items{MenuItem::openThread, MenuItem::openFullThread, MenuItem::undoSend, MenuItem::sendElsewhere,
                     MenuItem::stop, MenuItem::tryAgain, MenuItem::copySummary, MenuItem::showInFiles}));
    // A row whose thread is gone: open, and by state undo and stop only.
    EXPECT_EQ(tray_rules::menu({.undoable = true, .atWork = true}),
              (Items{MenuItem::openThread, MenuItem::undoSend, MenuItem::stop}));
    EXPECT_EQ(tray_rules::title(MenuItem::sendElsewhere), "Send to Another Project\u2026");
    EXPECT_EQ(tray_rules::title(MenuItem::showInFiles), "Show in Files");
}

// A null thread is a valid argument for all three helpers. The two optional answers are then
// absent, while the resend text is an empty string.
TEST(AtWorkTray, SummaryFolderAndResendTextComeFromTheThread) {
    EXPECT_EQ(tray_rules::summary(nullptr), std::nullopt);
    EXPECT_EQ(tray_rules::folder(nullptr), std::nullopt);
    EXPECT_EQ(tray_rules::resendText(std::nullopt, nullptr), "");

    AgentThread thread;
    thread.projectPath = "/home/me/vesk";
    // A thread without turns has no last turn to read, so this must be answered before the end of
    // the list is looked at.
    EXPECT_EQ(tray_rules::summary(&thread), std::nullopt) << "no turns";
    AgentTurn first;
    first.prompt = "fix the tray";
    AgentTurn last;
    last.items = {TranscriptItem(AssistantMessage{"a", "Looking.", false}),
                  TranscriptItem(AssistantMessage{"b", "Fixed it.", false})};
    // The summary comes from the last turn and there from its last message, so "Fixed it." wins
    // over "Looking.". The last turn was given no prompt, so the resend text has to come from the
    // first one.
    thread.turns = {first, last};
    EXPECT_EQ(tray_rules::summary(&thread), "Fixed it.");
    EXPECT_EQ(tray_rules::folder(&thread), "/home/me/vesk");
    EXPECT_EQ(tray_rules::resendText(std::nullopt, &thread), "fix the tray");
    // A text handed in directly takes precedence over the prompt found in the thread.
    EXPECT_EQ(tray_rules::resendText(std::string("routed text"), &thread), "routed text");

    // Empty text must come back as no value, so that a caller testing the optional does not take
    // an empty summary or folder for a real one.
    thread.turns.back().items = {TranscriptItem(AssistantMessage{"a", "", false})};
    thread.projectPath.clear();
    EXPECT_EQ(tray_rules::summary(&thread), std::nullopt) << "an empty answer";
    EXPECT_EQ(tray_rules::folder(&thread), std::nullopt) << "an empty folder";
}

}  // namespace
}  // namespace vesk

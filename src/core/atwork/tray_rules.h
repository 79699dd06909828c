#pragma once
// What the at-work tray at the wall's foot decides without drawing: its height, the styled status
// of a row, which rows a landing greets and which a flying send holds, how many seals the folded
// line has room for, and a row's menu by what its thread allows.

#include <optional>
#include <string>
#include <vector>

#include "core/atwork/at_work.h"
#include "core/threads/agent_thread.h"
#include "core/wording/calendar.h"

namespace vesk::tray_rules {

inline constexpr double kRowHeight = 44, kHeaderHeight = 30, kBottomInset = 4, kOverflowHeight = 30,
                        kCollapsedHeight = 32;
inline constexpr int kShownRows = 3, kMostSeals = 6;
// How long after a landing's moment a row that started counts as greeted by it.
inline constexpr double kFreshSeconds = 30.5;

// 0 without rows; 32 folded; else 44 a row for at most three, the header and insets, and the
// overflow line from four rows on.
double height(int rows, bool collapsed);

// The tasks at work and those waiting for the user; finished and stopped ones are not counted.
int atWork(const std::vector<AtWorkRow>& rows);

// "At work, 1 task", "At work, 2 tasks".
std::string accessibleLabel(int rows);

// The tray row's own tooltip: project · title, then agent and model · status on a second line.
std::string rowHelp(const AtWorkRow& row, const Calendar& calendar = Calendar::current());

// One run of the styled status line; `tone` picks its colour and weight.
struct StatusSegment {
    enum class Tone { plain, needsYou, ok, bad, strong };
    std::string text;
    Tone tone = Tone::plain;
    bool operator==(const StatusSegment&) const = default;
};
// "Needs your answer · 1 question", "Done · 2 files changed", "Starting · " (undoable) …
std::vector<StatusSegment> styledStatus(const AtWorkRow& row, bool undoable,
                                        const Calendar& calendar = Calendar::current());

// A landing at `since` greets the rows that started within 30.5 s after it, both ends included.
bool fresh(Date startedAt, std::optional<Date> landingSince);
// A flying send holds the starting rows that started at or after its moment.
bool held(const AtWorkRow& row, std::optional<Date> holdingSince);
// 3 when more than two rows need the user, else 0: where a sent task's row lands.
int leadingRows(const std::vector<AtWorkRow>& rows);

// How many seals the folded line shows: the most of min(rows, 6) down to 0 that fit `room` with
// "At work" and the count, items 10 pt apart, seals 8 pt apart, 10 pt insets at both sides.
struct FoldedWidths {
    double room = 0, atWork = 0, seal = 0, count = 0;
};
int foldedSeals(int rows, const FoldedWidths& widths);

// A row's menu, in order; each item only where its fact allows it.
enum class MenuItem { openThread, openFullThread, undoSend, sendElsewhere, stop, tryAgain, copySummary, showInFiles };
struct MenuFacts {
    bool fullThread = false;
    bool undoable = false;
    bool canChangeDestination = false;
    bool atWork = false;  // starting, running or quiet
    bool summary = false;
    bool folder = false;
    bool retryable = false;  // stopped when Vesk quit, and idle
};
std::vector<MenuItem> menu(const MenuFacts& facts);
// A thread whose last turn was stopped by quitting and that is not busy can be sent again as it was.
bool retryable(const AgentThread* thread, bool busy);
std::string title(MenuItem item);

// The text of the agent's last answer in the thread's last turn; none when empty or missing.
std::optional<std::string> summary(const AgentThread* thread);
// The thread's project folder; none when empty or without a thread.
std::optional<std::string> folder(const AgentThread* thread);
// The task's text to send again: the router's pending request, else the thread's first prompt.
std::string resendText(const std::optional<std::string>& pending, const AgentThread* thread);

}  // namespace vesk::tray_rules

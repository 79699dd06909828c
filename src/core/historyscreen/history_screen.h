#pragma once
// The History surface's rules as plain functions: the two columns, the day navigator, the summary
// line, the pending block, the focus that a search reveals, and the texts of cards, rows and sheets.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/base/dates.h"
#include "core/history/history_model.h"
#include "core/historyscreen/history_day_layout.h"
#include "core/historyscreen/history_records.h"
#include "core/intelligence/intelligence_availability.h"
#include "core/wording/calendar.h"

namespace vesk::history_screen {

// "1 page", "12 pages".
std::string pages(std::int64_t count);

// The day column and the find-a-page column for a surface `width` wide.
struct Columns {
    bool wide = false;
    int recallWidth = 340;
    bool showsDay = true;
    bool showsRecall = false;
    int dayWidth = 0;
    bool operator==(const Columns&) const = default;
};
Columns columns(int width, bool showsRecall);
// The header's leading padding, clear of the window's buttons.
double headerLeading(bool narrow, double clearance);

// The nearest days with history before and after the shown one.
std::optional<Date> previousDay(const std::vector<HistoryDay>& days, Date day);
std::optional<Date> nextDay(const std::vector<HistoryDay>& days, Date day);
// Shows the previous day with history (direction < 0), or the next one and at last today.
void stepDay(HistoryModel& history, int direction);
// How far the day's content slides in and out on a change of day: 12 points for a later day (or
// none before), −12 for an earlier or the same one; 0 under Reduce Motion, which only fades.
double daySlide(std::optional<Date> previous, Date shown, bool reduceMotion);

// The one line at the head of a day.
struct Summary {
    enum class Rule { nothingSaved, historyOff, failed, stretches, arranging, describe };
    Rule rule = Rule::nothingSaved;
    std::string lead;  // semibold; empty for the rules without counts
    std::string rest;
    bool writtenByVesk = false;
    bool operator==(const Summary&) const = default;
};
struct SummaryInput {
    std::size_t visits = 0;
    std::size_t episodes = 0;
    Date day;
    Date todayStart;
    HistoryModel::TimelineActivity activity;
    std::optional<std::string> headline;
    bool captureHistory = true;
    bool operator==(const SummaryInput&) const = default;
};
Summary summary(const SummaryInput& input, const Calendar& calendar);

// The shown day's visits that no episode lists, mixed with agent actions by time (visits first at a tie).
using PendingRow = std::variant<HistoryVisit, HistoryAgentAction>;
std::vector<PendingRow> pendingRows(const std::vector<HistoryVisit>& pending, const std::vector<HistoryAgentAction>& actions);
std::string pendingTitle(bool hasEpisodes, std::size_t pending);

// The visit the day column reveals: the chosen one, else the first describe match of the shown day.
std::optional<HistoryFocus> effectiveFocus(const std::optional<HistoryFocus>& focus, const HistoryModel::AISearch& search,
                                           const std::vector<HistoryMatch>& matches,
                                           const std::vector<HistoryVisit>& visits);
std::optional<std::string> focusedEpisode(const std::optional<HistoryFocus>& focus,
                                          const std::vector<TimelineEpisode>& episodes);
// The episode id, or "loose" for the pending block; none off the shown day.
std::optional<std::string> focusTarget(const std::optional<HistoryFocus>& focus,
                                       const std::vector<TimelineEpisode>& episodes,
                                       const std::vector<HistoryVisit>& visits);
inline constexpr const char* kLoose = "loose";

// Cards and rows.
std::string episodeMeta(std::size_t visits, std::size_t kept);
// The visits whose favicons a collapsed card shows: one per site, at most five.
std::vector<HistoryVisit> siteVisits(const std::vector<HistoryVisit>& visits);
// The last space made a no-break space, so the last two words wrap together.
std::string keepingLastWords(std::string text);
std::string visitTime(const HistoryVisit& visit, const Calendar& calendar);
std::string gapText(double seconds);

// Sheets.
std::string clearTitle(Date day, const Calendar& calendar);  // "Clear Friday, December 18?"
std::string clearButton(std::int64_t pages);
std::string keptCheckbox(std::int64_t kept);
std::string deletedText(std::int64_t pages);

// Agent action rows: the task line's variants, widest first.
struct TaskLine {
    std::string opening;  // "You sent ", "You asked " or, for Vesk's follow-up, "Vesk sent "
    std::string quoted;   // the text between typographic quotes
    std::optional<std::string> project;
    std::optional<std::string> time;
};
std::vector<TaskLine> taskLines(const HistoryAgentAction& action, const Calendar& calendar);
std::string taskTooltip(const HistoryAgentAction& action, const Calendar& calendar);
std::string comparisonText(const HistoryAgentAction& action, const Calendar& calendar);

// The find-a-page column.
enum class RecallMode { describe, exact };
RecallMode effectiveMode(IntelligenceAvailability availability, const std::string& stored);
std::string caption(std::int64_t count, std::int64_t total);
std::string lookingThrough(std::int64_t total);
std::string resultMeta(const HistoryVisit& visit, Date now, const Calendar& calendar);

}  // namespace vesk::history_screen

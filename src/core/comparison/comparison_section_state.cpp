/*
 * Turns a stored comparison and the live activity of its thread into what the section draws,
 * without changing either. `of` lets the activity decide the status and falls back on the stored
 * rows and column flags when no run is reported. Rows win over the skeleton, so a refresh keeps
 * the old table on view while `caption` counts pages.
 */
#include "core/comparison/comparison_section_state.h"

#include <algorithm>

#include "core/comparison/page_extract.h"
#include "core/wording/vesk_time.h"

namespace vesk {

ComparisonSectionState ComparisonSectionState::of(const Comparison& comparison,
                                                  std::optional<TabComparisonModel::Activity> activity,
                                                  IntelligenceAvailability availability) {
    using Kind = TabComparisonModel::Activity::Kind;
    ComparisonSectionState state;
    const auto columns = comparison.columns();
    const std::size_t read = comparison.readTabs().size();
    const bool anyFailed = std::any_of(columns.begin(), columns.end(), [](const auto& tab) { return tab.failed; });
    const bool hasRows = !comparison.rows.empty();
    if (activity) {
        switch (activity->kind) {
            case Kind::signIn: state.status = Status::signInNotice; break;
            case Kind::failed: state.status = Status::failedNotice; break;
            case Kind::reading:
                state.status = Status::reading;
                state.readingPages = activity->pages;
                state.working = true;
                break;
        }
    } else if (!hasRows && (read >= 2 || (!anyFailed && comparison.leftOut.empty()))) {
        // With no run and no rows, a notice is due when two pages were readable, or when no page
        // failed or was left out to explain the gap. One failed tab beside one readable tab gives
        // no notice: the shell below covers it.
        state.status = availability == IntelligenceAvailability::unavailable ? Status::signInNotice : Status::failedNotice;
    }
    state.showsSummary = !activity && comparison.summary && hasRows;
    if (!comparison.leftOut.empty()) state.leftOutLine = "Left out " + tab_comparison::sites(comparison.leftOut) + ".";
    if (hasRows) {
        state.table = Table::rows;
        state.showsFooter = true;
    } else if (state.working) {
        state.table = Table::skeleton;
        state.showsFooter = true;
    } else if (!activity && anyFailed && read <= 1) {
        state.table = Table::shell;
    }
    return state;
}

std::string ComparisonSectionState::reading(std::size_t pages) {
    return "Reading " + (pages == 1 ? std::string("1 page") : std::to_string(pages) + " pages") + "…";
}

std::string ComparisonSectionState::caption(const Comparison& comparison, Date now, bool working, const Calendar& calendar) {
    if (working) return comparison.rows.empty() ? std::string() : reading(comparison.readTabs().size());
    // A first table has no counted refresh, so its age runs from `createdAt`.
    if (!comparison.refreshedAt || !comparison.changes)
        return "Compared " + VeskTime::ago(comparison.refreshedAt.value_or(comparison.createdAt), now, calendar);
    std::int64_t changes = *comparison.changes;
    return "Refreshed · " + (changes == 1 ? std::string("1 change") : std::to_string(changes) + " changes");
}

std::string ComparisonSectionState::summaryLine(const std::string& summary) {
    std::string line = summary;
    // The no-break space takes two bytes in UTF-8, so the string grows; a line with no space is
    // returned as it is.
    if (auto space = line.rfind(' '); space != std::string::npos) line.replace(space, 1, "\u00A0");
    return line;
}

}  // namespace vesk

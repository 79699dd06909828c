#pragma once
// What a comparison thread's section shows, decided from its stored comparison, the model's
// activity for the thread and whether an agent can answer; and the section's texts.

#include <optional>
#include <string>

#include "core/base/dates.h"
#include "core/threads/comparison_record.h"
#include "core/comparison/tab_comparison_model.h"
#include "core/wording/calendar.h"

namespace vesk {

struct ComparisonSectionState {
    enum class Status { none, reading, failedNotice, signInNotice };
    enum class Table { none, rows, skeleton, shell };

    Status status = Status::none;
    int readingPages = 0;
    bool showsSummary = false;
    std::optional<std::string> leftOutLine;  // "Left out a.com and b.com."
    Table table = Table::none;
    bool showsFooter = false;
    bool working = false;  // reading: "Refresh" is off and the caption counts pages
    bool operator==(const ComparisonSectionState&) const = default;

    static ComparisonSectionState of(const Comparison& comparison, std::optional<TabComparisonModel::Activity> activity,
                                     IntelligenceAvailability availability);

    // "Reading 1 page…", "Reading 3 pages…".
    static std::string reading(std::size_t pages);
    // The footer caption: empty while the first table is read, "Reading n pages…" while working,
    // "Refreshed · 1 change" after a counted refresh, else "Compared " and how long ago.
    static std::string caption(const Comparison& comparison, Date now, bool working, const Calendar& calendar);
    // The summary with its last two words kept together by a no-break space.
    static std::string summaryLine(const std::string& summary);
};

}  // namespace vesk

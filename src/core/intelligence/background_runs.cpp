/*
 * Keeps the fixed table of background runs, with the wording on what each one sends, and maps
 * intelligence operations to them. An operation that belongs to no background run maps to nullopt,
 * so callers must check before passing the result to `info`.
 */
#include "core/intelligence/background_runs.h"

#include <algorithm>

namespace vesk {

const std::vector<BackgroundRunInfo>& backgroundRuns() {
    // Built on the first call and kept until the program ends, so references into it stay valid.
    static const std::vector<BackgroundRunInfo> list{
        {BackgroundRun::tabGrouping, "tabGrouping", "Tab grouping",
         "Sends the titles and addresses of your open tabs, to group them by what you\u2019re doing."},
        {BackgroundRun::projectAreas, "projectAreas", "Project areas",
         "Sends your projects\u2019 names, folders and the titles of their agent sessions, to arrange the Projects "
         "map."},
        {BackgroundRun::dayTimeline, "dayTimeline", "Day timelines and headlines",
         "Sends a day\u2019s history: page titles, addresses, excerpts and times, to write History\u2019s timeline."},
        {BackgroundRun::sinceSummary, "sinceSummary", "Since you were here",
         "Sends the text a page gained since your last visit, to sum up what is new on it."},
    };
    return list;
}

const BackgroundRunInfo& info(BackgroundRun run) {
    const auto& list = backgroundRuns();
    // The result is dereferenced without an end check: a new BackgroundRun value needs its entry
    // in the table before `info` is called with it.
    return *std::find_if(list.begin(), list.end(), [run](const BackgroundRunInfo& each) { return each.run == run; });
}

std::optional<BackgroundRun> backgroundRun(IntelligenceOperation operation) {
    switch (operation) {
        case IntelligenceOperation::tabGrouping:
        // Both tab operations count as one run, so the mapping can't be reversed.
        case IntelligenceOperation::tabAssignment:
            return BackgroundRun::tabGrouping;
        case IntelligenceOperation::projectAreas:
            return BackgroundRun::projectAreas;
        case IntelligenceOperation::timeline:
            return BackgroundRun::dayTimeline;
        case IntelligenceOperation::sinceSummary:
            return BackgroundRun::sinceSummary;
        case IntelligenceOperation::routing:
        case IntelligenceOperation::deepRouting:
        case IntelligenceOperation::historySearch:
        case IntelligenceOperation::compareTable:
        case IntelligenceOperation::general:
            return std::nullopt;
    }
    // Reached only by a value that no case lists.
    return std::nullopt;
}

}  // namespace vesk

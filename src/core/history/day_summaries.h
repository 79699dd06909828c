#pragma once
// The day summaries beside the history folder (index/days/<local day>.json): each day's timeline
// parts and headline, pruned when visits go. One thread at a time.

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/history/day_summary.h"
#include "core/wording/calendar.h"

namespace vesk {

class DaySummaries {
public:
    using Where = std::function<bool(const std::string& key)>;

    explicit DaySummaries(std::filesystem::path folder) : folder_(std::move(folder)) {}

    const std::filesystem::path& folder() const { return folder_; }

    std::optional<DaySummary> read(Date day, const Calendar& calendar) const;
    void save(const DaySummary& summary);
    // Saves a timeline part with the headline stored now, so a headline written meanwhile stays.
    void saveTimelinePart(DaySummary summary);
    // Puts the headline into the day's summary when its stored episodes still have the headline's
    // signature; false when there is no readable summary or the episodes changed.
    bool saveHeadline(Date day, const Calendar& calendar, const DayHeadline& headline);
    // The local days ("YYYY-MM-DD") with a summary, in order.
    std::vector<std::string> keys() const;
    // Takes the visits out of the episodes of the days `where` picks; an episode left with none goes,
    // and so does a summary left with none or one that cannot be read but names a visit. Answers the
    // summaries changed.
    int prune(const std::set<std::string>& removing, const Where& where);
    // Deletes the summaries of the days `where` picks; answers how many.
    int remove(const Where& where);

private:
    std::filesystem::path path(const std::string& key) const { return folder_ / (key + ".json"); }

    std::filesystem::path folder_;
};

}  // namespace vesk

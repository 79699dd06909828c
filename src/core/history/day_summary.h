#pragma once
// The timeline of one local day: its episodes and headline, one file per day in
// index/days/YYYY-MM-DD.json of the library folder.

#include <optional>
#include <string>
#include <vector>

#include "core/base/dates.h"
#include "core/base/json.h"

namespace vesk {

struct TimelineEpisode {
    std::string id;
    std::string title;
    std::string summary;
    std::vector<std::string> visitIDs;
    Date startedAt;
    Date endedAt;
    bool operator==(const TimelineEpisode&) const = default;
};

struct DayHeadline {
    std::string text;
    std::string signature;  // digest of the episodes it was written from
    Date writtenAt;
    bool operator==(const DayHeadline&) const = default;
};

struct DaySummary {
    std::int64_t version = 1;
    std::string day;  // the local day key, also the file's name
    std::string timeZone;
    Date updatedAt;
    std::vector<TimelineEpisode> episodes;
    std::optional<DayHeadline> headline;
    bool operator==(const DaySummary&) const = default;

    // Pretty-printed, keys sorted, whole-second dates; nothing when a field is missing or malformed.
    std::string encoded() const;
    static std::optional<DaySummary> decode(std::string_view bytes);
};

}  // namespace vesk

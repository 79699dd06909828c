#pragma once
// The history settings kept in the preferences: whether pages are saved, agents' visits too, the
// sites never saved, how long visits are kept and whether today's timeline updates by itself.
// Main loop only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/dates.h"
#include "core/base/published.h"
#include "core/files/preferences.h"
#include "core/wording/calendar.h"

namespace vesk {

enum class HistoryRetention { forever, oneYear, ninetyDays, thirtyDays };

std::string_view rawValue(HistoryRetention retention);

class HistorySettings {
public:
    // Reads the stored settings; a value missing or not understood reads as its default.
    explicit HistorySettings(Preferences& preferences);
    HistorySettings(const HistorySettings&) = delete;
    HistorySettings& operator=(const HistorySettings&) = delete;

    Published<bool> captureHistory{true};
    Published<bool> captureAgentVisits{false};
    Published<std::vector<std::string>> excludedSites;  // site keys, the newest first
    Published<HistoryRetention> retention{HistoryRetention::forever};
    Published<bool> autoUpdateTimeline{true};

    void setCaptureHistory(bool value);
    void setCaptureAgentVisits(bool value);
    void setAutoUpdateTimeline(bool value);
    void setRetention(HistoryRetention value);
    void neverSaveHistory(const std::string& site);
    void saveHistory(const std::string& site);

    // The start of the oldest day kept, counted back from the day starting at `today`; none when
    // every day is kept.
    std::optional<Date> retentionCutoff(const Calendar& calendar, Date today) const;

private:
    Preferences& preferences_;
};

}  // namespace vesk

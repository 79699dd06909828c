/*
 * Adds up the time each tab's page is selected: start opens a count, selectionChanged pauses and
 * resumes it, and end closes it and returns whole seconds. They share counts_, where since is set
 * exactly while a count runs.
 */
#include "core/memory/since_screen_time.h"

#include <cmath>

namespace vesk {

std::optional<SinceScreenTime::Spent> SinceScreenTime::start(const std::string& tabID, bool selected,
                                                             const std::string& url, Date versionAt) {
    // Time already counted, and a running since, carry over to the newer version.
    if (auto entry = counts_.find(tabID); entry != counts_.end() && entry->second.url == url) {
        entry->second.versionAt = versionAt;
        return std::nullopt;
    }
    // Must come before the new count is stored, which would overwrite the earlier page's seconds.
    auto ended = end(tabID);
    Count count{url, versionAt, 0, std::nullopt};
    if (selected) count.since = now_();
    counts_[tabID] = count;
    return ended;
}

void SinceScreenTime::selectionChanged(const std::string& tabID, bool selected) {
    auto entry = counts_.find(tabID);
    if (entry == counts_.end()) return;
    Count& count = entry->second;
    if (selected && !count.since) {
        count.since = now_();
    } else if (!selected && count.since) {
        count.seconds += (now_() - *count.since).count();
        count.since.reset();
    }
}

std::optional<SinceScreenTime::Spent> SinceScreenTime::end(const std::string& tabID) {
    auto entry = counts_.find(tabID);
    if (entry == counts_.end()) return std::nullopt;
    Count count = entry->second;
    counts_.erase(entry);
    if (count.since) count.seconds += (now_() - *count.since).count();
    // Rounds to nearest: 0.5 seconds gives 1, 0.4 gives nothing.
    long seconds = std::lround(count.seconds);
    if (seconds < 1) return std::nullopt;
    return Spent{seconds, count.url, count.versionAt};
}

}  // namespace vesk

#include "core/history/tab_visits.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/grouping/tab_clustering.h"

namespace vesk {

using tab_clustering::normalizeURL;

void TabVisits::visited(const HistoryVisit& visit) {
    if (!visit.tabID) return;
    latestByTab_[*visit.tabID] = visit;
    lastVisitByTab_[*visit.tabID] = {visit.id, visit.visitedAt, normalizeURL(visit.url)};
}

std::optional<HistoryVisit> TabVisits::latest(const std::string& tabID, const std::string& url) const {
    auto found = latestByTab_.find(tabID);
    if (found == latestByTab_.end() || normalizeURL(found->second.url) != normalizeURL(url)) return std::nullopt;
    return found->second;
}

void TabVisits::addForeground(const std::string& tabID, const std::string& url, double seconds) {
    auto whole = std::int64_t(std::floor(seconds));
    if (whole < 1) return;
    auto last = lastVisitByTab_.find(tabID);
    if (last == lastVisitByTab_.end() || last->second.address != normalizeURL(url)) return;
    auto& pending = pending_[last->second.id];
    pending.visitedAt = last->second.visitedAt;
    pending.seconds += whole;
    auto delay = std::chrono::milliseconds(std::int64_t(std::max(0.0, flushDelay) * 1000));
    flush_.once(delay, [this] { host_.foregroundDue(); });
}

TabVisits::Foreground TabVisits::takeForeground() {
    flush_.cancel();
    return std::exchange(pending_, {});
}

std::int64_t TabVisits::foregroundSeconds(const HistoryVisit& visit) const {
    auto pending = pending_.find(visit.id);
    return visit.foregroundSeconds.value_or(0) + (pending == pending_.end() ? 0 : pending->second.seconds);
}

void TabVisits::forget(const std::set<std::string>& ids) {
    std::erase_if(latestByTab_, [&](const auto& entry) { return ids.count(entry.second.id) > 0; });
    std::erase_if(lastVisitByTab_, [&](const auto& entry) { return ids.count(entry.second.id) > 0; });
}

void TabVisits::forgetAll() {
    latestByTab_.clear();
    lastVisitByTab_.clear();
}

}  // namespace vesk

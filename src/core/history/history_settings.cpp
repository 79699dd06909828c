/*
 * Loads the history settings from the preferences once, at construction, into published fields,
 * and writes each change back through the setters. A field set directly would differ from the
 * stored value and be lost at the next construction. Sites are normalized by SiteKey before they
 * are compared with the excluded list. retentionCutoff turns the chosen retention into a date and
 * removes nothing itself.
 */
#include "core/history/history_settings.h"

#include <algorithm>

#include "core/base/enum_names.h"
#include "core/site/site_key.h"

namespace vesk {
namespace {

constexpr const char* kCaptureKey = "VeskCaptureHistory";
constexpr const char* kAgentKey = "VeskCaptureAgentHistory";
constexpr const char* kExcludedKey = "VeskHistoryExcludedSites";
constexpr const char* kRetentionKey = "VeskHistoryRetention";
constexpr const char* kAutoUpdateKey = "VeskAutoUpdateTimeline";

// The preferences hold these names, so after a rename a stored choice would read as forever. Their
// order follows the enum's.
constexpr auto retentionNames =
    enum_names::inOrder<HistoryRetention::thirtyDays>({"forever", "oneYear", "ninetyDays", "thirtyDays"});

std::optional<HistoryRetention> retentionOf(std::string_view raw) { return enum_names::valueOf(retentionNames, raw); }

int periodDays(HistoryRetention retention) {
    switch (retention) {
        case HistoryRetention::oneYear:
            return 365;
        case HistoryRetention::ninetyDays:
            return 90;
        case HistoryRetention::thirtyDays:
            return 30;
        case HistoryRetention::forever:
            return 0;
    }
    // Reached only by a value outside the enum; 0 means no cutoff, so nothing counts as expired.
    return 0;
}

}  // namespace

std::string_view rawValue(HistoryRetention retention) {
    return enum_names::nameOf(retentionNames, retention, "forever");
}

HistorySettings::HistorySettings(Preferences& preferences) : preferences_(preferences) {
    captureHistory.set(preferences_.get<bool>(kCaptureKey, true));
    captureAgentVisits.set(preferences_.get<bool>(kAgentKey, false));
    excludedSites.set(preferences_.get<std::vector<std::string>>(kExcludedKey, {}));
    retention.set(retentionOf(preferences_.get<std::string>(kRetentionKey, "")).value_or(HistoryRetention::forever));
    autoUpdateTimeline.set(preferences_.get<bool>(kAutoUpdateKey, true));
}

void HistorySettings::setCaptureHistory(bool value) {
    captureHistory.set(value);
    preferences_.set(kCaptureKey, value);
}

void HistorySettings::setCaptureAgentVisits(bool value) {
    captureAgentVisits.set(value);
    preferences_.set(kAgentKey, value);
}

void HistorySettings::setAutoUpdateTimeline(bool value) {
    autoUpdateTimeline.set(value);
    preferences_.set(kAutoUpdateKey, value);
}

void HistorySettings::setRetention(HistoryRetention value) {
    retention.set(value);
    preferences_.set(kRetentionKey, std::string(rawValue(value)));
}

void HistorySettings::neverSaveHistory(const std::string& site) {
    auto key = SiteKey::normalized(site);
    if (!key) return;
    auto sites = excludedSites.get();
    if (std::find(sites.begin(), sites.end(), *key) != sites.end()) return;
    sites.insert(sites.begin(), *key);
    excludedSites.set(sites);
    preferences_.set(kExcludedKey, sites);
}

void HistorySettings::saveHistory(const std::string& site) {
    // A stored entry may be in a form that does not normalize; the text itself is then tried, or
    // it could not be taken out.
    std::string key = SiteKey::normalized(site).value_or(site);
    auto sites = excludedSites.get();
    if (std::erase(sites, key) == 0) return;
    excludedSites.set(sites);
    preferences_.set(kExcludedKey, sites);
}

std::optional<Date> HistorySettings::retentionCutoff(const Calendar& calendar, Date today) const {
    int period = periodDays(retention.get());
    if (period == 0) return std::nullopt;
    // Noon leaves room for days of 23 or 25 hours before startOfDay cuts back. With thirtyDays and
    // today 31 July 00:00, 31 July 12:00 becomes 1 July 12:00, and the result is 1 July 00:00.
    return calendar.startOfDay(calendar.addingDays(today + std::chrono::hours(12), -period));
}

}  // namespace vesk

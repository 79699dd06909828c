/*
 * Finds a page's zoom from a level stored under its lowercase host, with the default level as
 * fallback. Levels are clamped both when written and when read, so a stored number outside the
 * table's bounds is brought back within them. Remembering and forgetting a host change nothing
 * when choices are not kept.
 */
#include "core/pagezoom/site_zoom.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/base/json.h"
#include "core/files/preferences.h"
#include "core/search/typed_address.h"
#include "core/text/unicode.h"

namespace vesk {
namespace page_zoom {

double clamped(double level) { return std::clamp(level, kSteps[0], kSteps[std::size(kSteps) - 1]); }

std::optional<double> step(double current, int direction) {
    // A direction of 0 counts as down.
    if (direction >= 1) {
        // The margin makes a level slightly off a step count as that step: 1.0999 goes up to 1.25,
        // not to 1.1. A level between steps goes to its neighbour, so 1.2 also gives 1.25.
        for (double each : kSteps)
            if (each > current + 0.001) return each;
        return std::nullopt;
    }
    for (auto each = std::rbegin(kSteps); each != std::rend(kSteps); ++each)
        if (*each < current - 0.001) return *each;
    return std::nullopt;
}

// Rounded because the product can fall just short: 1.15 * 100 is slightly under 115, and a cast
// alone would show 114.
std::string percent(double level) { return std::to_string(static_cast<int>(std::lround(level * 100))) + " %"; }

}  // namespace page_zoom

namespace {

bool same(double a, double b) { return std::abs(a - b) < 0.001; }

// Hosts in lower case, so that one site has one entry however it is typed.
std::optional<std::string> hostOf(const std::string& url) {
    auto host = Address::host(url);
    if (!host || host->empty()) return std::nullopt;
    return unicode::lowercasedASCII(*host);
}

}  // namespace

SiteZoom::SiteZoom(Preferences& preferences, bool keepsChoices)
    : preferences_(preferences), keepsChoices_(keepsChoices) {}

double SiteZoom::defaultLevel() const { return page_zoom::clamped(preferences_.get<double>(kDefaultKey, 1.0)); }

void SiteZoom::setDefaultLevel(double level) { preferences_.set(kDefaultKey, page_zoom::clamped(level)); }

double SiteZoom::levelFor(const std::string& url) const {
    auto host = hostOf(url);
    if (!host) return defaultLevel();
    Json sites = preferences_.get<Json>(kSitesKey, Json::object());
    const Json* level = json::member(sites, *host);
    // An entry that is not a number is passed over for the default.
    return level && level->is_number() ? page_zoom::clamped(level->get<double>()) : defaultLevel();
}

void SiteZoom::remember(const std::string& url, double level) {
    auto host = hostOf(url);
    if (!keepsChoices_ || !host) return;
    // A host without an entry follows later changes of the default: choose 1.25 while the default
    // is 1.25, and the host moves along when the default becomes 1.5.
    if (same(page_zoom::clamped(level), defaultLevel())) return forget(url);
    Json sites = preferences_.get<Json>(kSitesKey, Json::object());
    // A stored value of another type cannot take a host as key. It is handed to keepDamaged before
    // the new object overwrites it.
    if (!sites.is_object()) {
        preferences_.keepDamaged(kSitesKey, "Saved zoom levels");
        sites = Json::object();
    }
    sites[*host] = page_zoom::clamped(level);
    preferences_.setJson(kSitesKey, std::move(sites));
}

void SiteZoom::forget(const std::string& url) {
    auto host = hostOf(url);
    if (!keepsChoices_ || !host) return;
    Json sites = preferences_.get<Json>(kSitesKey, Json::object());
    // Returns before the write, so forgetting a host without an entry leaves the preferences
    // untouched.
    if (!sites.is_object() || !sites.contains(*host)) return;
    sites.erase(*host);
    preferences_.setJson(kSitesKey, std::move(sites));
}

}  // namespace vesk

#pragma once
// Limits and small helpers shared by the history store and its parts.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/history_visit.h"
#include "core/site/address.h"

namespace vesk::history_store_common {

constexpr std::size_t kAddressLimit = 16384;
constexpr std::size_t kTitleLimit = 1000;
constexpr double kFoldWindow = 1800;  // a revisit as soon after folds into the visit before
constexpr double kDay = 86400;
constexpr double kFileReach = 88200;  // a UTC day plus the folding window

inline Date wholeSecond(Date date) { return dateFromUnixSeconds(std::floor(unixSeconds(date))); }

inline bool isWebAddress(const std::string& url) {
    if (plainWebAddress(url)) return true;
    auto parts = parseAddress(url);
    return parts && (parts->scheme == "http" || parts->scheme == "https") && parts->host && !parts->host->empty();
}

std::string readWhole(const std::filesystem::path& file);
// Reads the whole file into `buffer`, which keeps its room for the next file; the view lasts until
// the buffer is used again.
std::string_view readInto(const std::filesystem::path& file, std::string& buffer);

// The address as it is stored: no user or password, and for a sensitive page no query or fragment.
std::string storedAddress(const std::string& url, bool sensitive);

inline void sortByVisit(std::vector<HistoryVisit>& visits) {
    std::stable_sort(visits.begin(), visits.end(),
                     [](const HistoryVisit& a, const HistoryVisit& b) { return a.visitedAt < b.visitedAt; });
}

inline std::string dayOf(const std::string& name) { return name.substr(0, 10); }

}  // namespace vesk::history_store_common

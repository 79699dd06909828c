/*
 * Turns a visit or a JSON object into an address row, with times and counts normalised on the way.
 */
#include "core/history/address_feed.h"

#include <algorithm>

namespace vesk {

AddressIndexRow AddressIndexRow::of(const HistoryVisit& visit) {
    // A count below 1 becomes 1, so a row stands for at least one visit.
    return {visit.url, visit.title, visit.visitedAt, visit.lastVisitedAt, std::max<std::int64_t>(1, visit.visitCount),
            visit.transition};
}

std::optional<AddressIndexRow> AddressIndexRow::decode(const Json& object) {
    auto url = json::optionalString(object, "url");
    auto visited = json::optionalString(object, "visitedAt");
    auto visitedAt = visited ? parseISO8601(*visited) : std::nullopt;
    // A missing or unparsable visitedAt rejects the whole row.
    if (!url || !visitedAt) return std::nullopt;
    AddressIndexRow row{*url, json::string(object, "title"), *visitedAt, *visitedAt, 1, std::nullopt};
    // Without lastVisitedAt the row keeps visitedAt for both dates; one that is present but
    // unparsable rejects the row.
    if (auto last = json::optionalString(object, "lastVisitedAt")) {
        auto date = parseISO8601(*last);
        if (!date) return std::nullopt;
        row.lastVisitedAt = *date;
    }
    row.visitCount = std::max<std::int64_t>(1, json::integer(object, "visitCount", 1));
    if (auto transition = json::optionalString(object, "transition")) row.transition = visitTransition(*transition);
    return row;
}

}  // namespace vesk

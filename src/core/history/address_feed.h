#pragma once
// What the address bar's history index takes from history: rows to build from, and the changes
// as visits are recorded, hidden and restored.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"
#include "core/records/history_visit.h"

namespace vesk {

struct AddressIndexRow {
    std::string url;
    std::string title;
    Date visitedAt;
    Date lastVisitedAt;
    std::int64_t visitCount = 1;
    std::optional<VisitTransition> transition;

    static AddressIndexRow of(const HistoryVisit& visit);
    // "url" and "visitedAt" are required; the other keys fall back to their defaults.
    static std::optional<AddressIndexRow> decode(const Json& object);
    // The keys `decode` reads.
    static constexpr std::array<std::string_view, 6> keys{"url", "title", "visitedAt", "lastVisitedAt", "visitCount",
                                                          "transition"};
    bool operator==(const AddressIndexRow&) const = default;
};

class AddressFeed {
public:
    virtual ~AddressFeed() = default;
    virtual void build(std::vector<AddressIndexRow> rows) = 0;
    virtual void hide(const std::string& url) = 0;
    virtual void record(const HistoryVisit& visit) = 0;
    virtual void restore(const std::vector<HistoryVisit>& visits) = 0;
};

}  // namespace vesk

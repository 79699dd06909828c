#pragma once
// What every row of the History surface shares: the visit the day column reveals, and the three
// things a row can ask for.

#include <functional>
#include <string>

#include "core/records/history_visit.h"

namespace vesk {

struct HistoryFocus {
    std::string visitID;
    bool isAI = false;  // found by the search by description
    bool operator==(const HistoryFocus&) const = default;
};

struct HistoryRowActions {
    std::function<void(const HistoryVisit&)> open;
    std::function<void(const std::string& threadID)> openThread;
    std::function<void(const std::string& site)> excludeSite;
    std::function<void(const HistoryVisit&)> remove;
};

}  // namespace vesk

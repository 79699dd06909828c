#pragma once
// One visit read from another browser's history, on its way into the history store.

#include <optional>
#include <string>

#include "core/base/dates.h"
#include "core/history/history_visit.h"

namespace vesk {

struct ImportedVisit {
    std::string url;
    std::string title;  // empty when the database has none
    Date visitedAt;
    std::optional<VisitTransition> transition;

    bool operator==(const ImportedVisit&) const = default;
};

}  // namespace vesk

#pragma once
// A finished page arrival of a tab, as a window hands it to history.

#include <optional>
#include <string>

#include "core/records/history_visit.h"
#include "core/records/page_context.h"

namespace vesk {

struct PageVisit {
    PageContext context;
    std::string tabID;
    std::optional<std::string> openerTabID;
    std::optional<VisitTransition> transition;
    bool isAgent = false;
};

}  // namespace vesk

#pragma once
// One stored visit of browsing history, as far as other stores read it.

#include <optional>
#include <string>

#include "core/base/dates.h"

namespace vesk {

struct HistoryVisit {
    std::string id;  // UUID
    std::string title;
    std::string textExcerpt;
    Date visitedAt;
    std::optional<std::string> source;  // the browser an imported visit came from
    std::optional<bool> sensitive;      // true: no model may receive the page's content
};

}  // namespace vesk

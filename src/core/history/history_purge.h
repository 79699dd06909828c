#pragma once
// The notice that history was removed, sent to the other memory stores in registration order.

#include <optional>
#include <set>
#include <string>
#include <variant>

#include "core/wording/calendar.h"

namespace vesk {

struct HistoryPurge {
    struct Day {
        Calendar::Interval interval;
        std::set<std::string> visits;
        bool keptPassages = false;
    };
    struct Since {
        std::optional<Date> date;  // none: all history
    };
    struct Before {
        Date cutoff;
    };
    struct Site {
        std::string site;
    };
    std::variant<Day, Since, Before, Site> value;
};

}  // namespace vesk

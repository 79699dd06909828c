#pragma once
// Times, durations and token counts as thread lists and headers word them, in English.

#include <cstdint>
#include <string>

#include "core/base/dates.h"
#include "core/wording/calendar.h"

namespace vesk {

struct ThreadFormat {
    // "now", "5 min ago", "3 h", "Yesterday", a weekday within a week, else "Mar 4".
    static std::string relative(Date date, Date now, const Calendar& calendar);
    // "42 s", "3 m 5 s", "2 h 15 m"; at least one second.
    static std::string duration(double seconds);
    // "999 tokens", "1.5k tokens", "2.3M tokens".
    static std::string tokens(std::int64_t count);
    // "h:mm a" in en_US, its spaces narrow no-break spaces.
    static std::string clock(Date date, const Calendar& calendar);
};

}  // namespace vesk

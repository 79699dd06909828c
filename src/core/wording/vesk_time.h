#pragma once
// Times and durations as every view words them, in the user's locale and the given calendar:
// clock times, short ages ("5 min"), relative times ("just now", "2 h ago", "yesterday"),
// day headings and durations of work.

#include <string>
#include <string_view>

#include "core/base/dates.h"
#include "core/wording/calendar.h"

namespace vesk {

struct VeskTime {
    // Hours and minutes, 12- or 24-hour as the locale has it; AM and PM after a narrow no-break space.
    static std::string clock(Date date, const Calendar& calendar);

    // "now", "5 min", "3 h", "2 d", then month and day.
    static std::string age(Date date, Date now, const Calendar& calendar);

    // "just now", "5 min ago", "3 h ago", "yesterday", "on Monday", "on Mar 4".
    static std::string ago(Date date, Date now, const Calendar& calendar);

    // "Today", "Yesterday", the short weekday within the past week, else month and day.
    static std::string dayLabel(Date date, Date now, const Calendar& calendar);

    // A duration in whole minutes, at least one: "5 m", "1 h", "1 h 30 m".
    static std::string span(double seconds);
    // The same with " min": "5 min", "1 h 30 min".
    static std::string spanWords(double seconds);

    // The date rendered from a localised template such as "MMMd" or "EEEE".
    static std::string format(Date date, std::string_view dateTemplate, const Calendar& calendar);
};

}  // namespace vesk

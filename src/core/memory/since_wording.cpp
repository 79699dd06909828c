/*
 * Puts a change's times and counts into words, choosing the form of a date by calendar day and not
 * by hours elapsed. The label and the last read take their day words from when, while eyebrow
 * formats its own.
 */
#include "core/memory/since_wording.h"

#include <cmath>

#include "core/wording/vesk_time.h"

namespace vesk {

std::string SinceWording::when(Date date, Date now, const Calendar& calendar) {
    if (calendar.isSameDay(date, now)) return VeskTime::clock(date, calendar);
    if (calendar.isSameDay(date, calendar.addingDays(now, -1))) return "yesterday";
    // Rounding absorbs clock changes: a day of 23 hours gives 82800 / 86400, about 0.96, and still
    // counts as 1.
    double days = std::round((calendar.startOfDay(now) - calendar.startOfDay(date)).count() / 86400.0);
    // A weekday is used up to 6 days back; at 7 it would be the same weekday as today, so the
    // month and day take over, as they do for a date in the future.
    return VeskTime::format(date, days > 6 || days < 0 ? "MMMd" : "EEE", calendar);
}

std::string SinceWording::label(const SinceChange& change, const LabelFits& fits) const {
    std::string w = when(change.previousAt, now_(), calendar_);
    // Without a unit there is no shorter form, so fits is not asked.
    if (!change.unit) return "Updated since " + w;
    std::string shortLabel = std::to_string(change.count) + " new " + ThreadSite::noun(*change.unit, change.count);
    std::string longLabel = shortLabel + " since " + w;
    return !fits || fits(longLabel) ? longLabel : shortLabel;
}

std::string SinceWording::eyebrow(const SinceChange& change) const {
    Date p = change.previousAt, now = now_();
    if (calendar_.isSameDay(p, now)) return "Since " + VeskTime::clock(p, calendar_) + " today";
    if (calendar_.isSameDay(p, calendar_.addingDays(now, -1))) return "Since yesterday, " + VeskTime::format(p, "MMMd", calendar_);
    return "Since " + VeskTime::format(p, "EEEE", calendar_) + ", " + VeskTime::format(p, "MMMd", calendar_);
}

std::string SinceWording::countText(const SinceChange& change) {
    if (!change.unit) return "Updated in " + std::to_string(change.count) + (change.count == 1 ? " place" : " places");
    return std::to_string(change.count) + " new " + ThreadSite::noun(*change.unit, change.count);
}

SinceWording::LastRead SinceWording::lastRead(const SinceChange& change) const {
    Date p = change.previousAt, now = now_();
    std::string clock = VeskTime::clock(p, calendar_);
    LastRead out;
    if (calendar_.isSameDay(p, now)) {
        out.time = clock;
    } else if (calendar_.isSameDay(p, calendar_.addingDays(now, -1))) {
        out.time = "yesterday " + clock;
    } else {
        out.time = when(p, now, calendar_) + " " + clock;
    }
    // Under 30 seconds no duration is given. 30 seconds rounds from 0.5 to 1 min, 89 to 1 and 90
    // to 2.
    if (change.previousSeconds && *change.previousSeconds >= 30) {
        long minutes = std::max(1L, std::lround(*change.previousSeconds / 60.0));
        out.duration = std::to_string(minutes) + " min";
    }
    return out;
}

}  // namespace vesk

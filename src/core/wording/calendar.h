#pragma once
// The calendar that day-based wording uses: the Gregorian calendar in one time zone.

#include <optional>
#include <string>

#include "core/base/dates.h"

namespace vesk {

struct Calendar {
    // An IANA zone name such as "Europe/Berlin"; empty for the system's zone.
    std::string timeZone;

    // The system's zone as it is now.
    static Calendar current();

    bool isSameDay(Date a, Date b) const;

    // The same clock time `days` calendar days later (earlier when negative).
    Date addingDays(Date date, int days) const;

    // The Gregorian calendar at offset 0, which names files by UTC day.
    static Calendar utc();
    // Midnight of the date's day, and the day as [start, end): 23 or 25 hours across a change.
    Date startOfDay(Date date) const;
    struct Interval {
        Date start;
        Date end;
        bool operator==(const Interval&) const = default;
    };
    Interval dayInterval(Date date) const;
    // "%04d-%02d-%02d" of the date's day.
    std::string dayKey(Date date) const;
    // "HH:mm" of the date, 24-hour.
    std::string clockTime(Date date) const;

    bool operator==(const Calendar&) const = default;
};

// The days of dates asked for mostly in order: the zone is consulted once per day, not per date.
class DayLookup {
public:
    explicit DayLookup(Calendar calendar) : calendar_(std::move(calendar)) {}
    Date startOfDay(Date date);
    const Calendar& calendar() const { return calendar_; }

private:
    Calendar calendar_;
    std::optional<Calendar::Interval> day_;
};

}  // namespace vesk

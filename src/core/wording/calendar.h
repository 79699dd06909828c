#pragma once
// The calendar that day-based wording uses: the Gregorian calendar in one time zone.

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
};

}  // namespace vesk

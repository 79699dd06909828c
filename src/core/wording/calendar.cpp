#include "core/wording/calendar.h"

#include <cstdio>
#include <memory>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace vesk {
namespace {

icu::TimeZone* zone(const std::string& name) {
    if (name.empty()) return icu::TimeZone::createDefault();
    return icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name));
}

std::unique_ptr<icu::Calendar> gregorian(const Calendar& calendar, Date date) {
    UErrorCode status = U_ZERO_ERROR;
    auto made = std::make_unique<icu::GregorianCalendar>(zone(calendar.timeZone), status);
    made->setTime(unixSeconds(date) * 1000.0, status);
    return made;
}

}  // namespace

Calendar Calendar::current() {
    std::unique_ptr<icu::TimeZone> system(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    system->getID(id);
    std::string name;
    id.toUTF8String(name);
    return Calendar{name == "Etc/Unknown" ? std::string() : name};
}

bool Calendar::isSameDay(Date a, Date b) const {
    UErrorCode status = U_ZERO_ERROR;
    auto first = gregorian(*this, a);
    auto second = gregorian(*this, b);
    for (UCalendarDateFields field : {UCAL_ERA, UCAL_YEAR, UCAL_MONTH, UCAL_DATE})
        if (first->get(field, status) != second->get(field, status)) return false;
    return U_SUCCESS(status);
}

Date Calendar::addingDays(Date date, int days) const {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = gregorian(*this, date);
    calendar->add(UCAL_DATE, days, status);
    UDate moved = calendar->getTime(status);
    return U_SUCCESS(status) ? dateFromUnixSeconds(moved / 1000.0) : date;
}

Calendar Calendar::utc() { return Calendar{"Etc/UTC"}; }

Date Calendar::startOfDay(Date date) const {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = gregorian(*this, date);
    int year = calendar->get(UCAL_EXTENDED_YEAR, status);
    int month = calendar->get(UCAL_MONTH, status);
    int day = calendar->get(UCAL_DATE, status);
    calendar->clear();
    calendar->set(UCAL_EXTENDED_YEAR, year);
    calendar->set(UCAL_MONTH, month);
    calendar->set(UCAL_DATE, day);
    // A zone that skips midnight starts its day at the first moment that exists.
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    UDate start = calendar->getTime(status);
    return U_SUCCESS(status) ? dateFromUnixSeconds(start / 1000.0) : date;
}

Calendar::Interval Calendar::dayInterval(Date date) const {
    Date start = startOfDay(date);
    // Noon of the next day is safe from any change of offset; its midnight ends this day.
    Date later = startOfDay(addingDays(start + std::chrono::hours(12), 1));
    return {start, later};
}

Date DayLookup::startOfDay(Date date) {
    if (!day_ || date < day_->start || date >= day_->end) day_ = calendar_.dayInterval(date);
    return day_->start;
}

std::string Calendar::dayKey(Date date) const {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = gregorian(*this, date);
    char key[32];
    std::snprintf(key, sizeof key, "%04d-%02d-%02d", calendar->get(UCAL_EXTENDED_YEAR, status),
                  calendar->get(UCAL_MONTH, status) + 1, calendar->get(UCAL_DATE, status));
    return key;
}

std::string Calendar::clockTime(Date date) const {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = gregorian(*this, date);
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d", calendar->get(UCAL_HOUR_OF_DAY, status), calendar->get(UCAL_MINUTE, status));
    return time;
}

}  // namespace vesk

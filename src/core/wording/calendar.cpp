#include "core/wording/calendar.h"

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

}  // namespace vesk

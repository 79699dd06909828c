#pragma once
// A date in a fixed ICU pattern and the en_US locale, whatever the user's, in a calendar's zone:
// for wording that is English throughout and for text agents read.

#include <string>
#include <string_view>

#include "core/base/dates.h"
#include "core/wording/calendar.h"

namespace vesk {

// `pattern` such as "MMMM" or "EEEE, MMMM d, h:mm a"; empty when ICU cannot make the formatter.
std::string englishDate(Date date, std::string_view pattern, const Calendar& calendar);

}  // namespace vesk

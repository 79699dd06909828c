#pragma once
// Dates written in English words and fixed digits, in the local time zone, whatever the
// process locale: the day lines of prompts and index documents.

#include <string>

#include "core/base/dates.h"

namespace vesk::english_dates {

// "2025-01-31"
std::string day(Date date);

// "Friday, January 31, 2025"
std::string longDay(Date date);

}  // namespace vesk::english_dates

#include "core/wording/english_dates.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace vesk::english_dates {
namespace {

constexpr const char* kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

std::tm local(Date date) {
    std::time_t seconds = static_cast<std::time_t>(std::floor(unixSeconds(date)));
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return parts;
}

}  // namespace

std::string day(Date date) {
    std::tm parts = local(date);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    return text;
}

std::string longDay(Date date) {
    std::tm parts = local(date);
    return std::string(kWeekdays[parts.tm_wday]) + ", " + kMonths[parts.tm_mon] + " " + std::to_string(parts.tm_mday) +
           ", " + std::to_string(parts.tm_year + 1900);
}

}  // namespace vesk::english_dates

#pragma once
// Dates as stored files write them: ISO 8601 text, or seconds since 2001-01-01 UTC.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

using Clock = std::chrono::system_clock;
using Date = std::chrono::time_point<Clock, std::chrono::duration<double>>;

Date now();
Date dateFromUnixSeconds(double seconds);
double unixSeconds(Date date);

// Seconds since 2001-01-01 00:00:00 UTC, the reference of thread files and some caches.
double secondsSince2001(Date date);
Date dateFromSecondsSince2001(double seconds);

// "2026-12-17T07:41:00Z", or with milliseconds "2026-12-17T07:41:00.123Z"; empty outside the years 1 to 9999.
std::string iso8601(Date date, bool fractionalSeconds = false);
// Accepts ISO 8601 with or without fractional seconds and with any offset; nothing otherwise, and
// nothing for a date outside the years 1 to 9999 in UTC.
std::optional<Date> parseISO8601(std::string_view text);

}  // namespace vesk

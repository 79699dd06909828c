#include "core/base/dates.h"

#include <cmath>
#include <cstdio>
#include <string>

#include <glib.h>

namespace vesk {
namespace {
constexpr double kUnixTo2001 = 978307200.0;
constexpr double kFirstWritable = -62135596800.0;     // 0001-01-01T00:00:00Z
constexpr double kPastLastWritable = 253402300800.0;  // 10000-01-01T00:00:00Z
}

Date now() { return Date(Clock::now()); }

Date dateFromUnixSeconds(double seconds) { return Date(std::chrono::duration<double>(seconds)); }

double unixSeconds(Date date) { return date.time_since_epoch().count(); }

double secondsSince2001(Date date) { return unixSeconds(date) - kUnixTo2001; }

Date dateFromSecondsSince2001(double seconds) { return dateFromUnixSeconds(seconds + kUnixTo2001); }

std::string iso8601(Date date, bool fractionalSeconds) {
    double seconds = unixSeconds(date);
    // Years 1 to 9999 only, checked before any conversion to an integer.
    if (!(seconds >= kFirstWritable && seconds < kPastLastWritable)) return {};
    double whole = std::floor(seconds);
    auto millis = static_cast<int>(std::lround((seconds - whole) * 1000.0));
    if (millis == 1000 && whole + 1 < kPastLastWritable) {
        whole += 1;
        millis = 0;
    } else if (millis == 1000) {
        millis = 999;
    }
    GDateTime* utc = g_date_time_new_from_unix_utc(static_cast<gint64>(whole));
    if (!utc) return {};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", g_date_time_get_year(utc),
                  g_date_time_get_month(utc), g_date_time_get_day_of_month(utc), g_date_time_get_hour(utc),
                  g_date_time_get_minute(utc), g_date_time_get_second(utc));
    g_date_time_unref(utc);
    std::string text = buffer;
    if (fractionalSeconds) {
        std::snprintf(buffer, sizeof buffer, ".%03d", millis);
        text += buffer;
    }
    return text + "Z";
}

std::optional<Date> parseISO8601(std::string_view text) {
    std::string owned(text);
    GTimeZone* utc = g_time_zone_new_utc();
    GDateTime* parsed = g_date_time_new_from_iso8601(owned.c_str(), utc);
    g_time_zone_unref(utc);
    if (!parsed) return std::nullopt;
    double seconds = static_cast<double>(g_date_time_to_unix(parsed)) + g_date_time_get_microsecond(parsed) / 1e6;
    g_date_time_unref(parsed);
    // A date that iso8601 could not write back is refused, so a stored date always reads again.
    if (!(seconds >= kFirstWritable && seconds < kPastLastWritable)) return std::nullopt;
    return dateFromUnixSeconds(seconds);
}

}  // namespace vesk

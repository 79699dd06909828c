/*
 * Converts dates between double seconds since 1970, seconds since 2001 and ISO 8601 text. Every
 * form passes through Unix seconds, so the two epochs differ by one constant. Writing and parsing
 * share the same range bounds, which keeps them in step: what the parser accepts, the writer can
 * write.
 */
#include "core/base/dates.h"

#include <cmath>
#include <cstdio>
#include <string>

#include <glib.h>

namespace vesk {
namespace {
// Unix time 1000000000 becomes 21692800 when counted from 2001.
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
    // Floor rather than truncation keeps the fraction non-negative before 1970: -0.25 gives -1 and
    // 750 ms, written as 23:59:59.750.
    double whole = std::floor(seconds);
    auto millis = static_cast<int>(std::lround((seconds - whole) * 1000.0));
    // Rounding can reach a full second: 1.9996 gives 1000 ms, carried to second 2 with 0 ms. This
    // also applies when the fraction is not written.
    if (millis == 1000 && whole + 1 < kPastLastWritable) {
        whole += 1;
        millis = 0;
    } else if (millis == 1000) {
        // Carrying here would reach year 10000, which has five digits.
        millis = 999;
    }
    namespace chrono = std::chrono;
    chrono::sys_seconds moment{chrono::seconds(static_cast<std::int64_t>(whole))};
    auto day = chrono::floor<chrono::days>(moment);
    chrono::year_month_day civil{day};
    chrono::hh_mm_ss clock{moment - day};
    std::string text = "0000-00-00T00:00:00";
    // Fills digits from right to left; `end` is the index of the last one, so put(3, 2026, 4)
    // writes indexes 3 down to 0.
    auto put = [&text](std::size_t end, int value, int width) {
        for (int i = 0; i < width; ++i, value /= 10) text[end - i] = char('0' + value % 10);
    };
    put(3, int(civil.year()), 4);
    put(6, int(unsigned(civil.month())), 2);
    put(9, int(unsigned(civil.day())), 2);
    put(12, int(clock.hours().count()), 2);
    put(15, int(clock.minutes().count()), 2);
    put(18, int(clock.seconds().count()), 2);
    if (fractionalSeconds) {
        text += ".000";
        put(22, millis, 3);
    }
    return text + "Z";
}

std::optional<Date> parseISO8601(std::string_view text) {
    std::string owned(text);
    // The zone counts for texts without an offset of their own.
    GTimeZone* utc = g_time_zone_new_utc();
    GDateTime* parsed = g_date_time_new_from_iso8601(owned.c_str(), utc);
    g_time_zone_unref(utc);
    if (!parsed) return std::nullopt;
    // The Unix value holds whole seconds, so the microseconds are added back.
    double seconds = static_cast<double>(g_date_time_to_unix(parsed)) + g_date_time_get_microsecond(parsed) / 1e6;
    g_date_time_unref(parsed);
    // A date that iso8601 could not write back is refused, so a stored date always reads again.
    if (!(seconds >= kFirstWritable && seconds < kPastLastWritable)) return std::nullopt;
    return dateFromUnixSeconds(seconds);
}

}  // namespace vesk
